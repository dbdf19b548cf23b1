#include "media/size_search.h"

#include <algorithm>
#include <cmath>

namespace velmora::media {
namespace {

// The window is 93-100 % of the target; runs aim at its middle.
constexpr double kLowestShare = 0.93;
constexpr double kAimedShare = 0.965;
// How far one step from a single side may move the bitrate, and how steep the encoder's answer
// to a bitrate is taken to be then (video bytes grow with the bitrate to this power).
constexpr double kLargestStep = 2.0;
constexpr double kFlattestAnswer = 0.5;
constexpr double kSteepestAnswer = 3.0;
// Between two runs on either side of the aim, the next one keeps this share of the distance
// from either, so that the bracket always narrows.
constexpr double kBracketMargin = 0.1;
constexpr int64_t kLowestBitrate = 1000;
// An encoder given this much more bitrate that spends less than this much more is saturated.
constexpr double kSaturationRate = 1.5;
constexpr double kSaturationBytes = 1.05;

}  // namespace

SizeSearch::SizeSearch(int64_t target_bytes) : target_bytes_(target_bytes) {}

int64_t SizeSearch::lowest_bytes() const {
    return static_cast<int64_t>(std::ceil(static_cast<double>(target_bytes_) * kLowestShare));
}

SizeVerdict SizeSearch::verdict(int64_t file_bytes) const {
    if (file_bytes > highest_bytes()) {
        return SizeVerdict::above;
    }
    return file_bytes < lowest_bytes() ? SizeVerdict::below : SizeVerdict::within;
}

void SizeSearch::record(const SizedRun& run) {
    runs_.push_back(run);
}

double SizeSearch::aimed_video_bytes() const {
    const SizedRun& last = runs_.back();
    const double other_bytes = static_cast<double>(last.file_bytes - last.video_bytes);
    return std::max(1.0, static_cast<double>(target_bytes_) * kAimedShare - other_bytes);
}

int64_t SizeSearch::next_bitrate() const {
    if (runs_.empty()) {
        return 0;
    }
    const double aim = aimed_video_bytes();
    // The nearest runs below and above the aim: the highest bitrate that gave too little and
    // the lowest that gave too much.
    const SizedRun* below = nullptr;
    const SizedRun* above = nullptr;
    for (const SizedRun& run : runs_) {
        if (run.video_bitrate <= 0 || run.video_bytes <= 0) {
            continue;
        }
        if (static_cast<double>(run.video_bytes) < aim) {
            if (!below || run.video_bitrate > below->video_bitrate) {
                below = &run;
            }
        } else if (!above || run.video_bitrate < above->video_bitrate) {
            above = &run;
        }
    }
    double next = 0.0;
    if (below && above && below->video_bitrate < above->video_bitrate) {
        // Between the two, where a straight line through them in logarithms meets the aim.
        const double low_rate = std::log(static_cast<double>(below->video_bitrate));
        const double high_rate = std::log(static_cast<double>(above->video_bitrate));
        const double low_bytes = std::log(static_cast<double>(below->video_bytes));
        const double high_bytes = std::log(static_cast<double>(above->video_bytes));
        double share =
            high_bytes > low_bytes ? (std::log(aim) - low_bytes) / (high_bytes - low_bytes) : 0.5;
        share = std::clamp(share, kBracketMargin, 1.0 - kBracketMargin);
        next = std::exp(low_rate + share * (high_rate - low_rate));
    } else {
        // All on one side (or an encoder whose bytes fell as its bitrate rose): a step from the
        // run nearest the aim, as steep as the two nearest runs say.
        std::vector<const SizedRun*> nearest;
        for (const SizedRun& run : runs_) {
            if (run.video_bitrate > 0 && run.video_bytes > 0) {
                nearest.push_back(&run);
            }
        }
        if (nearest.empty()) {
            return std::max(kLowestBitrate, runs_.back().video_bitrate);
        }
        const auto miss = [aim](const SizedRun* run) {
            return std::abs(std::log(static_cast<double>(run->video_bytes) / aim));
        };
        std::sort(nearest.begin(), nearest.end(),
                  [&miss](const SizedRun* a, const SizedRun* b) { return miss(a) < miss(b); });
        const SizedRun& from = *nearest.front();
        double answer = 1.0;
        if (nearest.size() >= 2 && nearest[1]->video_bitrate != from.video_bitrate &&
            nearest[1]->video_bytes != from.video_bytes) {
            answer = std::log(static_cast<double>(nearest[1]->video_bytes) / from.video_bytes) /
                     std::log(static_cast<double>(nearest[1]->video_bitrate) / from.video_bitrate);
            answer = std::clamp(answer, kFlattestAnswer, kSteepestAnswer);
        }
        const double step = std::pow(aim / static_cast<double>(from.video_bytes), 1.0 / answer);
        next = static_cast<double>(from.video_bitrate) *
               std::clamp(step, 1.0 / kLargestStep, kLargestStep);
    }
    return std::max<int64_t>(kLowestBitrate, std::llround(next));
}

bool SizeSearch::encoder_saturated() const {
    for (const SizedRun& low : runs_) {
        for (const SizedRun& high : runs_) {
            if (verdict(low.file_bytes) == SizeVerdict::below &&
                verdict(high.file_bytes) == SizeVerdict::below &&
                static_cast<double>(high.video_bitrate) >= kSaturationRate * low.video_bitrate &&
                static_cast<double>(high.video_bytes) < kSaturationBytes * low.video_bytes) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace velmora::media
