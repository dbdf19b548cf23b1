#include "media/player_session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "media/input_file.h"
#include "media/player_file_info.h"
#include "media/player_full_picture.h"

namespace velmora::media {
namespace {

using std::chrono::milliseconds;

constexpr AVRational kMicroseconds{1, 1000000};
// The reader rests once every stream holds this many packets, or all of them this many bytes.
constexpr size_t kEnoughPackets = 60;
constexpr size_t kMaxQueuedBytes = 16 * 1024 * 1024;
// How often idle threads look at their stop flag and the clock.
constexpr milliseconds kPoll{5};
// The reader with full queues (a second or more of media each) looks again this often.
constexpr milliseconds kFullQueuesPoll{20};
// The presenter sleeps until the next picture is due, but no longer than this, so that a
// seek, a redraw or a stop is seen soon.
constexpr int64_t kLongestWaitUs = 20000;
// While paused nothing is due, so the threads look less often; a seek or a stop wakes the reader.
constexpr milliseconds kPausedPoll{20};
// Position reports wait for the shown time to move by more than this.
constexpr int64_t kPositionStepUs = 10000;
// A timestamp this far outside the file's time, or this far from where the stream was going,
// is damage (or a discontinuity), not a time to wait for: the frame takes the expected time.
constexpr int64_t kOutsideFileUs = 5000000;
constexpr int64_t kLargestJumpUs = 60000000;
// The reader at the end of the file waits for a seek or a stop; they wake it.
constexpr milliseconds kAtEndPoll{250};
// Pictures of at most this many pixels decode cheaply enough with every detail.
constexpr int64_t kCheapPicturePixels = 640 * 360;
// Up to this many pixels a second (1080p at 30 pictures a second) one thread decodes in time
// with room to spare; it does the least work in all. Larger videos get a thread per core.
constexpr int64_t kOneThreadPixelsPerSecond = int64_t{1920} * 1088 * 30;

void sleep_for(milliseconds time) {
    std::this_thread::sleep_for(time);
}

// Time stamps of a damaged file may be any number: sums and differences of them saturate or
// count as far apart instead of overflowing.
bool further_apart_than(int64_t a, int64_t b, int64_t limit) {
    int64_t difference = 0;
    return __builtin_sub_overflow(a, b, &difference) || difference > limit || difference < -limit;
}
int64_t later_by(int64_t time_us, int64_t step_us) {
    int64_t sum = 0;
    return __builtin_add_overflow(time_us, step_us, &sum) ? INT64_MAX : sum;
}

}  // namespace

DecoderSettings video_decoder_settings(AVFormatContext* input, int stream_index, int display_width,
                                       int display_height) {
    DecoderSettings settings;
    AVStream* stream = input->streams[stream_index];
    const int width = stream->codecpar->width;
    const int height = stream->codecpar->height;
    const AVRational rate = av_guess_frame_rate(input, stream, nullptr);
    if (rate.num > 0 && rate.den > 0 &&
        av_rescale(int64_t{width} * height, rate.num, rate.den) <= kOneThreadPixelsPerSecond) {
        settings.threads = DecoderThreads::one;
    }
    const ShownSize shown = shown_size(width, height, picture_sample_aspect(input, stream, nullptr),
                                       turn_for_stream(*stream));
    const FitRect fit = fit_into(shown.width, shown.height, 1, 1, display_width, display_height);
    const bool large = int64_t{shown.width} * shown.height > kCheapPicturePixels;
    if (!large || fit.width <= 0 || fit.width * 2 > shown.width || fit.height * 2 > shown.height) {
        return settings;
    }
    settings.detail = PictureDetail::shrunk;
    const int max_lowres = decoder_max_lowres(*stream);
    while (settings.lowres < max_lowres && (shown.width >> (settings.lowres + 1)) >= fit.width &&
           (shown.height >> (settings.lowres + 1)) >= fit.height) {
        ++settings.lowres;
    }
    return settings;
}

InputContextPtr open_player_input(const std::string& path, std::string& error_text,
                                  const std::atomic<bool>* stop) {
    return open_input(path, "", error_text, stop);
}

std::unique_ptr<PlayerSession> PlayerSession::open(const std::string& path,
                                                   const InputOpener& opener,
                                                   std::shared_ptr<std::atomic<bool>> stop,
                                                   std::string& error_text) {
    std::unique_ptr<PlayerSession> session(new PlayerSession());
    session->path_ = path;
    session->opener_ = opener;
    session->input_stop_ = std::move(stop);
    session->format_ = opener(path, error_text, session->input_stop_.get());
    if (!session->format_) {
        if (error_text.empty()) {
            error_text = "Cannot open " + path;
        }
        return nullptr;
    }
    AVFormatContext* format = session->format_.get();
    // The streams the converter converts are the ones the preview shows and sounds.
    const int video = find_main_stream(format, AVMEDIA_TYPE_VIDEO);
    const int audio = find_main_stream(format, AVMEDIA_TYPE_AUDIO);
    std::string decoder_error;
    if (video >= 0) {
        // Full detail until start() knows the display.
        session->video_settings_ = video_decoder_settings(format, video, 0, 0);
        if (session->open_decoder(video, session->video_settings_, session->video_codec_,
                                  decoder_error)) {
            session->video_index_ = video;
        }
    }
    // Sound decodes quickly: one thread, and no frames held back between threads.
    const DecoderSettings audio_settings{PictureDetail::full, DecoderThreads::one, 0};
    if (audio >= 0 &&
        session->open_decoder(audio, audio_settings, session->audio_codec_, decoder_error)) {
        session->audio_index_ = audio;
    }
    if (session->video_index_ < 0 && session->audio_index_ < 0) {
        error_text = !decoder_error.empty() ? decoder_error + " (" + path + ")"
                                            : "No audio or video stream to play in " + path;
        return nullptr;
    }
    session->start_us_ = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    session->duration_us_ = format->duration != AV_NOPTS_VALUE ? format->duration : 0;
    if (session->video_index_ >= 0) {
        AVStream* stream = format->streams[session->video_index_];
        const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
        if (rate.num > 0 && rate.den > 0) {
            session->frame_duration_us_ = av_rescale(1000000, rate.den, rate.num);
        }
        // Shown as the ffmpeg command line converts it: upright, at its display aspect.
        session->video_turn_ = turn_for_stream(*stream);
        session->shown_size_ =
            shown_size(stream->codecpar->width, stream->codecpar->height,
                       picture_sample_aspect(format, stream, nullptr), session->video_turn_);
        session->turner_ = std::make_unique<FrameTurner>(session->video_turn_, stream->time_base);
    }
    session->info_text_ = describe_opened_file(*format, path);
    return session;
}

bool PlayerSession::open_decoder(int index, const DecoderSettings& settings,
                                 CodecContextPtr& context, std::string& error_text) {
    DecoderError error;
    context = open_stream_decoder(format_.get(), index, settings, error);
    if (!context) {
        error_text = error.text;
        return false;
    }
    return true;
}

void PlayerSession::fit_decoder_to_display(int display_width, int display_height) {
    const DecoderSettings settings =
        video_decoder_settings(format_.get(), video_index_, display_width, display_height);
    if (settings.detail == video_settings_.detail && settings.lowres == video_settings_.lowres &&
        settings.threads == video_settings_.threads) {
        return;
    }
    // Nothing was decoded yet; should the decoder not open so, it stays as it is.
    CodecContextPtr fitted;
    std::string error_text;
    if (open_decoder(video_index_, settings, fitted, error_text)) {
        video_codec_ = std::move(fitted);
        video_settings_ = settings;
    }
}

PlayerSession::~PlayerSession() {
    join();
}

int PlayerSession::frame_width() const {
    return has_video() ? shown_size_.width : -1;
}

int PlayerSession::frame_height() const {
    return has_video() ? shown_size_.height : -1;
}

void PlayerSession::start(SessionOutput output) {
    output_ = std::move(output);
    if (has_video()) {
        fit_decoder_to_display(output_.display_width, output_.display_height);
    }
    paused_ = output_.start == OpenStart::paused;
    clock_.set_paused(paused_);
    clock_.set_us(0);
    if (has_audio()) {
        audio_active_ = audio_.open(
            audio_codec_->sample_rate, audio_codec_->ch_layout.nb_channels,
            [this](uint8_t* stream, int len) { fill_audio(stream, len); }, audio_error_);
    }
    reader_ = std::thread([this] { read_loop(); });
    if (has_video()) {
        video_decoder_ = std::thread([this] { decode_loop(true); });
    }
    if (audio_active_) {
        audio_decoder_ = std::thread([this] { decode_loop(false); });
        audio_.set_paused(paused_);
    }
    presenter_ = std::thread([this] { present_loop(); });
}

bool PlayerSession::pause() {
    if (paused_) {
        return false;
    }
    paused_ = true;
    audio_.set_paused(true);
    clock_.set_paused(true);
    return true;
}

bool PlayerSession::resume() {
    if (!paused_) {
        return false;
    }
    paused_ = false;
    clock_.set_paused(false);
    audio_.set_paused(false);
    return true;
}

int64_t PlayerSession::seek(int64_t target_us, SeekFlags flags) {
    if (duration_us_ > 0) {
        target_us = std::min(target_us, duration_us_);
    }
    target_us = std::max<int64_t>(target_us, 0);
    std::lock_guard lock(control_mutex_);
    seek_pending_ = true;
    seek_request_us_ = target_us;
    seek_any_ = flags == SeekFlags::sfAny;
    control_changed_.notify_all();
    seeks_asked_ = ++seek_requests_;
    return seek_requests_;
}

bool PlayerSession::wait_seek_end(int64_t request, milliseconds timeout) {
    std::unique_lock lock(settle_mutex_);
    return settled_changed_.wait_for(lock, timeout, [&] {
        return abort_ || (handled_request_ >= request && settled_serial_ >= handled_serial_);
    });
}

bool PlayerSession::wait_first_picture(milliseconds timeout) {
    std::unique_lock lock(settle_mutex_);
    return settled_changed_.wait_for(lock, timeout, [&] { return abort_ || settled_serial_ >= 0; });
}

void PlayerSession::request_stop() {
    abort_ = true;
    if (input_stop_) {
        *input_stop_ = true;  // a blocking read returns at once
    }
    video_packets_.abort();
    audio_packets_.abort();
    video_frames_.abort();
    audio_chunks_.abort();
    {
        std::lock_guard lock(control_mutex_);
        control_changed_.notify_all();
    }
    std::lock_guard lock(settle_mutex_);
    settled_changed_.notify_all();
}

void PlayerSession::join() {
    request_stop();
    audio_.close();
    for (std::thread* thread : {&reader_, &video_decoder_, &audio_decoder_, &presenter_}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void PlayerSession::redraw() {
    redraw_requested_ = true;
}

RgbPicture PlayerSession::current_frame() const {
    FramePtr shown;
    int64_t source_ts = AV_NOPTS_VALUE;
    {
        std::lock_guard lock(shown_mutex_);
        if (!shown_frame_) {
            return {};
        }
        if (video_settings_.detail == PictureDetail::full) {
            return frame_to_rgb(*shown_frame_);
        }
        shown.reset(av_frame_clone(shown_frame_.get()));
        source_ts = shown_source_ts_;
    }
    // The shown picture lacks detail (and maybe size): the same picture once more, in full.
    std::string error_text;
    if (const FramePtr full =
            decode_full_picture(path_, opener_, video_index_, source_ts, error_text)) {
        const RgbPicture picture = frame_to_rgb(*full);
        if (picture.width > 0) {
            return picture;
        }
    }
    // Not found again: the shown picture, at least at its full shown size.
    if (!shown) {
        return {};
    }
    return video_settings_.lowres > 0 ? frame_to_rgb(*shown, shown_size_.width, shown_size_.height)
                                      : frame_to_rgb(*shown);
}

PlaybackFigures PlayerSession::figures() const {
    return {shown_frames_.load(), late_frames_.load(), dropped_frames_.load(),
            audio_underruns_.load()};
}

// ---- Reader ----

bool PlayerSession::packet_queues_full() const {
    if (video_packets_.weight() + audio_packets_.weight() > kMaxQueuedBytes) {
        return true;
    }
    const bool video_enough = !has_video() || video_packets_.count() >= kEnoughPackets;
    const bool audio_enough = !audio_active_ || audio_packets_.count() >= kEnoughPackets;
    return video_enough && audio_enough;
}

void PlayerSession::read_loop() {
    PacketPtr packet = make_packet();
    bool at_end = false;
    while (!abort_) {
        bool seek_now = false;
        int64_t target_us = 0;
        bool any_frame = false;
        int64_t request = 0;
        {
            std::unique_lock lock(control_mutex_);
            if (!seek_pending_ && (at_end || packet_queues_full())) {
                control_changed_.wait_for(lock,
                                          at_end            ? kAtEndPoll
                                          : clock_.paused() ? kPausedPoll
                                                            : kFullQueuesPoll,
                                          [&] { return abort_ || seek_pending_; });
                if (!seek_pending_) {
                    continue;
                }
            }
            if (seek_pending_) {
                seek_now = true;
                seek_pending_ = false;
                target_us = seek_request_us_;
                any_frame = seek_any_;
                request = seek_requests_;
            }
        }
        if (seek_now) {
            perform_seek(target_us, any_frame, request);
            at_end = false;
            continue;
        }
        if (!packet) {
            packet = make_packet();
            if (!packet) {
                sleep_for(kPoll);
                continue;
            }
        }
        const int ret = av_read_frame(format_.get(), packet.get());
        if (ret == AVERROR(EAGAIN)) {
            sleep_for(kPoll);
            continue;
        }
        const int serial = serial_;
        if (ret < 0) {
            // The end of the file, or damage that ends it early: let the decoders drain.
            if (has_video()) {
                video_packets_.push({nullptr, serial});
            }
            if (audio_active_) {
                audio_packets_.push({nullptr, serial});
            }
            at_end = true;
            continue;
        }
        if (packet->stream_index == video_index_) {
            video_packets_.push({std::move(packet), serial});
        } else if (packet->stream_index == audio_index_ && audio_active_) {
            audio_packets_.push({std::move(packet), serial});
        } else {
            av_packet_unref(packet.get());
        }
    }
}

void PlayerSession::perform_seek(int64_t target_us, bool any_frame, int64_t request) {
    const int64_t ts = target_us + start_us_;
    const int flags = any_frame ? AVSEEK_FLAG_ANY : 0;
    // A key frame at or before the target first; any near one when there is none before it.
    if (avformat_seek_file(format_.get(), -1, INT64_MIN, ts, ts, flags) < 0) {
        avformat_seek_file(format_.get(), -1, INT64_MIN, ts, INT64_MAX, flags);
    }
    const int serial = serial_ + 1;
    video_packets_.clear(serial);
    audio_packets_.clear(serial);
    video_frames_.clear(serial);
    audio_chunks_.clear(serial);
    seek_target_us_ = target_us;
    clock_.set_us(target_us);
    serial_ = serial;
    seeks_done_ = request;
    std::lock_guard lock(settle_mutex_);
    handled_request_ = request;
    handled_serial_ = serial;
}

// ---- Decoders ----

int64_t PlayerSession::frame_pts_us(const AVFrame& frame, AVRational time_base) const {
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
        return AV_NOPTS_VALUE;
    }
    const int64_t pts_us = av_rescale_q(frame.best_effort_timestamp, time_base, kMicroseconds);
    int64_t from_start_us = 0;
    if (pts_us == AV_NOPTS_VALUE || __builtin_sub_overflow(pts_us, start_us_, &from_start_us)) {
        return AV_NOPTS_VALUE;
    }
    return from_start_us;
}

int64_t PlayerSession::checked_pts_us(int64_t pts_us, int64_t expected_us) const {
    if (pts_us != AV_NOPTS_VALUE) {
        const bool outside_file = duration_us_ > 0 && (pts_us < -kOutsideFileUs ||
                                                       pts_us - kOutsideFileUs > duration_us_);
        const bool jumped = expected_us != AV_NOPTS_VALUE &&
                            further_apart_than(pts_us, expected_us, kLargestJumpUs);
        if (!outside_file && !jumped) {
            return pts_us;
        }
    }
    return expected_us != AV_NOPTS_VALUE ? expected_us : seek_target_us_.load();
}

void PlayerSession::decode_loop(bool video) {
    PlayerQueue<PacketItem>& packets = video ? video_packets_ : audio_packets_;
    AVCodecContext* codec = video ? video_codec_.get() : audio_codec_.get();
    FramePtr frame = make_frame();
    int decoder_serial = -1;
    while (!abort_ && frame) {
        std::optional<PacketItem> item = packets.pop(milliseconds(50));
        if (!item || item->serial != serial_) {
            continue;
        }
        if (item->serial != decoder_serial) {
            if (decoder_serial != -1) {
                avcodec_flush_buffers(codec);
            }
            decoder_serial = item->serial;
            (video ? next_video_pts_us_ : next_audio_pts_us_) = AV_NOPTS_VALUE;
        }
        const bool drain = !item->packet;
        // A damaged packet is skipped; the next key frame recovers the picture.
        avcodec_send_packet(codec, item->packet.get());
        while (!abort_ && avcodec_receive_frame(codec, frame.get()) >= 0) {
            if (video) {
                on_video_frame(std::move(frame), decoder_serial);
                frame = make_frame();
                if (!frame) {
                    break;
                }
            } else {
                on_audio_frame(*frame, decoder_serial);
                av_frame_unref(frame.get());
            }
        }
        if (drain) {
            if (video) {
                video_frames_.push({nullptr, decoder_serial, 0});
            } else {
                AudioChunk end;
                end.serial = decoder_serial;
                end.end = true;
                audio_chunks_.push(std::move(end));
            }
        }
    }
}

void PlayerSession::on_video_frame(FramePtr frame, int serial) {
    AVStream* stream = format_->streams[video_index_];
    const int64_t source_ts = frame->best_effort_timestamp;
    const int64_t pts_us =
        checked_pts_us(frame_pts_us(*frame, stream->time_base), next_video_pts_us_);
    next_video_pts_us_ = later_by(pts_us, frame_duration_us_);
    // The container's aspect over the coded one; then upright (a picture the filters cannot
    // take is shown as decoded).
    frame->sample_aspect_ratio = picture_sample_aspect(format_.get(), stream, frame.get());
    frame = turner_->turn(std::move(frame));
    video_frames_.push({std::move(frame), serial, pts_us, source_ts});
}

void PlayerSession::on_audio_frame(const AVFrame& frame, int serial) {
    const int out_rate = audio_.sample_rate();
    const int out_channels = audio_.channels();
    const int in_channels = frame.ch_layout.nb_channels;
    if (frame.nb_samples <= 0 || in_channels <= 0 || out_rate <= 0) {
        return;
    }
    if (!resampler_ || resampler_rate_ != frame.sample_rate || resampler_format_ != frame.format ||
        resampler_channels_ != in_channels) {
        AVChannelLayout in_layout{};
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&in_layout, in_channels);
        } else {
            av_channel_layout_copy(&in_layout, &frame.ch_layout);
        }
        AVChannelLayout out_layout{};
        av_channel_layout_default(&out_layout, out_channels);
        SwrContext* raw = nullptr;
        const int ret = swr_alloc_set_opts2(&raw, &out_layout, AV_SAMPLE_FMT_S16, out_rate,
                                            &in_layout, static_cast<AVSampleFormat>(frame.format),
                                            frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in_layout);
        av_channel_layout_uninit(&out_layout);
        resampler_.reset(raw);
        if (ret < 0 || swr_init(resampler_.get()) < 0) {
            resampler_.reset();
            return;
        }
        resampler_rate_ = frame.sample_rate;
        resampler_format_ = frame.format;
        resampler_channels_ = in_channels;
    }
    const int bytes_per_sample = out_channels * 2;
    const int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples) + 32;
    AudioChunk chunk;
    chunk.serial = serial;
    chunk.pcm.resize(static_cast<size_t>(capacity) * bytes_per_sample);
    uint8_t* out = chunk.pcm.data();
    const int samples =
        swr_convert(resampler_.get(), &out, capacity,
                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (samples <= 0) {
        return;
    }
    chunk.pcm.resize(static_cast<size_t>(samples) * bytes_per_sample);
    int64_t pts_us = checked_pts_us(frame_pts_us(frame, format_->streams[audio_index_]->time_base),
                                    next_audio_pts_us_);
    const int64_t chunk_us = int64_t{samples} * 1000000 / out_rate;
    next_audio_pts_us_ = later_by(pts_us, chunk_us);
    // After a seek the sound starts at the target, not at the key frame before it. A chunk
    // wholly before the target is dropped before its gap is counted in samples: the gap of a
    // wild time stamp is too large to count.
    const int64_t target_us = seek_target_us_;
    if (pts_us < target_us) {
        if (further_apart_than(target_us, pts_us, chunk_us)) {
            return;
        }
        const int64_t skip = (target_us - pts_us) * out_rate / 1000000;
        if (skip >= samples) {
            return;
        }
        chunk.pcm.erase(chunk.pcm.begin(), chunk.pcm.begin() + skip * bytes_per_sample);
        pts_us = target_us;
    }
    chunk.pts_us = pts_us;
    audio_chunks_.push(std::move(chunk));
}

