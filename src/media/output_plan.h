// Everything decided about an output before frames flow: container, encoders, sizes, rates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/codec_resolution.h"
#include "media/options.h"
#include "media/preset_file.h"
#include "media/rate_control.h"
#include "media/transcode.h"

namespace velmora::media {

// What the input offers, as far as planning its output needs it.
struct SourceInfo {
    bool has_video = false;
    int width = 0;
    int height = 0;
    AVRational frame_rate{0, 1};
    bool has_audio = false;
    int sample_rate = 0;
    int channels = 0;
    int64_t duration_us = 0;  // <= 0: not known
};

// With a target size: whether the source fits it. One too short is converted at high quality,
// one too long at the least bitrate that still gives a picture; neither lands in the size.
enum class SizeFit { fits, too_short, too_long };

struct VideoPlan {
    bool enabled = false;
    ResolvedEncoder encoder;
    int width = 0;  // 0: not known before the source is
    int height = 0;
    AVRational frame_rate{0, 1};      // 0: not known before the source is
    bool unofficial_rate = false;     // mpeg1video's non-standard rates need "unofficial"
    AVRational display_aspect{0, 1};  // 0: the source's aspect
    int64_t bitrate = 0;
    uint32_t codec_tag = 0;
    std::string user_filters;
    PresetEntries preset;  // encoder options of the preset file
    int gop_size = 0;
    int64_t max_rate = 0;
    int64_t min_rate = 0;
    int buffer_size = 0;
    bool scan_offset = false;
    VideoRate rate;  // what the bitrate field asked for
    SizeFit size_fit = SizeFit::fits;
};

struct AudioPlan {
    bool enabled = false;
    ResolvedEncoder encoder;
    int sample_rate = 0;  // 0: not known before the source is
    int channels = 0;
    int64_t bitrate = 0;
    double volume = -1.0;  // < 0: unchanged
};

struct OutputPlan {
    const AVOutputFormat* format = nullptr;
    VideoPlan video;
    AudioPlan audio;
    int packet_size = 0;
    int64_t mux_rate = 0;
    int64_t preload_us = -1;
    std::vector<std::string> notes;  // substitutions, for the diagnostic log
};

// Plans output for a source (null: not known yet, as when an output is attached). False with
// error_text when the output cannot be made.
bool plan_output(const TOutputOptions& output, const EngineEnvironment& env,
                 const SourceInfo* source, OutputPlan& plan, std::string& error_text);

// Whether the output can carry video whatever the source holds: false only when it surely
// cannot (video switched off, a container without video, no video encoder for it).
bool output_may_carry_video(const TOutputOptions& output, const EngineEnvironment& env);

// Parses "W*H" (any one separator character between the numbers).
bool parse_frame_size(const std::string& text, int& width, int& height);

// Parses a size class such as "1080p": the height of a landscape 16:9 picture of that class.
std::optional<int> parse_size_class(const std::string& text);

// The size a picture of width x height takes in a size class: fitted into the class's 16:9 box
// (turned upright for a portrait picture), its shape kept, never enlarged, even in both sides.
void fit_size_class(int size_class, int& width, int& height);

// The video bitrate that fills a whole file of target_bytes in duration_us, after the audio and
// a margin for the container; at least min_bitrate.
int64_t video_bitrate_for_size(int64_t target_bytes, int64_t duration_us, int64_t audio_bitrate);

}  // namespace velmora::media
