/*
 * Runs one conversion of an input file into an output file with FFmpeg's libraries: run() opens
 * the input and its decoders, plans the output, sets up one encoder and filter chain per lane,
 * then writes the header, converts and finishes. Each packet read goes through decode(), filter(),
 * drain_chain(), encode() and write_packet(), and the video and audio Lanes each keep their own
 * timestamps, chain, encoder and counters. Progress and preview pictures go out through the hooks
 * between packets. A PassSetup makes the session a measuring run, which keeps only the encoder's
 * statistics, or a final run at a chosen bitrate, whose file stays unnamed when the caller checks
 * its size. fail() records the first error only, and each step returns false after it so that
 * run() discards the temporary output.
 */
#include "media/transcode_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/av_error.h"
#include "media/decoder_setup.h"
#include "media/input_file.h"
#include "media/log_format.h"
#include "media/metadata_copy.h"
#include "media/output_check.h"
#include "media/worker_preview.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// The microsecond time base (AV_TIME_BASE ticks per second), into which stream timestamps are
// rescaled for the options, the length limit and the progress figures.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
// The live preview gets at most this many pictures a second.
constexpr int kPreviewIntervalMs = 200;
// Decoding errors and timestamp jumps logged one by one before they are only counted.
constexpr int kLoggedDecodeErrors = 5;
// Timestamp jumps larger than these count as discontinuities.
constexpr int64_t kMaxForwardJumpUs = 10 * int64_t{AV_TIME_BASE};
// Backward jumps count from one second and forward ones from ten: at a 1/90000 time base a frame 2
// s behind the expected time is a jump, while one 5 s ahead is not.
constexpr int64_t kMaxBackwardJumpUs = AV_TIME_BASE;
// How long a picture lasts whose own duration is damage: one frame at 25 fps.
constexpr int64_t kDamagedPictureUs = AV_TIME_BASE / 25;

// Writes a rational the way filter options such as setdar and fps take it: {30000, 1001} gives
// "30000/1001".
std::string q_text(AVRational q) {
    return std::to_string(q.num) + "/" + std::to_string(q.den);
}

// Two filter chains one after the other; either may be empty.
std::string join_filters(const std::string& first, const std::string& second) {
    // When either part is empty the other is returned alone, or an empty string when both are, so
    // no stray comma begins or ends the chain; "a" and "b" give "a,b".
    if (first.empty() || second.empty()) {
        return first + second;
    }
    return first + "," + second;
}

// True while a decoded picture still matches what the video chain was opened for; any change of
// size or pixel format makes filter() rebuild the chain.
bool same_video_input(const VideoInputFormat& format, const AVFrame* frame) {
    return format.width == frame->width && format.height == frame->height &&
           format.pixel_format == frame->format;
}

// The same test for audio, with the channel layout compared by av_channel_layout_compare, which
// returns 0 only for equal layouts.
bool same_audio_input(const AudioInputFormat& format, const AVFrame* frame) {
    return format.sample_rate == frame->sample_rate && format.sample_format == frame->format &&
           av_channel_layout_compare(&format.channel_layout, &frame->ch_layout) == 0;
}

// libvpx's encoders hand their statistics out through the codec context (stats_out after the
// measuring run, stats_in for the final ones); x264 and x265 write and read a file themselves.
bool uses_context_statistics(const std::string& encoder) {
    // setup_video and save_encoder_statistics both branch on this test to choose between the codec
    // context and the encoder's own statistics file.
    return encoder == "libvpx-vp9" || encoder == "libvpx";
}

// Adds key=value parameters to an encoder's list option (x265-params, svtav1-params), after
// those the preset file gave.
void add_encoder_parameters(Dictionary& options, const char* option, const std::string& added) {
    // Appends to an existing value with a ':' between them: a preset value "preset=4" plus
    // "lookahead=0" becomes "preset=4:lookahead=0"; an absent or empty value is replaced by the
    // added text alone.
    const AVDictionaryEntry* given = av_dict_get(options.get(), option, nullptr, 0);
    const std::string value =
        given && given->value[0] != '\0' ? std::string(given->value) + ":" + added : added;
    options.set(option, value.c_str());
}

}  // namespace

// A conversion to a target size whose plan has a video bitrate to aim at. Unless this holds, a
// measuring run has nothing to do and a final run keeps the planned bitrate.
bool measures_first(const OutputPlan& plan) {
    return plan.video.enabled && plan.video.rate.mode == RateMode::target_size &&
           plan.video.bitrate > 0;
}

// Only a size conversion that the plan judges to fit is size-checked; only then does finish_output
// leave the final file unnamed for the caller.
bool checks_size(const OutputPlan& plan) {
    return measures_first(plan) && plan.video.size_fit == SizeFit::fits;
}

// The encoders that take part in a measuring run: x264 and x265 through a statistics file, and
// libvpx through the codec context. For any other encoder prepare_output sets nothing_to_measure_.
bool keeps_statistics(const std::string& encoder) {
    return encoder == "libx264" || encoder == "libx265" || uses_context_statistics(encoder);
}

TranscodeSession::TranscodeSession(const TInputOptions& input, const TOutputOptions& output,
                                   const EngineEnvironment& env, TranscodeControl& control,
                                   const TranscodeHooks& hooks, int task_index, PassSetup pass)
    : input_options_(input),
      output_options_(output),
      env_(env),
      control_(control),
      hooks_(hooks),
      task_index_(task_index),
      pass_(std::move(pass)) {
    // The lane types steer every later branch between the video and audio paths in decode, filter,
    // drain_chain and encode.
    video_.type = AVMEDIA_TYPE_VIDEO;
    audio_.type = AVMEDIA_TYPE_AUDIO;
}

TranscodeSession::~TranscodeSession() {
    // The audio chain's input layout is a copied AVChannelLayout, which can hold allocated memory,
    // so it is released when the session ends.
    av_channel_layout_uninit(&audio_.audio_in.channel_layout);
}

// Keeps only the first error and its kind, so a failure while unwinding cannot hide the cause. It
// always returns false, so callers can end with return fail(...).
bool TranscodeSession::fail(const std::string& text, FailureKind kind) {
    if (error_text_.empty()) {
        error_text_ = text;
        failure_kind_ = kind;
    }
    return false;
}

// Sorts a writing error by its errno. A full disk, an exceeded quota or a file that grew too large
// count as disk_full; denied permission, a read-only file system or a missing path count as
// output_unwritable; anything else counts as internal.
bool TranscodeSession::fail_writing(const std::string& text, int av_error) {
    const std::string detailed = describe_av_error(text, av_error);
    switch (av_error) {
        case AVERROR(ENOSPC):
        case AVERROR(EDQUOT):
        case AVERROR(EFBIG):
            return fail(detailed, FailureKind::disk_full);
        case AVERROR(EACCES):
        case AVERROR(EPERM):
        case AVERROR(EROFS):
        case AVERROR(ENOENT):
            return fail(detailed, FailureKind::output_unwritable);
        default:
            return fail(detailed, FailureKind::internal);
    }
}

// Lines are dropped when the caller set no log hook.
void TranscodeSession::log(int level, const std::string& line) const {
    if (hooks_.on_log) {
        hooks_.on_log(level, line);
    }
}

// Drives the whole session. When the packet or either frame cannot be allocated, the chain of
// steps is skipped and the failure path reports "Out of memory".
TranscodeResult TranscodeSession::run() {
    TranscodeResult result;
    started_ = last_progress_ = std::chrono::steady_clock::now();
    // The preview clock starts one interval in the past, so the first converted picture can be
    // shown at once.
    last_preview_ = started_ - std::chrono::milliseconds(kPreviewIntervalMs);
    packet_ = make_packet();
    decoded_ = make_frame();
    filtered_ = make_frame();
    bool ok = packet_ && decoded_ && filtered_;
    if (!ok) {
        fail("Out of memory");
    }
    // Each step runs only after the previous one succeeded. A measuring run with nothing to
    // measure stops after planning, writes no file and still counts as finished.
    ok = ok && open_input() && prepare_output() &&
         (nothing_to_measure_ || (write_header() && convert() && finish_output()));
    if (!ok) {
        // The output context is released first; then the pending temporary file is discarded, so a
        // failed run leaves no partial output under the final name.
        output_.reset();
        if (pending_) {
            pending_->discard();
        }
        result.failed = true;
        // When no error text was recorded, the failure is reported as internal with a generic
        // text.
        result.error_text = error_text_.empty() ? "The conversion failed" : error_text_;
        result.kind = error_text_.empty() ? FailureKind::internal : failure_kind_;
        return result;
    }
    // A stop request ends a run without failure but unfinished: stopped and finished exclude each
    // other, and only a finished run gets an output path.
    result.stopped = control_.stop_requested();
    result.finished = !result.stopped;
    if (result.finished) {
        // A run that had nothing to measure returned before a PendingOutput was made, so the
        // requested file name is reported instead.
        result.output_path = pending_ ? pending_->final_path() : output_options_.FileName;
    }
    return result;
}