// ---- Sound output (SDL's thread) ----

void PlayerSession::fill_audio(uint8_t* stream, int len) {
    if (len <= 0) {
        return;
    }
    const auto called_at = PlayerClock::Steady::now();
    const int serial = serial_;
    const int bytes_per_second = audio_.bytes_per_second();
    const int bytes_per_sample = audio_.channels() * 2;
    int written = 0;
    int64_t first_pts_us = AV_NOPTS_VALUE;
    while (written < len) {
        if (!playing_chunk_) {
            playing_chunk_ = audio_chunks_.try_pop();
            chunk_offset_ = 0;
            if (!playing_chunk_) {
                break;
            }
        }
        if (playing_chunk_->serial != serial) {
            playing_chunk_.reset();
            continue;
        }
        if (playing_chunk_->end) {
            audio_end_serial_ = serial;
            playing_chunk_.reset();
            continue;
        }
        if (first_pts_us == AV_NOPTS_VALUE) {
            first_pts_us = playing_chunk_->pts_us +
                           static_cast<int64_t>(chunk_offset_) * 1000000 / bytes_per_second;
        }
        const size_t left = playing_chunk_->pcm.size() - chunk_offset_;
        const size_t n = std::min(left, static_cast<size_t>(len - written));
        std::memcpy(stream + written, playing_chunk_->pcm.data() + chunk_offset_, n);
        written += static_cast<int>(n);
        chunk_offset_ += n;
        if (chunk_offset_ >= playing_chunk_->pcm.size()) {
            playing_chunk_.reset();
        }
    }
    // Whole samples only, then silence.
    written = std::clamp(written - written % bytes_per_sample, 0, len);
    std::memset(stream + written, 0, static_cast<size_t>(len) - static_cast<size_t>(written));
    if (output_.mute && output_.mute->load()) {
        std::memset(stream, 0, static_cast<size_t>(len));
    }
    if (first_pts_us != AV_NOPTS_VALUE && serial == serial_) {
        // What was written now is heard once the device's buffer ahead of it has played.
        clock_.set_at_us(first_pts_us,
                         called_at + std::chrono::microseconds(audio_.buffer_delay_us()));
    } else if (audio_end_serial_ != serial) {
        ++audio_underruns_;
    }
}

