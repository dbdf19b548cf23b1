// How an output's video spends its bits: a bitrate, a constant quality, or a whole-file size.
//
// The video bitrate field of an output (TOutputOptions::VideoBitrate) carries all three, so that a
// choice travels through the job list and the workers as one integer: bit/s when positive, one of
// the quality codes below, or a target size code. -1 and -1000 keep meaning "not set".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/preset_file.h"

namespace velmora::media {

// The constant-quality levels the option lists offer ("高质量", "标准质量", "小体积").
enum class VideoQuality : int32_t { high = 1, standard = 2, small = 3 };

enum class RateMode : int32_t { encoder_default, bitrate, constant_quality, target_size };

struct VideoRate {
    RateMode mode = RateMode::encoder_default;
    int64_t bitrate = 0;  // bit/s, with RateMode::bitrate
    VideoQuality quality = VideoQuality::standard;
    int64_t target_size_bytes = 0;  // with RateMode::target_size: the whole file's size
};

constexpr int64_t kBytesPerMiB = 1048576;

// The field values of the quality levels (-2001, -2002, -2003) and of a target size in MiB
// (-(3000000 + MiB)); sizes from 1 to 999999 MiB.
int32_t quality_code(VideoQuality quality);
int32_t target_size_code(int32_t size_mib);

// What a video bitrate field asks for.
VideoRate video_rate_of(int32_t video_bitrate_field);

// The encoder's own constant-quality setting for a level (x264 and x265 crf, SVT-AV1 crf, VP9 crf
// with b:v 0), chosen so that one word gives comparable pictures across the encoders; nothing for
// an encoder without a quality scale of this kind.
std::optional<PresetEntries> quality_options(const std::string& encoder, VideoQuality quality);

// Speed settings for today's encoders that a desktop of two cores can live with (x265 "fast",
// SVT-AV1 preset 8, VP9 "good" with cpu-used 4 and row threading); nothing for the others.
PresetEntries speed_options(const std::string& encoder);

}  // namespace velmora::media