// Opens the container and picks one main video stream and one main audio stream. It then fixes the
// time window: the start offset, the length limit and the total duration that progress is measured
// against.
bool TranscodeSession::open_input() {
    std::string error;
    input_ = velmora::media::open_input(input_options_.FileName, input_options_.FileFormat, error);
    if (!input_) {
        return fail(error, input_open_failure(input_options_.FileName));
    }
    // Remembered so that finish_output can tell whether the input file shrank while it was read.
    input_bytes_at_start_ = input_file_bytes();
    video_.input_index = find_main_stream(input_.get(), AVMEDIA_TYPE_VIDEO);
    audio_.input_index = find_main_stream(input_.get(), AVMEDIA_TYPE_AUDIO);
    // A program index outside the input's programs is ignored, and every stream stays eligible.
    if (input_options_.ProgramIndex >= 0 &&
        static_cast<unsigned>(input_options_.ProgramIndex) < input_->nb_programs) {
        // Only the chosen program's streams.
        const AVProgram* program = input_->programs[input_options_.ProgramIndex];
        auto in_program = [&](int index) {
            for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
                if (static_cast<int>(program->stream_index[i]) == index) {
                    return true;
                }
            }
            return false;
        };
        for (Lane* lane : {&video_, &audio_}) {
            if (lane->input_index >= 0 && !in_program(lane->input_index)) {
                lane->input_index = -1;
            }
        }
    }
    // Every stream that was not chosen is set to AVDISCARD_ALL, so the demuxer drops its packets
    // and convert() never receives them.
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        if (index != video_.input_index && index != audio_.input_index) {
            input_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    // Video the output leaves out is not decoded at all (an H.264 decoder alone starts a thread
    // per core), unless nothing else can be: then the plan says why the file cannot convert.
    auto open_lane = [this](Lane& lane) {
        if (lane.input_index >= 0 && !open_decoder(lane)) {
            // A stream we cannot decode is left out; the other one may still convert.
            log(static_cast<int>(LogLevel::warning), error_text_);
            // The text must be cleared because fail() records only the first error: leaving it
            // would stop a later real failure from being recorded, and a dropped stream does not
            // by itself fail the run.
            error_text_.clear();
            input_->streams[lane.input_index]->discard = AVDISCARD_ALL;
            lane.input_index = -1;
            lane.decoder.reset();
        }
    };
    // When the output may carry video, video is opened first and audio second; otherwise only
    // audio is opened, and video only when audio cannot be decoded.
    const bool video_used = output_may_carry_video(output_options_, env_);
    if (video_used) {
        open_lane(video_);
    }
    open_lane(audio_);
    if (!video_used && !audio_.decoder) {
        open_lane(video_);
    }
    // Any lane still holding a stream index but no decoder is dropped the same way, so from here
    // on a lane's index and its decoder always agree.
    for (Lane* lane : {&video_, &audio_}) {
        if (!lane->decoder && lane->input_index >= 0) {
            input_->streams[lane->input_index]->discard = AVDISCARD_ALL;
            lane->input_index = -1;
        }
    }
    // Both lanes were dropped: neither the video nor the audio of the input can be decoded.
    if (video_.input_index < 0 && audio_.input_index < 0) {
        return fail("No audio or video stream of " + input_options_.FileName + " can be decoded",
                    FailureKind::input_unreadable);
    }

    // Input times count from the container's start_time; when it is missing, 0 is used.
    const int64_t input_start = input_->start_time != AV_NOPTS_VALUE ? input_->start_time : 0;
    // Example: TimeStart_us of 10 s and a start_time of 1.4 s seek to 11.4 s. The seek's upper
    // bound is the target, so it lands at or before it, and decode() trims the earlier frames by
    // their shifted pts.
    int64_t seek_us = input_options_.TimeStart_us > 0 ? input_options_.TimeStart_us : 0;
    if (seek_us > 0) {
        const int64_t target = input_start + seek_us;
        if (avformat_seek_file(input_.get(), -1, INT64_MIN, target, target, 0) < 0) {
            log(static_cast<int>(LogLevel::warning),
                "Cannot seek to the start time; converting from the beginning");
        }
    }
    // The output's own start time is not sought. It is added to the offset, so decode() drops the
    // frames before it after decoding them.
    if (output_options_.TimeStart_us > 0) {
        seek_us += output_options_.TimeStart_us;
    }
    // start_offset_us_ is the input time that becomes 0 in the output; decode() subtracts it from
    // every frame.
    start_offset_us_ = input_start + seek_us;
    length_limit_us_ = output_options_.TimeLength_us > 0 ? output_options_.TimeLength_us : -1;
    // The input's duration less the skipped part, never negative: 60 s with a 10 s start gives 50
    // s. An unknown duration gives 0. A length limit replaces the result when the result is
    // unknown or when the limit is shorter.
    total_duration_us_ = input_->duration != AV_NOPTS_VALUE && input_->duration > 0
                             ? std::max<int64_t>(0, input_->duration - seek_us)
                             : 0;
    if (length_limit_us_ > 0 &&
        (total_duration_us_ <= 0 || length_limit_us_ < total_duration_us_)) {
        total_duration_us_ = length_limit_us_;
    }
    return true;
}

// An out-of-memory failure keeps fail's default kind; any other failure counts as an unreadable
// input and names the file. A video lane also learns the turn that its display matrix asks for.
bool TranscodeSession::open_decoder(Lane& lane) {
    lane.input_stream = input_->streams[lane.input_index];
    DecoderError error;
    lane.decoder = open_stream_decoder(input_.get(), lane.input_index, {}, error);
    if (!lane.decoder) {
        return error.failure == DecoderFailure::out_of_memory
                   ? fail(error.text)
                   : fail(error.text + " (" + input_options_.FileName + ")",
                          FailureKind::input_unreadable);
    }
    if (lane.type == AVMEDIA_TYPE_VIDEO) {
        lane.turn = turn_for_stream(*lane.input_stream);
    }
    return true;
}

// Describes the decoded source to plan_output and turns the plan into an output context with its
// streams. The lanes the plan leaves out are dropped before any encoder or stream is made for
// them.
bool TranscodeSession::prepare_output() {
    SourceInfo source;
    if (video_.decoder) {
        source.has_video = true;
        // Planned at the upright size: a quarter turn makes a tall picture of a wide one.
        const bool swaps = video_.turn.swaps_size;
        source.width = swaps ? video_.decoder->height : video_.decoder->width;
        source.height = swaps ? video_.decoder->width : video_.decoder->height;
        // The frame rate is guessed from the stream and the container, for the plan to choose an
        // output rate from.
        source.frame_rate = av_guess_frame_rate(input_.get(), video_.input_stream, nullptr);
    }
    // Unlike total_duration_us_, the duration handed to the plan is the whole input's, with the
    // start left in, capped only by a length limit.
    source.duration_us = input_->duration != AV_NOPTS_VALUE ? input_->duration : 0;
    if (length_limit_us_ > 0 &&
        (source.duration_us <= 0 || length_limit_us_ < source.duration_us)) {
        source.duration_us = length_limit_us_;
    }
    if (audio_.decoder) {
        source.has_audio = true;
        source.sample_rate = audio_.decoder->sample_rate;
        source.channels = audio_.decoder->ch_layout.nb_channels;
    }
    std::string error;
    if (!plan_output(output_options_, env_, &source, plan_, error)) {
        return fail(error, FailureKind::setting_refused);
    }
    if (pass_.pass == VideoPass::measuring) {
        // The final run says what was planned; the measuring one needs the video alone, and
        // only for an encoder that keeps statistics.
        if (!measures_first(plan_) || !keeps_statistics(plan_.video.encoder.name)) {
            // The session ends after planning and writes no file; run() reports it finished, and
            // nothing_to_measure_ tells the caller that no statistics were made.
            nothing_to_measure_ = true;
            return true;
        }
        // Audio is left out of the measuring run, since only the video encoder's statistics are
        // wanted.
        plan_.audio.enabled = false;
    } else {
        // A final run of a size conversion encodes at the bitrate chosen by the caller's search
        // instead of the planned one; a bitrate of 0 keeps the plan's.
        if (pass_.pass == VideoPass::final && measures_first(plan_) && pass_.video_bitrate > 0) {
            plan_.video.bitrate = pass_.video_bitrate;
        }
        // Plan notes are logged by final and single runs only, so a size conversion does not
        // repeat them for its measuring run.
        for (const std::string& note : plan_.notes) {
            log(static_cast<int>(LogLevel::warning), note);
        }
    }
    // Lanes the plan disabled lose their decoder and stream index, so no encoder, stream or packet
    // is made for them.
    if (!plan_.video.enabled && video_.decoder) {
        input_->streams[video_.input_index]->discard = AVDISCARD_ALL;
        video_.decoder.reset();
        video_.input_index = -1;
    }
    if (!plan_.audio.enabled && audio_.decoder) {
        input_->streams[audio_.input_index]->discard = AVDISCARD_ALL;
        audio_.decoder.reset();
        audio_.input_index = -1;
    }

    // The output is written to the PendingOutput's temporary path and takes its final name only
    // when commit() runs later.
    pending_ = std::make_unique<PendingOutput>(output_options_.FileName,
                                               replaceable_file_of(output_options_));
    if (!pending_->ok()) {
        return fail(pending_->error_text(), FailureKind::output_unwritable);
    }
    AVFormatContext* raw = nullptr;
    // plan_.format decides the container; the path only gives the context its URL.
    const int ret = avformat_alloc_output_context2(&raw, plan_.format, nullptr,
                                                   pending_->temporary_path().c_str());
    if (ret < 0 || !raw) {
        return fail(describe_av_error("Cannot create the output", ret));
    }
    output_.reset(raw);
    // Video is set up before audio, so when both exist the video stream is the first one created
    // in the output.
    if (video_.decoder && !setup_video(video_)) {
        return false;
    }
    if (audio_.decoder && !setup_audio(audio_)) {
        return false;
    }
    // Tags, chapters and a possible cover are added only after both media streams exist.
    return carry_descriptions();
}