// ---- Presenter ----

void PlayerSession::settle(int serial) {
    std::lock_guard lock(settle_mutex_);
    settled_serial_ = std::max(settled_serial_, serial);
    settled_changed_.notify_all();
}

void PlayerSession::show(FrameItem item) {
    const VideoPicture picture =
        scaler_.scale(*item.frame, output_.display_width, output_.display_height);
    if (picture.lines && output_.sink) {
        output_.sink->present(picture);
    }
    ++shown_frames_;
    std::lock_guard lock(shown_mutex_);
    shown_frame_ = std::move(item.frame);
    shown_source_ts_ = item.source_ts;
}

bool PlayerSession::step_video(int serial, bool& first_pending, bool& video_done,
                               FrameItem& held_back) {
    struct Front {
        bool present = false;
        int serial = 0;
        bool end = false;
        int64_t pts_us = 0;
    };
    auto peek = [this] {
        return video_frames_.with_front([](FrameItem* item) {
            return item ? Front{true, item->serial, !item->frame, item->pts_us} : Front{};
        });
    };
    const Front front = peek();
    if (!front.present) {
        return false;
    }
    if (front.serial != serial) {
        video_frames_.try_pop();
        return true;
    }
    if (front.end) {
        video_frames_.try_pop();
        video_done = true;
        if (first_pending) {
            // Nothing at or after the target: show the last picture before it.
            if (held_back.frame) {
                show(std::move(held_back));
            }
            first_pending = false;
            settle(serial);
        }
        return true;
    }
    if (first_pending) {
        std::optional<FrameItem> item = video_frames_.try_pop();
        if (!item) {
            return false;
        }
        if (item->pts_us + frame_duration_us_ / 2 <= seek_target_us_) {
            held_back = std::move(*item);
            return true;
        }
        held_back = {};
        if (!audio_active_) {
            clock_.set_us(item->pts_us);
        }
        show(std::move(*item));
        first_pending = false;
        settle(serial);
        return true;
    }
    const int64_t now_us = clock_.now_us();
    const int64_t wait_us = front.pts_us - now_us;
    if (wait_us > 0) {
        if (clock_.paused()) {
            return false;  // nothing comes due until the playback resumes
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::min<int64_t>(wait_us, kLongestWaitUs)));
        return true;
    }
    std::optional<FrameItem> item = video_frames_.try_pop();
    if (!item) {
        return false;
    }
    if (-wait_us > frame_duration_us_) {
        // Late: skip it when the next picture is due already, otherwise show it late.
        const Front next = peek();
        if (next.present && !next.end && next.serial == serial && next.pts_us <= now_us) {
            ++dropped_frames_;
            return true;
        }
        ++late_frames_;
    }
    show(std::move(*item));
    return true;
}

