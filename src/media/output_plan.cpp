/*
 * Turns a TOutputOptions, with a SourceInfo when one is known, into an OutputPlan: the container,
 * the video and audio encoders with their settings, and notes for the log on every adjustment
 * made. plan_output picks the container with choose_format, then runs plan_video and plan_audio.
 * Outputs without a disc target then go through plan_video_rate, while target outputs get notes on
 * the user choices the target overrules. A disc target from target_settings takes precedence over
 * the user's codecs, sizes, rates and bitrates throughout. Each step stops with false and
 * error_text when nothing can be done, and puts recoverable changes into plan.notes;
 * output_may_carry_video runs the same steps from the options alone.
 */
#include "media/output_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "media/amrnb_encoder.h"
#include "media/targets.h"

extern "C" {
#include <libavutil/parseutils.h>
}

namespace velmora::media {
namespace {

// Example: 25/1 gives "25", 30000/1001 gives "30000/1001".
std::string rate_text(AVRational q) {
    return q.den == 1 ? std::to_string(q.num) : std::to_string(q.num) + "/" + std::to_string(q.den);
}

const AVOutputFormat* choose_format(const TOutputOptions& output,
                                    const std::optional<TargetSettings>& target,
                                    std::string& error_text) {
    // Order of choice: the target's format, then FileFormat, then the extension of FileName, then
    // FileExt.
    if (target) {
        return av_guess_format(target->format_name.c_str(), nullptr, nullptr);
    }
    if (!output.FileFormat.empty()) {
        const AVOutputFormat* format = av_guess_format(output.FileFormat.c_str(), nullptr, nullptr);
        if (!format) {
            error_text = "Unknown output format \"" + output.FileFormat + "\"";
        }
        return format;
    }
    if (!output.FileName.empty()) {
        if (const AVOutputFormat* format =
                av_guess_format(nullptr, output.FileName.c_str(), nullptr)) {
            return format;
        }
    }
    if (!output.FileExt.empty()) {
        // av_guess_format goes by the file name's extension, so a made-up name lets FileExt choose
        // alone; ".mkv" becomes "output.mkv".
        const std::string probe_name = "output" + output.FileExt;
        if (const AVOutputFormat* format = av_guess_format(nullptr, probe_name.c_str(), nullptr)) {
            return format;
        }
    }
    error_text = "Cannot tell the output format from the file name \"" + output.FileName + "\"";
    return nullptr;
}

// Containers that hold video only as a cover picture, or not at all.
bool takes_no_video(const AVOutputFormat* format) {
    // A default video codec of PNG marks containers whose only picture is a cover image.
    return format->video_codec == AV_CODEC_ID_NONE || format->video_codec == AV_CODEC_ID_PNG;
}

bool format_named(const AVOutputFormat* format, const char* name) {
    return std::string(format->name) == name;
}

// FFmpeg's RealMedia muxer writes no packet above 64 KiB, and a large frame of rv10/rv20 easily
// exceeds that. A video buffer of a little less keeps every frame within it; a peak rate of one
// full buffer per frame leaves the average bitrate free.
void limit_frame_bytes_for_realmedia(VideoPlan& video, std::vector<std::string>& notes) {
    // 60000 bytes per frame, below the 64 KiB packet limit.
    constexpr int kFrameBits = 60000 * 8;
    // Assumes 25 frames per second when the rate is not known yet.
    const AVRational rate = video.frame_rate.num > 0 ? video.frame_rate : AVRational{25, 1};
    video.buffer_size = kFrameBits;
    // av_rescale gives 480,000 × num / den bit/s: one full buffer per frame, e.g. 12 Mbit/s at 25
    // fps, unless the planned bitrate is higher.
    video.max_rate = std::max<int64_t>(video.bitrate, av_rescale(kFrameBits, rate.num, rate.den));
    notes.push_back("RealMedia holds video frames of at most 64 KiB; limiting each frame of \"" +
                    video.encoder.name + "\" to " + std::to_string(kFrameBits / 8000) + " kB");
}

// The bitrate that fills the target size. A source too short to fill it sensibly is converted
// at high quality instead (smaller than the target); one too long for it at the lowest bitrate
// that still gives a picture (larger than the target). Either is said in the log.
void plan_target_size(const SourceInfo& source, OutputPlan& plan) {
    VideoPlan& video = plan.video;
    // Audio without a stated bitrate is counted as 128 kbit/s when its share of the size is
    // reserved.
    const int64_t audio_bitrate =
        plan.audio.enabled ? (plan.audio.bitrate > 0 ? plan.audio.bitrate : 128000) : 0;
    const std::string size_text =
        std::to_string(video.rate.target_size_bytes / kBytesPerMiB) + " MB";
    video.bitrate =
        video_bitrate_for_size(video.rate.target_size_bytes, source.duration_us, audio_bitrate);
    const AVRational rate = video.frame_rate.num > 0 ? video.frame_rate : AVRational{25, 1};
    // Sizes below 160x90 count as 160x90, so an unknown size of 0 still gives a positive pixel
    // rate.
    const double pixels_per_second =
        double(std::max(video.width, 160)) * std::max(video.height, 90) * av_q2d(rate);
    // Past a third of a bit per pixel more bits buy nothing visible; no encoder here goes past
    // 100 Mbit/s.
    const int64_t most_useful = std::min<int64_t>(
        100'000'000, std::max<int64_t>(2'000'000, static_cast<int64_t>(pixels_per_second / 3)));
    // Same example: the least useful rate is 115,200 bit/s (1/200 bit per pixel), never below 50
    // kbit/s.
    const int64_t least_useful =
        std::max<int64_t>(50'000, static_cast<int64_t>(pixels_per_second / 200));
    if (video.bitrate > most_useful) {
        video.size_fit = SizeFit::too_short;
        plan.notes.push_back("The source is too short to fill " + size_text +
                             "; converting at high quality, which gives a smaller file");
        // The encoder's high-quality setting replaces the bitrate when it has a quality scale;
        // otherwise the bitrate is capped at most_useful.
        if (std::optional<PresetEntries> entries =
                quality_options(video.encoder.name, VideoQuality::high)) {
            video.rate.mode = RateMode::constant_quality;
            video.rate.quality = VideoQuality::high;
            video.bitrate = 0;
            // Appended after any preset file and speed entries, so these quality entries come
            // last.
            for (auto& entry : *entries) {
                video.preset.push_back(std::move(entry));
            }
        } else {
            video.bitrate = most_useful;
        }
    } else if (video.bitrate < least_useful) {
        video.size_fit = SizeFit::too_long;
        plan.notes.push_back("The source is too long for " + size_text + "; converting at " +
                             std::to_string(least_useful / 1000) +
                             " kbit/s, the least that still gives a picture, so the file will "
                             "be larger");
        video.bitrate = least_useful;
    }
}

// Constant quality and target sizes; a bitrate is already in the plan.
void plan_video_rate(const TOutputOptions& output, const SourceInfo* source, OutputPlan& plan) {
    VideoPlan& video = plan.video;
    // The mode comes from VideoBitrate; plan_video has already copied a plain bitrate into
    // video.bitrate.
    video.rate = video_rate_of(output.VideoBitrate);
    if (video.rate.mode == RateMode::constant_quality) {
        if (std::optional<PresetEntries> entries =
                quality_options(video.encoder.name, video.rate.quality)) {
            for (auto& entry : *entries) {
                video.preset.push_back(std::move(entry));
            }
        } else {
            plan.notes.push_back("The encoder \"" + video.encoder.name +
                                 "\" has no constant-quality scale; using its own bitrate");
            // With no quality scale, the encoder's default bitrate is used instead.
            video.rate.mode = RateMode::encoder_default;
        }
    }
    // Filling a size needs the source's duration; without a source the mode stays target_size and
    // the bitrate is not computed here.
    if (video.rate.mode == RateMode::target_size && source) {
        plan_target_size(*source, plan);
    }
}

bool plan_video(const TOutputOptions& output, const EngineEnvironment& env,
                const SourceInfo* source, const std::optional<TargetSettings>& target,
                OutputPlan& plan, std::string& error_text) {
    VideoPlan& video = plan.video;
    // Without a source, video is assumed to be possible.
    video.enabled = !output.DisableVideo && (!source || source->has_video);
    if (!video.enabled) {
        return true;
    }
    // Checked before any encoder is resolved, so a video codec asked for an audio-only container
    // gives a note rather than an error.
    if (takes_no_video(plan.format)) {
        video.enabled = false;
        plan.notes.push_back(std::string("The container \"") + plan.format->name +
                             "\" holds no video; the output gets audio only");
        return true;
    }
    const std::string requested = target ? target->video_codec : output.VideoCodec;
    video.encoder =
        resolve_encoder(requested, AVMEDIA_TYPE_VIDEO, plan.format, plan.notes, error_text);
    // resolve_encoder reports failure only through error_text; an encoder that does not exist,
    // with no error, means the output simply gets no video.
    if (!error_text.empty()) {
        return false;
    }
    if (!video.encoder.exists()) {
        video.enabled = false;
        return true;
    }
    const AVCodec* codec = video.encoder.codec;

    // Frame rate: the chosen one, else the source's, else 25; then the encoder's nearest.
    AVRational rate{0, 1};
    if (target) {
        rate = target->frame_rate;
    } else if (!output.FrameRate.empty()) {
        // av_parse_video_rate takes numbers, fractions such as "30000/1001" and FFmpeg's
        // abbreviations such as "ntsc"; zero or negative rates are refused.
        if (av_parse_video_rate(&rate, output.FrameRate.c_str()) < 0 || rate.num <= 0) {
            error_text = "Invalid frame rate \"" + output.FrameRate + "\"";
            return false;
        }
    } else if (source) {
        rate = source->frame_rate.num > 0 && source->frame_rate.den > 0 ? source->frame_rate
                                                                        : AVRational{25, 1};
    }
    if (rate.num > 0) {
        // Keep time bases within what MPEG-4 part 2 can signal (16-bit resolution).
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
        const AVRational nearest = nearest_frame_rate(codec, rate, video.unofficial_rate);
        if (av_cmp_q(nearest, rate) != 0) {
            plan.notes.push_back(std::string("The encoder \"") + video.encoder.name +
                                 "\" cannot take " + rate_text(rate) +
                                 " frames per second; using " + rate_text(nearest));
        }
        if (video.unofficial_rate) {
            plan.notes.push_back("The frame rate " + rate_text(nearest) +
                                 " is not standard for \"" + video.encoder.name +
                                 "\"; writing it as an unofficial rate");
        }
        video.frame_rate = nearest;
    }

    // Frame size: the chosen one must suit the encoder; the source's is adapted.
    const AVPixelFormat pixel_format = output_pixel_format(codec);
    int width = 0;
    int height = 0;
    SizeOrigin origin = SizeOrigin::user_chosen;
    if (target) {
        width = target->width;
        height = target->height;
    } else if (const std::optional<int> size_class = parse_size_class(output.FrameSize)) {
        if (source && output.VideoFilters.empty()) {
            width = source->width;
            height = source->height;
            fit_size_class(*size_class, width, height);
            origin = SizeOrigin::source;
            if (width != source->width || height != source->height) {
                plan.notes.push_back("Fitting the " + std::to_string(source->width) + "x" +
                                     std::to_string(source->height) + " picture into " +
                                     output.FrameSize + ": " + std::to_string(width) + "x" +
                                     std::to_string(height));
            }
        }
    } else if (!output.FrameSize.empty()) {
        // Any single character may separate width and height, so "1280x720" parses as well as
        // "1280*720".
        if (!parse_frame_size(output.FrameSize, width, height)) {
            error_text = "Invalid frame size \"" + output.FrameSize + "\" (expected W*H)";
            return false;
        }
    } else if (source && output.VideoFilters.empty()) {
        width = source->width;
        height = source->height;
        origin = SizeOrigin::source;
    }
    // Kept to tell afterwards whether fit_frame_size changed a size the user chose.
    const int chosen_width = width;
    const int chosen_height = height;
    // A width of 0 means no size was set, so there is nothing to fit.
    if (width > 0 && !fit_frame_size(video.encoder.id, pixel_format, origin, width, height,
                                     plan.notes, error_text)) {
        return false;
    }
    video.width = width;
    video.height = height;

    if (!output.FrameAspectRatio.empty()) {
        AVRational aspect{0, 1};
        // Accepts a ratio such as "16:9" or a decimal, turned into a fraction with parts up to
        // 10000.
        if (av_parse_ratio(&aspect, output.FrameAspectRatio.c_str(), 10000, 0, nullptr) < 0 ||
            aspect.num <= 0 || aspect.den <= 0) {
            error_text = "Invalid display aspect \"" + output.FrameAspectRatio + "\"";
            return false;
        }
        video.display_aspect = aspect;
    } else if (origin == SizeOrigin::user_chosen && chosen_width > 0 &&
               (width != chosen_width || height != chosen_height)) {
        // The picture is stored at another size, but shown in the shape the user chose.
        av_reduce(&video.display_aspect.num, &video.display_aspect.den, chosen_width, chosen_height,
                  1 << 16);
        plan.notes.push_back("Showing the " + std::to_string(width) + "x" + std::to_string(height) +
                             " picture in the chosen shape " + std::to_string(chosen_width) + "x" +
                             std::to_string(chosen_height) + " (display aspect " +
                             rate_text(video.display_aspect) + ")");
    }

    // Zero or negative bitrates leave 0, i.e. no bitrate set here.
    video.bitrate =
        target ? target->video_bitrate : (output.VideoBitrate > 0 ? output.VideoBitrate : 0);
    if (target) {
        video.gop_size = target->gop_size;
        video.max_rate = target->max_rate;
        video.min_rate = target->min_rate;
        video.buffer_size = target->buffer_size;
        video.scan_offset = target->scan_offset;
    } else if (format_named(plan.format, "rm")) {
        limit_frame_bytes_for_realmedia(video, plan.notes);
    }
    video.user_filters = output.VideoFilters;

    if (!output.VideoTag.empty()) {
        const std::string& t = output.VideoTag;
        if (t.size() != 4) {
            plan.notes.push_back("The video tag \"" + t + "\" is not four characters; ignored");
        } else {
            // MKTAG packs the four characters into the tag value.
            const uint32_t tag = MKTAG(t[0], t[1], t[2], t[3]);
            const AVCodecTag* const* tables = plan.format->codec_tag;
            // No tag tables means the container takes any tag. Otherwise the tag must map back to
            // this encoder's codec; an unknown tag or another codec's tag is refused with a note.
            if (tables && av_codec_get_id(tables, tag) != video.encoder.id) {
                plan.notes.push_back("The container \"" + std::string(plan.format->name) +
                                     "\" does not accept the video tag \"" + t + "\" for \"" +
                                     video.encoder.name + "\"; using its own tag");
            } else {
                video.codec_tag = tag;
            }
        }
    }

    if (!output.VideoPreset.empty()) {
        // The preset file is looked up in env.libav_dir; a file that cannot be read stops the plan
        // with read_preset_file's error.
        const std::string path = preset_file_path(env.libav_dir, output.VideoPreset);
        if (!read_preset_file(path, video.preset, error_text)) {
            return false;
        }
    }
    // Each encoder's speed entries come after the preset file's entries.
    for (auto& entry : speed_options(video.encoder.name)) {
        video.preset.push_back(std::move(entry));
    }
    return true;
}

// A disc target fixes its settings; each choice of the user it overrules is noted.
void note_target_overrides(const TOutputOptions& output, const TargetSettings& target,
                           const OutputPlan& plan, std::vector<std::string>& notes) {
    const std::string overrules =
        "The \"" + target.format_name + "\" target cannot take the chosen ";
    const auto differs = [](int64_t chosen, int64_t fixed) {
        // Both values must be set (> 0); a choice the user left open overrules nothing.
        return chosen > 0 && fixed > 0 && chosen != fixed;
    };
    if (plan.video.enabled) {
        if (!output.VideoCodec.empty() && output.VideoCodec != target.video_codec) {
            notes.push_back(overrules + "video encoder \"" + output.VideoCodec + "\"; using \"" +
                            target.video_codec + "\"");
        }
        int width = 0;
        int height = 0;
        // An empty FrameSize or a size class such as "720p" does not parse, so neither gives a
        // note.
        if (parse_frame_size(output.FrameSize, width, height) &&
            (width != target.width || height != target.height)) {
            notes.push_back(overrules + "frame size " + std::to_string(width) + "x" +
                            std::to_string(height) + "; using " + std::to_string(target.width) +
                            "x" + std::to_string(target.height));
        }
        AVRational rate{0, 1};
        if (!output.FrameRate.empty() &&
            av_parse_video_rate(&rate, output.FrameRate.c_str()) >= 0 && rate.num > 0 &&
            av_cmp_q(rate, target.frame_rate) != 0) {
            notes.push_back(overrules + "frame rate " + output.FrameRate + "; using " +
                            rate_text(target.frame_rate) + " frames per second");
        }
        if (differs(output.VideoBitrate, target.video_bitrate)) {
            notes.push_back(overrules + "video bitrate " + std::to_string(output.VideoBitrate) +
                            " bit/s; using " + std::to_string(target.video_bitrate) + " bit/s");
        }
    }
    if (plan.audio.enabled) {
        if (!output.AudioCodec.empty() && output.AudioCodec != target.audio_codec) {
            notes.push_back(overrules + "audio encoder \"" + output.AudioCodec + "\"; using \"" +
                            target.audio_codec + "\"");
        }
        if (differs(output.AudioSampleRate, target.audio_sample_rate)) {
            notes.push_back(overrules + "sample rate " + std::to_string(output.AudioSampleRate) +
                            " Hz; using " + std::to_string(target.audio_sample_rate) + " Hz");
        }
        if (differs(output.AudioChannels, target.audio_channels)) {
            notes.push_back(overrules + std::to_string(output.AudioChannels) + " channels; using " +
                            std::to_string(target.audio_channels));
        }
        if (differs(output.AudioBitrate, target.audio_bitrate)) {
            notes.push_back(overrules + "audio bitrate " + std::to_string(output.AudioBitrate) +
                            " bit/s; using " + std::to_string(target.audio_bitrate) + " bit/s");
        }
    }
}

bool plan_audio(const TOutputOptions& output, const SourceInfo* source,
                const std::optional<TargetSettings>& target, OutputPlan& plan,
                std::string& error_text) {
    AudioPlan& audio = plan.audio;
    // Without a source, audio is assumed to be possible.
    audio.enabled = !source || source->has_audio;
    if (!audio.enabled) {
        return true;
    }
    const std::string requested = target ? target->audio_codec : output.AudioCodec;
    audio.encoder =
        resolve_encoder(requested, AVMEDIA_TYPE_AUDIO, plan.format, plan.notes, error_text);
    if (!error_text.empty()) {
        return false;
    }
    if (!audio.encoder.exists()) {
        audio.enabled = false;
        return true;
    }
    // Rate and channels: the target's when it sets them, else the user's, else the source's; 0
    // means still unknown.
    int rate = target && target->audio_sample_rate > 0 ? target->audio_sample_rate
                                                       : output.AudioSampleRate;
    if (rate <= 0 && source) {
        rate = source->sample_rate;
    }
    int channels =
        target && target->audio_channels > 0 ? target->audio_channels : output.AudioChannels;
    if (channels <= 0 && source) {
        channels = source->channels;
    }
    // The encoder's lists first; what it does not list, it is asked about by opening it, which
    // needs both the rate and the channels (at attach time they may not be known yet).
    int chosen_rate = rate > 0 ? choose_sample_rate(audio.encoder, plan.format, rate) : 0;
    int chosen_channels = 0;
    if (channels > 0) {
        AVChannelLayout layout = choose_channel_layout(audio.encoder, channels);
        chosen_channels = layout.nb_channels;
        // Only the count is kept; the layout is freed at once.
        av_channel_layout_uninit(&layout);
    }
    const bool can_ask = chosen_rate > 0 && chosen_channels > 0;
    if (can_ask) {
        chosen_rate = fit_sample_rate(audio.encoder, plan.format, chosen_rate, chosen_channels);
        chosen_channels =
            fit_channel_count(audio.encoder, plan.format, chosen_rate, chosen_channels);
    }
    // Compared with the requested value, so a single note covers both the list and the probing
    // steps.
    if (rate > 0 && chosen_rate != rate) {
        plan.notes.push_back("The encoder \"" + audio.encoder.name + "\" cannot take " +
                             std::to_string(rate) + " Hz; using " + std::to_string(chosen_rate) +
                             " Hz");
    }
    if (channels > 0 && chosen_channels != channels) {
        plan.notes.push_back("The encoder \"" + audio.encoder.name + "\" cannot take " +
                             std::to_string(channels) + " channels; using " +
                             std::to_string(chosen_channels));
    }
    if (can_ask) {
        // The container may take fewer rates than the encoder; its choice wins and is noted.
        const int container_rate =
            fit_container_rate(audio.encoder, plan.format, chosen_rate, chosen_channels);
        if (container_rate != chosen_rate) {
            plan.notes.push_back("The container \"" + std::string(plan.format->name) +
                                 "\" cannot take \"" + audio.encoder.name + "\" at " +
                                 std::to_string(chosen_rate) + " Hz; using " +
                                 std::to_string(container_rate) + " Hz");
            chosen_rate = container_rate;
        }
    }
    audio.sample_rate = chosen_rate;
    audio.channels = chosen_channels;
    audio.bitrate = target && target->audio_bitrate > 0
                        ? target->audio_bitrate
                        : (output.AudioBitrate > 0 ? output.AudioBitrate : 0);
    // fit_audio_bitrate may change audio.bitrate and notes, or stop the plan with error_text.
    if (can_ask && !fit_audio_bitrate(audio.encoder, plan.format, chosen_rate, chosen_channels,
                                      audio.bitrate, plan.notes, error_text)) {
        return false;
    }
    if (audio.encoder.own_amrnb) {
        // The built-in AMR-NB encoder has fixed modes, so the bitrate becomes that of the mode
        // chosen for the wanted rate; 12200 bit/s is wanted when none is set.
        const int wanted = audio.bitrate > 0 ? static_cast<int>(audio.bitrate) : 12200;
        const int mode_rate = AmrNbEncoder::mode_bitrate(AmrNbEncoder::mode_for_bitrate(wanted));
        if (mode_rate != wanted) {
            plan.notes.push_back("AMR-NB has no mode of " + std::to_string(wanted) +
                                 " bit/s; using " + std::to_string(mode_rate) + " bit/s");
        }
        audio.bitrate = mode_rate;
    }
    // AudioVolume is on a scale of 256: 256 leaves the level as it is, 128 halves it, and a
    // negative value means unset.
    if (output.AudioVolume >= 0 && output.AudioVolume != 256) {
        audio.volume = output.AudioVolume / 256.0;
    }
    return true;
}

}  // namespace

bool output_may_carry_video(const TOutputOptions& output, const EngineEnvironment& env) {
    const std::optional<TargetSettings> target =
        target_settings(output.TargetType, output.NormType, AVRational{0, 1});
    OutputPlan plan;
    std::string error_text;
    plan.format = choose_format(output, target, error_text);
    if (!plan.format || !plan_video(output, env, nullptr, target, plan, error_text)) {
        return true;  // the conversion itself tells what is wrong
    }
    return plan.video.enabled;
}

// Example: "1280x720" gives 1280 and 720; "1280" alone, "0x720", "20000x100" or "1280x720p" give
// false.
bool parse_frame_size(const std::string& text, int& width, int& height) {
    size_t i = 0;
    auto read_number = [&](int& value) {
        const size_t start = i;
        long long number = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            number = number * 10 + (text[i] - '0');
            // Stops once the number passes 16384, which also keeps long digit strings from
            // overflowing.
            if (number > 16384) {
                return false;
            }
            ++i;
        }
        value = static_cast<int>(number);
        return i > start && number > 0;
    };
    if (!read_number(width) || i >= text.size()) {
        return false;
    }
    // Whatever character follows the width's digits is taken as the separator.
    ++i;  // the separator
    return read_number(height) && i == text.size();
}

std::optional<int> parse_size_class(const std::string& text) {
    // Three or four digits followed by 'p', from "144p" to "4320p".
    if (text.size() < 4 || text.size() > 5 || text.back() != 'p') {
        return std::nullopt;
    }
    int value = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value >= 144 && value <= 4320 ? std::optional<int>(value) : std::nullopt;
}

void fit_size_class(int size_class, int& width, int& height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // A 16:9 box on its long side: 720 gives (11520 + 8) / 9 = 1280, and 1080 gives 1920.
    const int64_t box_long = (int64_t{size_class} * 16 + 8) / 9;
    const int64_t box_short = size_class;
    const bool portrait = height > width;
    const int64_t long_side = portrait ? height : width;
    const int64_t short_side = portrait ? width : height;
    // The smaller of the two scales, as a fraction num/den, never above 1.
    int64_t num = 1;
    int64_t den = 1;
    // A picture wider than the box is limited by its long side, otherwise by its short side.
    // Example: 1920x800 into 720p: 1920 × 720 > 800 × 1280, so the scale is 1280/1920.
    if (long_side * box_short > short_side * box_long) {
        if (long_side > box_long) {
            num = box_long;
            den = long_side;
        }
    } else if (short_side > box_short) {
        num = box_short;
        den = short_side;
    }
    const auto scaled = [&](int64_t side) {
        // Rounds side × num / den to the nearest even number, at least 2. In the example, width
        // gives 1280 and height (1,024,000 + 1920) / 3840 × 2 = 534.
        const int64_t even = (side * num + den) / (2 * den) * 2;
        return static_cast<int>(std::max<int64_t>(2, even));
    };
    // num equals den only when no scaling is needed, so a picture already inside the box is never
    // enlarged.
    if (num != den) {
        width = scaled(width);
        height = scaled(height);
    }
}

int64_t video_bitrate_for_size(int64_t target_bytes, int64_t duration_us, int64_t audio_bitrate) {
    constexpr int64_t kLowestBitrate = 20000;
    // An unknown duration gives the lowest rate, 20 kbit/s.
    if (duration_us <= 0) {
        return kLowestBitrate;
    }
    // Aim 3 % under the size, which also covers the container's index, and keep 12 KiB for
    // its headers.
    const double seconds = static_cast<double>(duration_us) / 1e6;
    // Example: 100 MiB is 838,860,800 bits; 97 % less 98,304 bits of headers leaves 813,596,672.
    // Over 600 s with 128 kbit/s audio (76,800,000 bits), the video gets 736,796,672 / 600 ≈
    // 1,228,000 bit/s.
    const double file_bits = static_cast<double>(target_bytes) * 8.0 * 0.97 - 12288.0 * 8.0;
    const double video_bits = file_bits - static_cast<double>(audio_bitrate) * seconds;
    return std::max<int64_t>(kLowestBitrate, static_cast<int64_t>(video_bits / seconds));
}

bool plan_output(const TOutputOptions& output, const EngineEnvironment& env,
                 const SourceInfo* source, OutputPlan& plan, std::string& error_text) {
    // Starts from an empty plan and error text, so a reused OutputPlan never carries old notes or
    // settings.
    plan = OutputPlan{};
    error_text.clear();
    // The source's frame rate, when known, is passed to target_settings.
    const std::optional<TargetSettings> target = target_settings(
        output.TargetType, output.NormType, source ? source->frame_rate : AVRational{0, 1});
    plan.format = choose_format(output, target, error_text);
    if (!plan.format) {
        return false;
    }
    if (target) {
        plan.packet_size = target->packet_size;
        plan.mux_rate = target->mux_rate;
        plan.preload_us = target->preload_us;
    }
    if (!plan_video(output, env, source, target, plan, error_text) ||
        !plan_audio(output, source, target, plan, error_text)) {
        return false;
    }
    // A target fixes its own bitrates, so quality and size modes apply only to outputs without
    // one.
    if (!target && plan.video.enabled) {
        plan_video_rate(output, source, plan);
    }
    if (target) {
        note_target_overrides(output, *target, plan, plan.notes);
    }
    if (!plan.video.enabled && !plan.audio.enabled) {
        // The error differs depending on whether a source was known.
        error_text = source ? "The input has no stream the output \"" +
                                  std::string(plan.format->name) + "\" can carry"
                            : "The output \"" + std::string(plan.format->name) +
                                  "\" would carry neither audio nor video";
        return false;
    }
    return true;
}

}  // namespace velmora::media