// Opens the lane's chain either for the format the decoder announced (like is null) or for a frame
// whose format changed. A missing pixel format falls back to YUV 4:2:0 so that the chain can still
// be built.
bool TranscodeSession::open_video_chain(Lane& lane, const AVFrame* like) {
    VideoInputFormat& in = lane.video_in;
    in.width = like ? like->width : lane.decoder->width;
    in.height = like ? like->height : lane.decoder->height;
    in.pixel_format = like ? static_cast<AVPixelFormat>(like->format) : lane.decoder->pix_fmt;
    if (in.pixel_format == AV_PIX_FMT_NONE) {
        in.pixel_format = AV_PIX_FMT_YUV420P;
    }
    in.time_base = lane.input_stream->time_base;
    // Decoded frames carry the chosen aspect already (see decode()).
    in.sample_aspect = like ? like->sample_aspect_ratio
                            : picture_sample_aspect(input_.get(), lane.input_stream, nullptr);
    in.frame_rate = lane.decoder->framerate;
    std::string error;
    if (!lane.chain.open_video(in, lane.chain_description, error)) {
        return fail(error);
    }
    return true;
}

bool TranscodeSession::setup_video(Lane& lane) {
    const VideoPlan& video = plan_.video;
    const AVCodec* codec = video.encoder.codec;
    const AVPixelFormat pixel_format = output_pixel_format(codec);
    int width = video.width;
    int height = video.height;
    // Without a planned size, the chain of turn plus user filters is opened once only to read the
    // size it makes; fit_frame_size then adapts that size to what the encoder and pixel format
    // accept.
    if (width <= 0) {
        // The size the user's filters make of the upright picture, adapted to the encoder.
        lane.chain_description = join_filters(lane.turn.filters, video.user_filters);
        if (!open_video_chain(lane, nullptr)) {
            return false;
        }
        width = av_buffersink_get_w(lane.chain.sink());
        height = av_buffersink_get_h(lane.chain.sink());
        std::string error;
        std::vector<std::string> notes;
        if (!fit_frame_size(video.encoder.id, pixel_format, SizeOrigin::source, width, height,
                            notes, error)) {
            return fail(error);
        }
        for (const std::string& note : notes) {
            log(static_cast<int>(LogLevel::warning), note);
        }
    }
    // When the plan names no frame rate, 25 fps is used.
    const AVRational rate = video.frame_rate.num > 0 ? video.frame_rate : AVRational{25, 1};
    if (!lane.turn.upright()) {
        log(static_cast<int>(LogLevel::info),
            "The video's display matrix turns its pictures upright with " + lane.turn.filters);
    }
    const AVCodecContext& decoder = *lane.decoder;
    // The colour plan sees the decoded picture's tags, peak brightness and size as well as the
    // output's size and pixel format. It decides whether tone mapping to SDR or a matrix
    // conversion joins the chain, and which tags the output carries.
    const VideoColours colours =
        plan_video_colours(tags_of(decoder), decoder.width, decoder.height, decoder.pix_fmt,
                           content_peak_nits(*lane.input_stream), width, height, pixel_format);
    lane.output_colours = colours.output;
    if (const std::string note = dolby_vision_note(*lane.input_stream); !note.empty()) {
        log(static_cast<int>(LogLevel::warning), note);
    }
    if (!colours.to_sdr.empty()) {
        log(static_cast<int>(LogLevel::info),
            std::string("Converting the video's colours (transfer ") +
                av_color_transfer_name(colours.source.transfer) + ", primaries " +
                av_color_primaries_name(colours.source.primaries) + ") to BT.709 SDR with " +
                colours.to_sdr);
    } else if (!colours.to_output_matrix.empty()) {
        log(static_cast<int>(LogLevel::info),
            std::string("Converting the video's matrix ") +
                av_color_space_name(colours.source.matrix) + " to " +
                av_color_space_name(colours.output.matrix) + ", which players assume at " +
                std::to_string(width) + "x" + std::to_string(height));
    }
    // Upright first, as the ffmpeg command line turns pictures before the user's filters; a
    // chosen size applies to the upright picture, and scale keeps the display aspect. HDR and
    // wide-gamut pictures are converted at the smaller of the two sizes, at the output's rate.
    std::string description = join_filters(lane.turn.filters, video.user_filters);
    if (colours.convert_before_scaling) {
        description = join_filters(description, colours.to_sdr);
    }
    // An example of the whole chain: turn filters, user filters, "scale=1280:720:flags=bicubic",
    // ",setdar=16/9", ",fps=25/1:eof_action=pass", tone mapping when it follows scaling, any
    // matrix conversion, and finally ",format=pix_fmts=yuv420p".
    description =
        join_filters(description, "scale=" + std::to_string(width) + ":" + std::to_string(height) +
                                      ":flags=bicubic" + colours.scale_options);
    if (video.display_aspect.num > 0) {
        description += ",setdar=" + q_text(video.display_aspect);
    }
    // A source of one picture still gives one, whatever the rate.
    description += ",fps=" + q_text(rate) + ":eof_action=pass";
    if (!colours.convert_before_scaling) {
        description = join_filters(description, colours.to_sdr);
    }
    description = join_filters(description, colours.to_output_matrix);
    // The last filter forces the encoder's pixel format, so each frame that reaches the encoder
    // arrives in it.
    description += std::string(",format=pix_fmts=") + av_get_pix_fmt_name(pixel_format);
    lane.chain_description = description;
    // The chain is opened again with the full description; the encoder takes its size, pixel
    // format and aspect from the chain's sink rather than from the plan.
    if (!open_video_chain(lane, nullptr)) {
        return false;
    }
    const AVFilterContext* sink = lane.chain.sink();

    lane.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = lane.encoder.get();
    if (!enc) {
        return fail("Out of memory");
    }
    enc->width = av_buffersink_get_w(sink);
    enc->height = av_buffersink_get_h(sink);
    enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
    enc->framerate = rate;
    // The encoder counts one tick per frame: 25 fps gives a 1/25 time base, so a frame's pts is
    // its frame number.
    enc->time_base = av_inv_q(rate);
    enc->color_primaries = colours.output.primaries;
    enc->color_trc = colours.output.transfer;
    enc->colorspace = colours.output.matrix;
    enc->color_range = colours.output.range;
    // A thread_count of 0 lets libavcodec choose the number of threads.
    enc->thread_count = 0;
    if (video.bitrate > 0) {
        enc->bit_rate = video.bitrate;
    }
    if (video.gop_size > 0) {
        enc->gop_size = video.gop_size;
    }
    if (video.max_rate > 0) {
        enc->rc_max_rate = video.max_rate;
    }
    if (video.min_rate > 0) {
        enc->rc_min_rate = video.min_rate;
    }
    if (video.buffer_size > 0) {
        enc->rc_buffer_size = video.buffer_size;
    }
    if (video.unofficial_rate) {
        enc->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    }
    // Containers that keep codec headers globally need the encoder to emit them as extradata
    // rather than inside the stream.
    if (plan_.format->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    Dictionary options;
    for (const auto& [key, value] : video.preset) {
        options.set(key.c_str(), value.c_str());
    }
    // x265 writes its own report to standard error, past the libraries' log: errors only.
    std::string x265_params = "log-level=error";
    // Statistics are wired up only for a measuring or final run that has a statistics path and an
    // encoder that keeps them. A single run, or a final run after nothing was measured (empty
    // path), encodes in one pass.
    if (pass_.pass != VideoPass::only && !pass_.stats_path.empty() &&
        keeps_statistics(video.encoder.name)) {
        const bool measuring = pass_.pass == VideoPass::measuring;
        if (video.encoder.name == "libx265") {
            // x265 takes the pass number and the statistics file in its own parameter string, for
            // example "log-level=error:pass=2:stats=<path>".
            x265_params +=
                std::string(":pass=") + (measuring ? "1" : "2") + ":stats=" + pass_.stats_path;
        } else if (uses_context_statistics(video.encoder.name)) {
            enc->flags |= measuring ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
            if (!measuring) {
                std::ifstream file(pass_.stats_path, std::ios::binary);
                // The whole statistics file is read into video_stats_in_; an empty or unreadable
                // file fails the run rather than encoding a second pass without it.
                video_stats_in_.assign(std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>());
                if (video_stats_in_.empty()) {
                    return fail("The measuring run left no statistics of \"" + video.encoder.name +
                                "\" in " + pass_.stats_path);
                }
                // Read by the encoder when it opens; ours, and alive as long as the encoder.
                enc->stats_in = video_stats_in_.data();
            }
        } else {
            // By keeps_statistics, the only encoder left here is libx264: it gets the pass flag
            // and its stats option, naming the file it writes in the measuring run and reads in
            // the final one.
            enc->flags |= measuring ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
            options.set("stats", pass_.stats_path.c_str());
        }
    }
    if (video.encoder.name == "libx265") {
        options.set("x265-params", x265_params.c_str());
    }
    if (video.encoder.name == "libsvtav1" && pass_.pass == VideoPass::final &&
        measures_first(plan_)) {
        // A size asks SVT-AV1's bitrate control to make up for each miss at once, not within a
        // quarter of the bitrate: over a few seconds it lands nearer. Its shortest look-ahead
        // (the encoder raises 0 to its least) keeps a short source from coming out a few
        // percent larger or smaller from one run to the next, at the same quality.
        add_encoder_parameters(options, "svtav1-params",
                               "undershoot-pct=0:overshoot-pct=0:lookahead=0");
    }
    if (video.scan_offset) {
        options.set("scan_offset", "1");
    }
    // avcodec_open2 removes the options it used from the dictionary, so whatever remains
    // afterwards is logged below as ignored.
    int ret = avcodec_open2(enc, codec, options.address());
    if (ret < 0) {
        return fail(
            describe_av_error(std::string("Cannot open the video encoder \"") + codec->name +
                                  "\" (" + std::to_string(enc->width) + "x" +
                                  std::to_string(enc->height) + ", " + q_text(rate) + " fps)",
                              ret),
            FailureKind::setting_refused);
    }
    for (const AVDictionaryEntry* e = nullptr;
         (e = av_dict_get(options.get(), "", e, AV_DICT_IGNORE_SUFFIX));) {
        log(static_cast<int>(LogLevel::warning), std::string("The video encoder \"") + codec->name +
                                                     "\" ignored the option " + e->key + "=" +
                                                     e->value);
    }
    // Kept in the lane so that drain_chain and write_packet can rescale timestamps without a codec
    // context, which the AMR-NB lane does not have.
    lane.encoder_time_base = enc->time_base;

    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) {
        return fail("Out of memory");
    }
    // The stream copies the encoder's parameters. The muxer may change the stream's time_base when
    // the header is written, which is why write_packet rescales into output_stream->time_base.
    ret = avcodec_parameters_from_context(stream->codecpar, enc);
    if (ret < 0) {
        return fail(describe_av_error("Cannot describe the video stream", ret));
    }
    // The plan's codec tag replaces the one copied from the context, so that the container's
    // fourcc follows the plan.
    stream->codecpar->codec_tag = video.codec_tag;
    stream->time_base = enc->time_base;
    stream->avg_frame_rate = rate;
    stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    lane.output_stream = stream;
    return true;
}