bool PlayerSession::sound_done(int serial) const {
    if (audio_active_) {
        return audio_end_serial_ == serial;
    }
    // Sound that cannot be heard (no output device) ends on the clock when nothing else plays.
    return !has_audio() || has_video() || duration_us_ <= 0 || clock_.now_us() >= duration_us_;
}

void PlayerSession::present_loop() {
    int serial = -1;
    bool first_pending = false;
    bool video_done = false;
    bool ended = false;
    int64_t last_reported_us = INT64_MIN;
    FrameItem held_back;
    while (!abort_) {
        const int now_serial = serial_;
        if (now_serial != serial) {
            serial = now_serial;
            first_pending = has_video();
            video_done = !has_video();
            ended = false;
            held_back = {};
            last_reported_us = INT64_MIN;
            if (!has_video()) {
                settle(serial);
            }
        }
        if (redraw_requested_.exchange(false)) {
            FramePtr again;
            {
                std::lock_guard lock(shown_mutex_);
                if (shown_frame_) {
                    again.reset(av_frame_clone(shown_frame_.get()));
                }
            }
            if (again) {
                const VideoPicture picture =
                    scaler_.scale(*again, output_.display_width, output_.display_height);
                if (picture.lines && output_.sink) {
                    output_.sink->present(picture);
                }
            }
        }
        bool busy = false;
        if (!video_done) {
            busy = step_video(serial, first_pending, video_done, held_back);
        }
        // While a jump is on its way, the time and the end of what plays now are stale.
        const bool jump_coming = seeks_done_ < seeks_asked_;
        if (!first_pending && !ended && !jump_coming) {
            int64_t position_us = std::max<int64_t>(clock_.now_us(), 0);
            if (duration_us_ > 0) {
                position_us = std::min(position_us, duration_us_);
            }
            // Between seeks the shown time only moves forward: the sound's first samples
            // after a start may pull the clock back by the device's buffer, which the slider
            // should not show.
            if (last_reported_us == INT64_MIN || position_us - last_reported_us > kPositionStepUs) {
                last_reported_us = position_us;
                if (output_.events.position) {
                    output_.events.position(position_us, seeks_done_);
                }
            }
        }
        // The end is reached by playing: a paused playback that was moved to where nothing
        // is left (a one-picture file sent back to its start) ends when it plays on.
        if (!ended && !jump_coming && video_done && !first_pending && sound_done(serial) &&
            !clock_.paused()) {
            ended = true;
            if (output_.events.end) {
                output_.events.end(seeks_done_);
            }
        }
        if (!busy) {
            sleep_for(clock_.paused() ? kPausedPoll : kPoll);
        }
    }
}

}  // namespace velmora::media
