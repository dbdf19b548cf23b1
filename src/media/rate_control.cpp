/*
 * Packs the three rate choices into one int32 field and unpacks them, and maps a quality level to
 * each listed encoder's own settings. Quality codes lie at -2000 minus the level and target sizes
 * at -3000000 minus the MiB, so neither range touches the other, positive bitrates, or -1 and
 * -1000, which fall through to the encoder default.
 */
#include "media/rate_control.h"

#include <array>

namespace velmora::media {
namespace {

constexpr int32_t kQualityCodeBase = -2000;
constexpr int32_t kTargetSizeCodeBase = -3000000;
constexpr int32_t kLargestTargetMiB = 999999;

// crf per level: high, standard, small. x265's scale sits about five above x264's for the same
// picture; SVT-AV1 and VP9 use 0-63 scales whose middle is near 35 and 31.
struct QualityScale {
    const char* encoder;
    std::array<int, 3> crf;
    bool zero_bitrate;  // VP9 takes crf as a cap unless the target bitrate is 0
};
constexpr std::array<QualityScale, 4> kQualityScales = {{
    {"libx264", {19, 23, 28}, false},
    {"libx265", {24, 28, 33}, false},
    {"libsvtav1", {28, 35, 42}, false},
    {"libvpx-vp9", {25, 32, 39}, true},
}};

}  // namespace

int32_t quality_code(VideoQuality quality) {
    return kQualityCodeBase - static_cast<int32_t>(quality);
}

int32_t target_size_code(int32_t size_mib) {
    return kTargetSizeCodeBase - size_mib;
}

VideoRate video_rate_of(int32_t field) {
    VideoRate rate;
    // Anything outside the three ranges, zero included, keeps the default mode encoder_default.
    if (field > 0) {
        rate.mode = RateMode::bitrate;
        rate.bitrate = field;
    } else if (field <= kTargetSizeCodeBase - 1 &&
               field >= kTargetSizeCodeBase - kLargestTargetMiB) {
        rate.mode = RateMode::target_size;
        rate.target_size_bytes = static_cast<int64_t>(kTargetSizeCodeBase - field) * kBytesPerMiB;
    } else if (field <= quality_code(VideoQuality::high) &&
               field >= quality_code(VideoQuality::small)) {
        rate.mode = RateMode::constant_quality;
        rate.quality = static_cast<VideoQuality>(kQualityCodeBase - field);
    }
    return rate;
}

std::optional<PresetEntries> quality_options(const std::string& encoder, VideoQuality quality) {
    for (const QualityScale& scale : kQualityScales) {
        if (encoder == scale.encoder) {
            // Levels 1 to 3 index the array from 0: standard (2) on libx265 picks crf 28.
            const int crf = scale.crf[static_cast<size_t>(quality) - 1];
            PresetEntries entries{{"crf", std::to_string(crf)}};
            if (scale.zero_bitrate) {
                entries.emplace_back("b", "0");
            }
            return entries;
        }
    }
    // An encoder name not in kQualityScales gets no quality settings.
    return std::nullopt;
}

PresetEntries speed_options(const std::string& encoder) {
    if (encoder == "libx265") {
        return {{"preset", "fast"}};
    }
    if (encoder == "libsvtav1") {
        return {{"preset", "8"}};
    }
    if (encoder == "libvpx-vp9") {
        return {{"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}};
    }
    // libx264 is not listed here and gets no speed settings.
    return {};
}

}  // namespace velmora::media