// Fills the chain's input format from the decoder or, after a change mid-stream, from the frame
// itself. The previous layout is released first, because this runs again each time the chain is
// rebuilt.
bool TranscodeSession::open_audio_chain(Lane& lane, const AVFrame* like) {
    AudioInputFormat& in = lane.audio_in;
    av_channel_layout_uninit(&in.channel_layout);
    const AVCodecContext* dec = lane.decoder.get();
    in.sample_rate = like ? like->sample_rate : dec->sample_rate;
    in.sample_format = like ? static_cast<AVSampleFormat>(like->format) : dec->sample_fmt;
    if (in.sample_format == AV_SAMPLE_FMT_NONE) {
        in.sample_format = AV_SAMPLE_FMT_FLTP;
    }
    av_channel_layout_copy(&in.channel_layout, like ? &like->ch_layout : &dec->ch_layout);
    in.time_base = lane.input_stream->time_base;
    std::string error;
    if (!lane.chain.open_audio(in, lane.chain_description, error)) {
        return fail(error);
    }
    // An encoder without variable frame sizes gets the chain's output cut to its frame_size, for
    // example 1024 samples for AAC. The own AMR-NB encoder always gets kFrameSamples.
    if (lane.encoder && !(lane.encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
        lane.encoder->frame_size > 0) {
        lane.chain.set_audio_frame_size(lane.encoder->frame_size);
    } else if (lane.amrnb) {
        lane.chain.set_audio_frame_size(AmrNbEncoder::kFrameSamples);
    }
    return true;
}

// Chooses the rate, layout and sample format, opens either a libavcodec encoder or the own AMR-NB
// one, builds an aformat chain that delivers exactly those, and adds the stream. Since layout is a
// local AVChannelLayout, each exit path releases it.
bool TranscodeSession::setup_audio(Lane& lane) {
    const AudioPlan& audio = plan_.audio;
    const bool own = audio.encoder.own_amrnb;
    const AVCodec* codec = audio.encoder.codec;
    // The AMR-NB encoder fixes its own rate; otherwise the plan's rate is used, or, without one, a
    // rate chosen from the encoder, the container and the source.
    const int sample_rate =
        own ? AmrNbEncoder::kSampleRate
            : (audio.sample_rate > 0
                   ? audio.sample_rate
                   : choose_sample_rate(audio.encoder, plan_.format, lane.decoder->sample_rate));
    AVChannelLayout layout = choose_channel_layout(
        audio.encoder, audio.channels > 0 ? audio.channels : lane.decoder->ch_layout.nb_channels);
    const AVSampleFormat sample_format =
        own ? AV_SAMPLE_FMT_S16 : choose_sample_format(codec, lane.decoder->sample_fmt);
    char layout_name[128] = {};
    // The layout's name (for example "stereo") serves both in error texts and as the aformat
    // channel_layouts value.
    av_channel_layout_describe(&layout, layout_name, sizeof layout_name);

    int ret = 0;
    if (own) {
        lane.amrnb = std::make_unique<AmrNbEncoder>(static_cast<int>(audio.bitrate));
        if (!lane.amrnb->ok()) {
            av_channel_layout_uninit(&layout);
            return fail("Cannot start the AMR-NB encoder", FailureKind::setting_refused);
        }
        // The AMR-NB time base counts samples at its fixed rate, matching the pts that
        // encode_amrnb writes.
        lane.encoder_time_base = AVRational{1, AmrNbEncoder::kSampleRate};
    } else {
        lane.encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext* enc = lane.encoder.get();
        if (!enc) {
            av_channel_layout_uninit(&layout);
            return fail("Out of memory");
        }
        enc->sample_rate = sample_rate;
        enc->sample_fmt = sample_format;
        av_channel_layout_copy(&enc->ch_layout, &layout);
        // Audio pts count samples: at 48000 Hz, a 1024-sample frame advances pts by 1024.
        enc->time_base = AVRational{1, sample_rate};
        enc->thread_count = 0;
        if (audio.bitrate > 0) {
            enc->bit_rate = audio.bitrate;
        }
        if (plan_.format->flags & AVFMT_GLOBALHEADER) {
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        ret = avcodec_open2(enc, codec, nullptr);
        if (ret < 0) {
            av_channel_layout_uninit(&layout);
            return fail(describe_av_error(std::string("Cannot open the audio encoder \"") +
                                              codec->name + "\" (" + std::to_string(sample_rate) +
                                              " Hz, " + layout_name + ")",
                                          ret),
                        FailureKind::setting_refused);
        }
        lane.encoder_time_base = enc->time_base;
    }

    std::string description;
    // A negative volume adds no volume filter. The aformat filter that follows converts to exactly
    // what the encoder was opened with, for example
    // "aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo".
    if (audio.volume >= 0) {
        description += "volume=" + std::to_string(audio.volume) + ",";
    }
    description += std::string("aformat=sample_fmts=") + av_get_sample_fmt_name(sample_format) +
                   ":sample_rates=" + std::to_string(sample_rate) +
                   ":channel_layouts=" + layout_name;
    lane.chain_description = description;
    // The chain is opened after the encoder, so open_audio_chain can already cut frames to the
    // encoder's frame size.
    if (!open_audio_chain(lane, nullptr)) {
        av_channel_layout_uninit(&layout);
        return false;
    }

    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) {
        av_channel_layout_uninit(&layout);
        return fail("Out of memory");
    }
    // The own encoder has no codec context to copy from, so the stream's parameters are filled in
    // by hand.
    if (own) {
        AVCodecParameters* par = stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_AMR_NB;
        par->sample_rate = AmrNbEncoder::kSampleRate;
        av_channel_layout_copy(&par->ch_layout, &layout);
        par->frame_size = AmrNbEncoder::kFrameSamples;
        par->bit_rate = lane.amrnb->bitrate();
    } else {
        ret = avcodec_parameters_from_context(stream->codecpar, lane.encoder.get());
        if (ret < 0) {
            av_channel_layout_uninit(&layout);
            return fail(describe_av_error("Cannot describe the audio stream", ret));
        }
    }
    av_channel_layout_uninit(&layout);
    stream->time_base = lane.encoder_time_base;
    // A language tag is set only when the options name one; otherwise the stream keeps whatever
    // carry_descriptions copies.
    if (!output_options_.AudioLanguage.empty()) {
        av_dict_set(&stream->metadata, "language", output_options_.AudioLanguage.c_str(), 0);
    }
    lane.output_stream = stream;
    return true;
}

// Opens the temporary file, unless the container writes none itself, and writes the header with
// the plan's muxer options; the cover packet follows at once.
bool TranscodeSession::write_header() {
    AVFormatContext* out = output_.get();
    int ret = 0;
    if (!(plan_.format->flags & AVFMT_NOFILE)) {
        // The "file:" prefix makes libavformat open the path as a plain file, whatever the path
        // contains.
        const std::string url = "file:" + pending_->temporary_path();
        ret = avio_open(&out->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            return fail_writing("Cannot write the output file " + output_options_.FileName, ret);
        }
    }
    // Like the ffmpeg command line: at most 0.7 s between the streams in the file.
    out->max_delay = 700000;
    if (plan_.packet_size > 0) {
        out->packet_size = static_cast<unsigned>(plan_.packet_size);
    }
    Dictionary options;
    if (plan_.mux_rate > 0) {
        options.set("muxrate", plan_.mux_rate);
    }
    if (plan_.preload_us >= 0) {
        options.set("preload", plan_.preload_us);
    }
    // Outputs made for sharing by quality or size start playing before they have fully arrived.
    const RateMode rate_mode = plan_.video.rate.mode;
    // faststart moves the MP4 index to the front of the file; a measuring run's file is discarded,
    // so it skips this.
    if (plan_.video.enabled && pass_.pass != VideoPass::measuring &&
        std::string(plan_.format->name) == "mp4" &&
        (rate_mode == RateMode::constant_quality || rate_mode == RateMode::target_size)) {
        options.set("movflags", "+faststart");
    }
    ret = avformat_write_header(out, options.address());
    if (ret < 0) {
        return fail(describe_av_error(
                        std::string("Cannot start the \"") + plan_.format->name + "\" output", ret),
                    FailureKind::setting_refused);
    }
    // header_written_ records that the muxer has started.
    header_written_ = true;
    return write_cover();
}

// Whether a frame, by its pts already shifted to the output's start, lies before the length limit;
// with no limit or no pts it always does. With a 30 s limit and a 1/1000 time base, pts 29999
// passes and 30000 does not.
bool TranscodeSession::within_length(const Lane& lane, int64_t pts) const {
    if (length_limit_us_ <= 0 || pts == AV_NOPTS_VALUE) {
        return true;
    }
    return av_rescale_q(pts, lane.input_stream->time_base, kMicroseconds) < length_limit_us_;
}

// Reads packets until the end of the input, a stop, or both lanes being done, and feeds each
// packet to its lane. Afterwards it drains decoders, chains and encoders so that buffered frames
// reach the file.
bool TranscodeSession::convert() {
    while (!control_.stop_requested()) {
        // Time spent paused accumulates in paused_for_, so the frames-per-second figure counts
        // working time only.
        const auto before_pause = std::chrono::steady_clock::now();
        control_.wait_while_paused();
        paused_for_ += std::chrono::steady_clock::now() - before_pause;
        if (control_.stop_requested()) {
            break;
        }
        const int ret = av_read_frame(input_.get(), packet_.get());
        // EAGAIN means no packet yet, not an end, so reading is tried again.
        if (ret == AVERROR(EAGAIN)) {
            continue;
        }
        if (ret < 0) {
            // A read error other than the end of file is logged and then treated as the end: what
            // was converted so far is still finished and checked.
            if (ret != AVERROR_EOF) {
                log(static_cast<int>(LogLevel::warning),
                    describe_av_error("Reading stopped early", ret));
            }
            break;
        }
        bool ok = true;
        // Packets of a lane that reached its length limit are skipped without decoding.
        if (packet_->stream_index == video_.input_index && !video_.input_done) {
            ok = decode(video_, packet_.get());
        } else if (packet_->stream_index == audio_.input_index && !audio_.input_done) {
            ok = decode(audio_, packet_.get());
        }
        // packet_ is reused for every read, so its reference is released before the next one.
        av_packet_unref(packet_.get());
        if (!ok) {
            return false;
        }
        // Not forced, so the report is rate-limited by progress_interval_ms.
        report_progress(false);
        const bool video_done = video_.input_index < 0 || video_.input_done;
        const bool audio_done = audio_.input_index < 0 || audio_.input_done;
        if (video_done && audio_done) {
            break;
        }
    }
    // Whether finished or stopped, everything still in the decoders, filters and encoders is
    // written so the file plays to its last converted frame.
    for (Lane* lane : {&video_, &audio_}) {
        if (!lane->decoder) {
            continue;
        }
        // For each lane the decoder is flushed with a null packet, then its chain is closed, then
        // its encoder is flushed; in this order every frame still buffered upstream reaches the
        // encoder before the encoder ends.
        if (!decode(*lane, nullptr)) {
            return false;
        }
        if (!close_chain(*lane)) {
            return false;
        }
        if (!encode(*lane, nullptr)) {
            return false;
        }
    }
    // Zero encoded frames count as an unreadable input only when no stop was requested; a stop
    // before the first frame does not fail the run.
    if (video_.frames_encoded == 0 && audio_.frames_encoded == 0 && !control_.stop_requested()) {
        return fail("Nothing could be decoded from " + input_options_.FileName +
                        (decode_errors_ > 0 ? " (the data is damaged)" : ""),
                    FailureKind::input_unreadable);
    }
    return true;
}

// Sends one packet, or null to flush, and takes out every frame it yields, giving each frame an
// output-relative pts before filtering. Damaged data is logged five times at most and then
// skipped; only running out of memory fails the run.
bool TranscodeSession::decode(Lane& lane, const AVPacket* packet) {
    AVCodecContext* dec = lane.decoder.get();
    int ret = avcodec_send_packet(dec, packet);
    if (ret < 0 && ret != AVERROR_EOF) {
        if (ret == AVERROR(ENOMEM)) {
            return fail("Out of memory while decoding");
        }
        if (++decode_errors_ <= kLoggedDecodeErrors) {
            log(static_cast<int>(LogLevel::warning),
                describe_av_error(std::string("Skipping damaged ") +
                                      av_get_media_type_string(lane.type) + " data",
                                  ret));
        }
        // A damaged packet is skipped; when flushing, the loop below still collects whatever
        // frames the decoder holds.
        if (packet) {
            return true;
        }
    }
    while (true) {
        ret = avcodec_receive_frame(dec, decoded_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            if (++decode_errors_ <= kLoggedDecodeErrors) {
                log(static_cast<int>(LogLevel::warning),
                    describe_av_error("Skipping an undecodable frame", ret));
            }
            if (ret == AVERROR(ENOMEM)) {
                return fail("Out of memory while decoding");
            }
            // Go on with the next packet (or, at the end, give up what is left in the decoder).
            return true;
        }
        AVFrame* frame = decoded_.get();
        const AVRational tb = lane.input_stream->time_base;
        int64_t pts = frame->best_effort_timestamp;
        // A frame without a timestamp takes the time expected after the previous frame, or 0 for
        // the first frame; a frame with one gets the lane's accumulated jump correction added.
        if (pts == AV_NOPTS_VALUE) {
            pts = lane.next_pts != AV_NOPTS_VALUE ? lane.next_pts : 0;
        } else {
            pts += lane.ts_offset;
        }
        // A jump in the timestamps (a damaged file, a broadcast discontinuity) would make the
        // frame-rate filter fill the gap with copies: continue where the stream was instead.
        if (lane.next_pts != AV_NOPTS_VALUE) {
            // Example: at a 1/90000 time base with next_pts 900000, a frame at 2700000 jumps 20 s,
            // more than 10 s, so ts_offset drops by 1800000 and this and later frames continue
            // from 900000.
            const int64_t jump_us = av_rescale_q(pts - lane.next_pts, tb, kMicroseconds);
            if (jump_us > kMaxForwardJumpUs || jump_us < -kMaxBackwardJumpUs) {
                lane.ts_offset += lane.next_pts - pts;
                pts = lane.next_pts;
                if (++timestamp_jumps_ <= kLoggedDecodeErrors) {
                    log(static_cast<int>(LogLevel::warning),
                        std::string("The ") + av_get_media_type_string(lane.type) +
                            " timestamps jump by " + std::to_string(jump_us / 1000) +
                            " ms; continuing without the gap");
                }
            }
        }
        // Where the next frame is expected when it carries no time.
        if (lane.type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0) {
            // For example, 1024 samples at 48000 Hz in a 1/48000 time base advance next_pts by
            // 1024.
            lane.next_pts =
                pts + av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, tb);
        } else {
            int64_t duration = frame->pkt_duration;
            if (duration <= 0) {
                // A picture without a duration lasts one frame at the decoder's rate, or at 25 fps
                // without one, and never less than one tick.
                const AVRational rate = dec->framerate.num > 0 ? dec->framerate : AVRational{25, 1};
                duration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), tb));
            }
            // A picture said to last longer than a jump may be long is damage like such a jump
            // (a stream header's lying time scale makes every picture last for years): the
            // frame-rate filter would fill its time with copies without end. It lasts as long
            // as a picture of the ffmpeg default rate instead, which a time base that coarse
            // cannot tell from nothing.
            if (av_rescale_q(duration, tb, kMicroseconds) > kMaxForwardJumpUs) {
                // For example, at a 1/90000 time base the 40 ms of a damaged picture become 3600
                // ticks.
                duration = av_rescale_q(kDamagedPictureUs, kMicroseconds, tb);
            }
            lane.next_pts = pts + duration;
        }
        // The start offset in this lane's ticks; subtracting it puts the output's start at 0.
        // frame_end is where this frame ends on the same scale, and close_chain ends the chain
        // there.
        const int64_t shift = av_rescale_q(start_offset_us_, kMicroseconds, tb);
        pts -= shift;
        const int64_t frame_end = lane.next_pts - shift;
        frame->pts = pts;
        // The first frame past the limit ends the lane: input_done keeps convert() from feeding it
        // again, and this call returns without filtering the frame.
        if (!within_length(lane, pts)) {
            lane.input_done = true;
            av_frame_unref(frame);
            return true;
        }
        // Frames before 0 are dropped only when a start time cuts the input; otherwise early
        // negative timestamps are kept.
        if (input_options_.TimeStart_us > 0 || output_options_.TimeStart_us > 0) {
            if (pts < 0) {
                av_frame_unref(frame);
                continue;
            }
        }
        if (lane.type == AVMEDIA_TYPE_VIDEO) {
            // The container's aspect over the coded one, as the ffmpeg command line does.
            frame->sample_aspect_ratio =
                picture_sample_aspect(input_.get(), lane.input_stream, frame);
        }
        const bool ok = filter(lane, frame);
        // end_pts is updated even when filtering failed; it marks how far the lane was fed, for
        // close_chain and expected_duration_us.
        lane.end_pts = frame_end;
        av_frame_unref(frame);
        if (!ok) {
            return false;
        }
    }
}

