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
// Runs closer than this in bitrate (a ratio) tell the encoder's noise more than its answer.
constexpr double kCloseBitrates = 1.2;

bool close_in_bitrate(const SizedRun& a, const SizedRun& b) {
    const double ratio = static_cast<double>(std::max(a.video_bitrate, b.video_bitrate)) /
                         static_cast<double>(std::min(a.video_bitrate, b.video_bitrate));
    return ratio < kCloseBitrates;
}

// Where a straight line in logarithms through a run below the aim and one above meets it,
// kept off either end so that the bracket always narrows.
double between(const SizedRun& below, const SizedRun& above, double aim) {
    const double low_rate = std::log(static_cast<double>(below.video_bitrate));
    const double high_rate = std::log(static_cast<double>(above.video_bitrate));
    const double low_bytes = std::log(static_cast<double>(below.video_bytes));
    const double high_bytes = std::log(static_cast<double>(above.video_bytes));
    double share =
        high_bytes > low_bytes ? (std::log(aim) - low_bytes) / (high_bytes - low_bytes) : 0.5;
    share = std::clamp(share, kBracketMargin, 1.0 - kBracketMargin);
    return std::exp(low_rate + share * (high_rate - low_rate));
}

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
    std::vector<const SizedRun*> spent;
    for (const SizedRun& run : runs_) {
        if (run.video_bitrate > 0 && run.video_bytes > 0) {
            spent.push_back(&run);
        }
    }
    if (spent.empty()) {
        return runs_.empty() ? 0 : std::max(kLowestBitrate, runs_.back().video_bitrate);
    }
    const double aim = aimed_video_bytes();
    // The nearest runs below and above the aim: the highest bitrate that gave too little and
    // the lowest that gave too much.
    const SizedRun* below = nullptr;
    const SizedRun* above = nullptr;
    for (const SizedRun* run : spent) {
        if (static_cast<double>(run->video_bytes) < aim) {
            if (!below || run->video_bitrate > below->video_bitrate) {
                below = run;
            }
        } else if (!above || run->video_bitrate < above->video_bitrate) {
            above = run;
        }
    }
    const bool bracketed = below && above && below->video_bitrate < above->video_bitrate;
    if (bracketed && !close_in_bitrate(*below, *above)) {
        // Far apart, the line between them tells how the encoder answers there.
        return std::max<int64_t>(kLowestBitrate, std::llround(between(*below, *above, aim)));
    }
    // The run nearest the aim, and how steep the encoder's answer is as runs far enough apart
    // in bitrate say; runs close to each other differ mostly by the encoder's noise (SVT-AV1 on a
    // short source does not spend the same twice), so a slope read off them would be noise.
    const auto miss = [aim](const SizedRun* run) {
        return std::abs(std::log(static_cast<double>(run->video_bytes) / aim));
    };
    std::sort(spent.begin(), spent.end(),
              [&miss](const SizedRun* a, const SizedRun* b) { return miss(a) < miss(b); });
    const SizedRun& from = *spent.front();
    double answer = 1.0;
    for (const SizedRun* other : spent) {
        if (!close_in_bitrate(from, *other) && other->video_bytes != from.video_bytes) {
            answer = std::log(static_cast<double>(other->video_bytes) / from.video_bytes) /
                     std::log(static_cast<double>(other->video_bitrate) / from.video_bitrate);
            answer = std::clamp(answer, kFlattestAnswer, kSteepestAnswer);
            break;
        }
    }
    // The bytes `from` stands for: the average, in logarithms, of the runs close to it, each
    // moved to its bitrate along that answer.
    double log_bytes = 0.0;
    int close_runs = 0;
    for (const SizedRun* run : spent) {
        if (close_in_bitrate(from, *run)) {
            log_bytes +=
                std::log(static_cast<double>(run->video_bytes)) -
                answer * std::log(static_cast<double>(run->video_bitrate) / from.video_bitrate);
            ++close_runs;
        }
    }
    const double from_bytes = std::exp(log_bytes / close_runs);
    const double step = std::pow(aim / from_bytes, 1.0 / answer);
    double next = static_cast<double>(from.video_bitrate) *
                  std::clamp(step, 1.0 / kLargestStep, kLargestStep);
    if (bracketed) {
        // Close together, the two still hold the aim between them. A step that leaves them
        // says the encoder answers far more steeply there than its noise: the line between
        // them is nearer then.
        const double low = std::log(static_cast<double>(below->video_bitrate));
        const double high = std::log(static_cast<double>(above->video_bitrate));
        const double at = std::log(next);
        if (at <= low + kBracketMargin * (high - low) ||
            at >= high - kBracketMargin * (high - low)) {
            next = between(*below, *above, aim);
        }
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