bool TranscodeSession::filter(Lane& lane, AVFrame* frame) {
    // Frames whose size or sample layout changed mid-stream get a freshly built chain.
    const bool changed = lane.type == AVMEDIA_TYPE_VIDEO ? !same_video_input(lane.video_in, frame)
                                                         : !same_audio_input(lane.audio_in, frame);
    // The old chain is closed and drained first, so the frames it still holds are encoded before
    // the rebuilt chain starts.
    if (changed && !close_chain(lane)) {
        return false;
    }
    if (changed) {
        const bool reopened = lane.type == AVMEDIA_TYPE_VIDEO ? open_video_chain(lane, frame)
                                                              : open_audio_chain(lane, frame);
        if (!reopened) {
            return false;
        }
    }
    // A frame the chain refuses fails the whole run, unlike a damaged packet in decode().
    const int ret = lane.chain.push(frame);
    if (ret < 0) {
        return fail(describe_av_error("Filtering failed", ret));
    }
    return drain_chain(lane);
}

// Ends a chain at the end time of the last frame fed, so that the frame-rate filter fills up to
// it; without such a time, a null push only ends the input.
bool TranscodeSession::close_chain(Lane& lane) {
    if (!lane.chain.is_open()) {
        return true;
    }
    if (lane.end_pts != AV_NOPTS_VALUE) {
        lane.chain.close(lane.end_pts);
    } else {
        lane.chain.push(nullptr);
    }
    return drain_chain(lane);
}

// Takes every frame the chain has ready, rescales its pts from the sink's time base to the
// encoder's and encodes it; EAGAIN and EOF both end the loop as success.
bool TranscodeSession::drain_chain(Lane& lane) {
    while (true) {
        const int ret = lane.chain.pull(filtered_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            return fail(describe_av_error("Filtering failed", ret));
        }
        AVFrame* frame = filtered_.get();
        const AVRational sink_tb = av_buffersink_get_time_base(lane.chain.sink());
        if (frame->pts != AV_NOPTS_VALUE) {
            frame->pts = av_rescale_q(frame->pts, sink_tb, lane.encoder_time_base);
        }
        // Picture types of the source must not force the encoder's choices.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (lane.type == AVMEDIA_TYPE_VIDEO) {
            // What the filters left of the source's tags gives way to what the output is.
            frame->color_primaries = lane.output_colours.primaries;
            frame->color_trc = lane.output_colours.transfer;
            frame->colorspace = lane.output_colours.matrix;
            frame->color_range = lane.output_colours.range;
            // The preview sees the picture after the output's colour tags are set and before the
            // frame is encoded and released.
            send_preview(frame);
        }
        const bool ok = encode(lane, frame);
        av_frame_unref(frame);
        if (!ok) {
            return false;
        }
    }
}

// Sends one frame, or null to flush, and writes every packet the encoder returns. AVERROR_EOF from
// sending means the encoder was already flushed, which is not an error.
bool TranscodeSession::encode(Lane& lane, AVFrame* frame) {
    if (lane.amrnb) {
        return frame ? encode_amrnb(lane, frame) : true;
    }
    AVCodecContext* enc = lane.encoder.get();
    if (!enc) {
        return true;
    }
    if (!frame && lane.frames_encoded == 0) {
        // Nothing to drain; but SVT-AV1 cannot even be closed before it had a picture.
        return std::string(enc->codec->name) == "libsvtav1" ? close_unfed_encoder(lane) : true;
    }
    int ret = avcodec_send_frame(enc, frame);
    if (ret == AVERROR_EOF) {
        return true;
    }
    if (ret < 0) {
        return fail(describe_av_error(
            std::string("Encoding with \"") + enc->codec->name + "\" failed", ret));
    }
    if (frame) {
        // frames_encoded counts frames sent, and it feeds the progress figures and the check in
        // convert() for a run that decoded nothing.
        ++lane.frames_encoded;
        if (pass_.pass == VideoPass::measuring && lane.type == AVMEDIA_TYPE_VIDEO &&
            frame->pts != AV_NOPTS_VALUE) {
            // A measuring run may write no packets (libvpx's first pass gives statistics
            // only): its progress is what the encoder was given.
            converted_us_ = std::max(
                converted_us_, av_rescale_q(frame->pts + 1, lane.encoder_time_base, kMicroseconds));
        }
    }
    while (true) {
        ret = avcodec_receive_packet(enc, packet_.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            return fail(describe_av_error(
                std::string("Encoding with \"") + enc->codec->name + "\" failed", ret));
        }
        if (lane.type == AVMEDIA_TYPE_VIDEO) {
            size_t size = 0;
            const uint8_t* stats =
                av_packet_get_side_data(packet_.get(), AV_PKT_DATA_QUALITY_STATS, &size);
            // The first four bytes of the quality side data are a little-endian quality in lambda
            // units; dividing by FF_QP2LAMBDA gives the QP-like figure that progress reports.
            if (stats && size >= 4) {
                const int quality = stats[0] | stats[1] << 8 | stats[2] << 16 | stats[3] << 24;
                last_quality_ = static_cast<float>(quality) / FF_QP2LAMBDA;
            }
        }
        if (!write_packet(lane, packet_.get())) {
            return false;
        }
    }
}

// Feeds one black picture at pts 0, flushes, and drops every packet it yields without writing it,
// so that the encoder reaches its end; any result other than EOF at the end fails the run.
bool TranscodeSession::close_unfed_encoder(Lane& lane) {
    AVCodecContext* enc = lane.encoder.get();
    FramePtr picture = make_frame();
    if (!picture) {
        return fail("Out of memory");
    }
    picture->format = enc->pix_fmt;
    picture->width = enc->width;
    picture->height = enc->height;
    picture->pts = 0;
    int ret = av_frame_get_buffer(picture.get(), 0);
    if (ret < 0) {
        return fail(describe_av_error("Cannot make a picture to close the video encoder", ret));
    }
    // What the picture shows does not matter: its packets are dropped.
    const ptrdiff_t line_sizes[4] = {picture->linesize[0], picture->linesize[1],
                                     picture->linesize[2], picture->linesize[3]};
    av_image_fill_black(picture->data, line_sizes, enc->pix_fmt, enc->color_range, enc->width,
                        enc->height);
    ret = avcodec_send_frame(enc, picture.get());
    if (ret >= 0) {
        ret = avcodec_send_frame(enc, nullptr);
    }
    while (ret >= 0) {
        ret = avcodec_receive_packet(enc, packet_.get());
        av_packet_unref(packet_.get());
    }
    if (ret != AVERROR_EOF) {
        return fail(describe_av_error(
            std::string("Closing the video encoder \"") + enc->codec->name + "\" failed", ret));
    }
    return true;
}

bool TranscodeSession::encode_amrnb(Lane& lane, const AVFrame* frame) {
    // The chain was cut to kFrameSamples S16 samples per frame, as the encoder expects. A frame
    // without pts is placed by count: frame n starts at n times kFrameSamples.
    const std::vector<uint8_t> bytes =
        lane.amrnb->encode(reinterpret_cast<const int16_t*>(frame->data[0]), frame->nb_samples);
    if (bytes.empty()) {
        return fail("The AMR-NB encoder failed");
    }
    PacketPtr packet = make_packet();
    if (!packet || av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) {
        return fail("Out of memory");
    }
    std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->pts = packet->dts = frame->pts != AV_NOPTS_VALUE
                                    ? frame->pts
                                    : lane.frames_encoded * AmrNbEncoder::kFrameSamples;
    packet->duration = AmrNbEncoder::kFrameSamples;
    packet->flags |= AV_PKT_FLAG_KEY;
    ++lane.frames_encoded;
    return write_packet(lane, packet.get());
}

bool TranscodeSession::write_packet(Lane& lane, AVPacket* packet) {
    // Rescales into the stream's time base, which the muxer may have changed in write_header,
    // counts bytes and converted time, then hands the packet to the interleaving muxer.
    packet->stream_index = lane.output_stream->index;
    av_packet_rescale_ts(packet, lane.encoder_time_base, lane.output_stream->time_base);
    lane.bytes_written += packet->size;
    if (packet->pts != AV_NOPTS_VALUE) {
        // Converted time is where the packet ends: its pts plus its duration, with a negative
        // duration counting as 0.
        const int64_t end = av_rescale_q(packet->pts + std::max<int64_t>(0, packet->duration),
                                         lane.output_stream->time_base, kMicroseconds);
        converted_us_ = std::max(converted_us_, end);
    }
    const int ret = av_interleaved_write_frame(output_.get(), packet);
    av_packet_unref(packet);
    if (ret < 0) {
        return fail_writing("Cannot write to " + output_options_.FileName, ret);
    }
    return true;
}

bool TranscodeSession::finish_output() {
    // Writes the trailer and flushes. Unless the run was stopped or is measuring, it then checks
    // that the input did not shrink and that the written file is sound, and either leaves the file
    // unnamed for a size check or commits it to its final name.
    int ret = av_write_trailer(output_.get());
    if (ret < 0) {
        return fail_writing("Cannot finish the output " + output_options_.FileName, ret);
    }
    if (output_->pb) {
        avio_flush(output_->pb);
        // A flush error kept in the I/O context counts as a write failure even after the trailer
        // succeeded.
        if (output_->pb->error < 0) {
            return fail_writing("Cannot write to " + output_options_.FileName, output_->pb->error);
        }
    }
    output_.reset();  // closes the file before it is named
    if (control_.stop_requested() || pass_.pass == VideoPass::measuring) {
        // A measuring run keeps only the encoder's statistics.
        // Stopped (by the user, or because whoever started it is gone): a cut-short file under
        // a final name would look finished, so none is kept.
        pending_->discard();
        // Statistics are saved only by a measuring run that was not stopped; a stopped one ends
        // with nothing.
        if (pass_.pass == VideoPass::measuring && !control_.stop_requested()) {
            if (!save_encoder_statistics()) {
                return false;
            }
            report_progress(true);
        }
        return true;
    }
    const int64_t input_bytes = input_file_bytes();
    // Compared only when both sizes are known (-1 means not a regular file or not readable); an
    // input that grew is accepted.
    if (input_bytes_at_start_ > 0 && input_bytes >= 0 && input_bytes < input_bytes_at_start_) {
        return fail("The input " + input_options_.FileName + " became shorter while it was " +
                        "converted (" + std::to_string(input_bytes_at_start_) + " bytes, now " +
                        std::to_string(input_bytes) + ")",
                    FailureKind::input_cut_short);
    }
    // The file is checked while it still has its temporary name, so a bad file never replaces one
    // of the final name.
    if (!check_written_output()) {
        return false;
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(pending_->temporary_path(), ec);
    // file_bytes_ is what report_progress shows once the output is closed, and what the caller
    // compares against the target size.
    file_bytes_ = ec ? 0 : static_cast<int64_t>(bytes);
    if (pass_.pass == VideoPass::final && checks_size(plan_)) {
        // The caller names the file once its size is found right.
        report_progress(true);
        return true;
    }
    std::string error;
    if (!pending_->commit(error)) {
        return fail(error, FailureKind::output_unwritable);
    }
    // A file that is missing or empty right after commit fails the run, even though commit
    // reported success.
    if (std::filesystem::file_size(pending_->final_path(), ec) == 0 || ec) {
        return fail("The converted file is not at " + pending_->final_path() +
                        (ec ? ": " + ec.message() : " (it is empty)"),
                    FailureKind::output_unwritable);
    }
    report_progress(true);
    return true;
}

// Only the libvpx encoders need this, since x264 and x265 wrote their own file. stats_out holds
// the first pass's text; it is written whole, replacing any earlier content, to the path the final
// run reads.
bool TranscodeSession::save_encoder_statistics() {
    const AVCodecContext* enc = video_.encoder.get();
    if (!enc || !uses_context_statistics(plan_.video.encoder.name)) {
        return true;
    }
    if (!enc->stats_out) {
        return fail("The encoder \"" + plan_.video.encoder.name +
                    "\" gave no statistics in the measuring run");
    }
    std::ofstream file(pass_.stats_path, std::ios::binary | std::ios::trunc);
    file << enc->stats_out;
    file.close();
    if (!file) {
        return fail("Cannot write the encoder's statistics to " + pass_.stats_path,
                    FailureKind::output_unwritable);
    }
    return true;
}

// Returns -1 for anything that is not a regular file, such as a pipe or a device, and for errors,
// so finish_output skips its shrink check then.
int64_t TranscodeSession::input_file_bytes() const {
    std::error_code ec;
    const std::filesystem::path path(input_options_.FileName);
    if (!std::filesystem::is_regular_file(path, ec)) {
        return -1;
    }
    const auto bytes = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(bytes);
}

// Copies global and per-stream tags, naming the encoder for a stream that has a codec context
// (null for the AMR-NB lane), and the chapters within the output's window, then adds a cover.
bool TranscodeSession::carry_descriptions() {
    AVFormatContext* out = output_.get();
    copy_global_tags(input_.get(), out, length_limit_us_ > 0);
    for (Lane* lane : {&video_, &audio_}) {
        if (lane->output_stream) {
            const char* encoder = lane->encoder ? lane->encoder->codec->name : nullptr;
            copy_stream_tags(lane->input_stream, lane->output_stream, encoder);
        }
    }
    const int ret = copy_chapters(input_.get(), out, start_offset_us_, length_limit_us_);
    if (ret < 0) {
        return fail(describe_av_error("Cannot copy the chapters", ret));
    }
    return add_cover();
}

bool TranscodeSession::add_cover() {
    // A cover goes with sound alone: beside a real video it would be a second picture track.
    if (video_.output_stream || !audio_.output_stream || !takes_cover(plan_.format)) {
        return true;
    }
    const int index = find_cover_stream(input_.get());
    if (index < 0) {
        return true;
    }
    const AVStream* source = input_->streams[index];
    std::string error;
    if (!prepare_cover(*source, plan_.format, cover_, error)) {
        // The sound is what was asked for; the file goes without its picture.
        log(static_cast<int>(LogLevel::warning), error + "; the output has no cover picture");
        return true;
    }
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    if (!stream) {
        return fail("Out of memory");
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = cover_.codec_id;
    stream->codecpar->width = cover_.width;
    stream->codecpar->height = cover_.height;
    stream->time_base = AVRational{1, 90000};
    // A cover stored in its source codec is copied as it is and keeps its tags without an encoder
    // name; a converted one names the codec it was converted to.
    const bool copied = cover_.codec_id == source->codecpar->codec_id;
    copy_stream_tags(source, stream, copied ? nullptr : avcodec_get_name(cover_.codec_id));
    stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
    cover_stream_ = stream;
    if (!copied) {
        log(static_cast<int>(LogLevel::info),
            std::string("The cover picture is stored as ") + avcodec_get_name(cover_.codec_id) +
                ": the container does not hold " + avcodec_get_name(source->codecpar->codec_id));
    }
    return true;
}

// Written right after the header, so the attached picture comes before any media packet.
bool TranscodeSession::write_cover() {
    if (!cover_stream_) {
        return true;
    }
    AVPacket* packet = cover_.packet.get();
    packet->stream_index = cover_stream_->index;
    packet->pts = packet->dts = 0;
    packet->duration = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int ret = av_interleaved_write_frame(output_.get(), packet);
    if (ret < 0) {
        return fail_writing("Cannot write the cover picture to " + output_options_.FileName, ret);
    }
    return true;
}

// Gives the duration the output check expects: the media actually read when the run was stopped,
// when the input's length was guessed from its bit rate, or when the two disagree; otherwise the
// declared length. A declared 120 s with 80 s read gives 80 s and a warning.
int64_t TranscodeSession::expected_duration_us() const {
    // What was read of the input, from the output's start to the end of its last frame.
    int64_t read_us = 0;
    for (const Lane* lane : {&video_, &audio_}) {
        if (lane->output_stream && lane->end_pts != AV_NOPTS_VALUE) {
            read_us = std::max(
                read_us, av_rescale_q(lane->end_pts, lane->input_stream->time_base, kMicroseconds));
        }
    }
    // The input's own length, unless guessed from its bit rate.
    const bool declared =
        total_duration_us_ > 0 && input_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    if (control_.stop_requested() || !declared) {
        return read_us;
    }
    if (read_us > 0 && !durations_agree(total_duration_us_, read_us)) {
        log(static_cast<int>(LogLevel::warning),
            "The input declares " + std::to_string(total_duration_us_ / 1000) + " ms but held " +
                std::to_string(read_us / 1000) + " ms of media");
        return read_us;
    }
    return total_duration_us_;
}

// Describes what the file must contain (which streams, the duration, one frame's length in
// microseconds, which is 40000 at 25 fps, and the format) and lets check_output_file inspect the
// temporary file before it is named.
bool TranscodeSession::check_written_output() {
    run_output_check_hook(pending_->temporary_path());
    OutputExpectation expected;
    expected.video = video_.output_stream != nullptr;
    expected.audio = audio_.output_stream != nullptr;
    expected.duration_us = expected_duration_us();
    if (video_.output_stream && video_.encoder) {
        expected.frame_us = av_rescale_q(1, video_.encoder_time_base, kMicroseconds);
    }
    expected.format = plan_.format->name;
    const std::string problem = check_output_file(pending_->temporary_path(), expected);
    if (!problem.empty()) {
        // The temporary file goes; a file of the final name stays as it was.
        return fail("The conversion to " + output_options_.FileName +
                    " made a bad file, which was not kept: " + problem);
    }
    return true;
}

// Rate-limited to one picture per kPreviewIntervalMs and made only while preview_wanted() is true;
// the scaler is cached across calls, and the buffer is reused while the size stays the same.
void TranscodeSession::send_preview(const AVFrame* frame) {
    if (!hooks_.on_preview_frame || !hooks_.preview_wanted) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The clock is tested before preview_wanted(), so that hook is called five times a second at
    // most.
    if (now - last_preview_ < std::chrono::milliseconds(kPreviewIntervalMs) ||
        !hooks_.preview_wanted()) {
        return;
    }
    last_preview_ = now;
    // Scaled once, straight to the size the live preview shows it at.
    const PreviewSize size =
        preview_size(frame->width, frame->height, frame->sample_aspect_ratio.num,
                     frame->sample_aspect_ratio.den);
    const int width = size.width;
    const int height = size.height;
    // A width of 0 or less means preview_size gave no usable size, and nothing is shown.
    if (width <= 0) {
        return;
    }
    preview_scaler_.reset(
        sws_getCachedContext(preview_scaler_.release(), frame->width, frame->height,
                             static_cast<AVPixelFormat>(frame->format), width, height,
                             AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!preview_scaler_) {
        return;
    }
    set_scaler_colours(preview_scaler_.get(), *frame);
    // The scaler writes whole blocks of pixels, past a line's end and past the last line: it
    // gets FFmpeg's own aligned, padded buffer, which goes out as it is, lines and all.
    if (!preview_picture_ || preview_picture_->width != width ||
        preview_picture_->height != height) {
        preview_picture_ = make_frame();
        if (!preview_picture_) {
            return;
        }
        preview_picture_->format = AV_PIX_FMT_RGB24;
        preview_picture_->width = width;
        preview_picture_->height = height;
        // The 64-byte alignment gives the scaler the padded lines and trailing room it writes
        // into.
        if (av_frame_get_buffer(preview_picture_.get(), 64) < 0) {
            preview_picture_.reset();
            return;
        }
    }
    if (sws_scale(preview_scaler_.get(), frame->data, frame->linesize, 0, frame->height,
                  preview_picture_->data, preview_picture_->linesize) <= 0) {
        return;
    }
    PreviewFrame picture;
    picture.width = width;
    picture.height = height;
    picture.stride = preview_picture_->linesize[0];
    picture.rgb = preview_picture_->data[0];
    hooks_.on_preview_frame(picture);
}

// Builds one progress record from the session's counters, at most once per progress_interval_ms
// unless forced; an interval below 1 ms counts as 1 ms.
void TranscodeSession::report_progress(bool force) {
    if (!hooks_.on_progress) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const auto interval = std::chrono::milliseconds(std::max(1, hooks_.progress_interval_ms));
    if (!force && now - last_progress_ < interval) {
        return;
    }
    last_progress_ = now;
    TProgressInfo info;
    info.TaskIndex = task_index_;
    info.FileIndex = 0;
    // Frames are counted on the video stream when the output has one, and on the audio stream
    // otherwise.
    const int64_t frames = video_.output_stream ? video_.frames_encoded : audio_.frames_encoded;
    info.FrameNumber = static_cast<int32_t>(std::min<int64_t>(frames, INT32_MAX));
    const double seconds = std::chrono::duration<double>(now - started_ - paused_for_).count();
    // Working time excludes pauses: 500 frames over 25 s with 5 s paused give 25 fps, rounded to
    // the nearest whole number.
    info.FPS = seconds > 0.0 ? static_cast<int32_t>(frames / seconds + 0.5) : 0;
    info.Quality = last_quality_;
    // While the file is being written its size is the write position; once finish_output has
    // closed the output, the size it measured is used instead.
    info.CurrentSize = output_ && output_->pb ? std::max<int64_t>(0, avio_tell(output_->pb)) : 0;
    if (!output_) {
        info.CurrentSize = file_bytes_;
    }
    info.CurrentDuration = converted_us_;
    if (total_duration_us_ > 0) {
        // 100% is for an output that was checked (the final report), and never more: the last
        // frame may end a little past the input's length.
        info.CurrentDuration =
            std::min(converted_us_, force ? total_duration_us_ : total_duration_us_ - 1);
    }
    info.TotalDuration = total_duration_us_;
    // kbit/s of the output so far, like the ffmpeg command line's status line.
    info.BitRate = converted_us_ > 0
                       ? static_cast<float>(info.CurrentSize * 8.0 * 1000.0 / converted_us_)
                       : 0.0f;
    hooks_.on_progress(info);
}

}  // namespace velmora::media
