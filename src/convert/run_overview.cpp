/*
 * Tracks a run's overall progress and time estimate. start gives each task a weight (its input
 * length, or the average of the known lengths) and resets the counters. progress and task_ended
 * move each task's done share, and pause and resume add up the time spent converting. summary
 * weighs the shares into a percent and derives the remaining time from the converting time.
 * Refused jobs count as ended and failed but carry no weight, so they never move the percent.
 */
#include "convert/run_overview.h"

#include <algorithm>
#include <cmath>

namespace velmora::convert {
namespace {

// Below this share of the work or time the speed says too little for an estimate.
constexpr double kFractionForEstimate = 0.01;
// An estimate needs at least 1% of the weighted work done and at least three seconds of converting
// time, pauses excluded.
constexpr auto kTimeForEstimate = std::chrono::seconds(3);

}  // namespace

void RunOverview::start(const std::vector<int64_t>& task_durations_us, int refused_jobs,
                        Clock::time_point now) {
    tasks_.assign(task_durations_us.size(), Task{});
    // Only positive durations make up the average; for example 60 s, unknown and 120 s give the
    // unknown task a weight of 90 s.
    double known_sum = 0;
    int known = 0;
    for (const int64_t duration : task_durations_us) {
        if (duration > 0) {
            known_sum += static_cast<double>(duration);
            ++known;
        }
    }
    // With no known length at all every task weighs 1.0, so the percent becomes the share of tasks
    // done.
    const double average = known > 0 ? known_sum / known : 1.0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        const int64_t duration = task_durations_us[i];
        tasks_[i].weight = duration > 0 ? static_cast<double>(duration) : average;
    }
    refused_ = refused_jobs;
    converted_ = 0;
    failed_ = 0;
    converting_ = {};
    // The run counts as converting from its start; a pause must be called explicitly to stop the
    // clock.
    running_since_ = now;
}

void RunOverview::progress(int task, int64_t converted_us, int64_t total_us) {
    // A progress notification without a positive total is ignored, since no share can be computed
    // from it.
    if (task < 0 || task >= static_cast<int>(tasks_.size()) || total_us <= 0) {
        return;
    }
    Task& t = tasks_[static_cast<size_t>(task)];
    // A task that has ended keeps its full share even when a late progress notification arrives;
    // for example 30 of 120 s gives 0.25, and anything beyond the total clamps to 1.
    if (!t.ended) {
        t.done =
            std::clamp(static_cast<double>(converted_us) / static_cast<double>(total_us), 0.0, 1.0);
    }
}

void RunOverview::task_ended(int task, TaskOutcome outcome) {
    if (task < 0 || task >= static_cast<int>(tasks_.size())) {
        return;
    }
    Task& t = tasks_[static_cast<size_t>(task)];
    // Ending the same task twice counts it once.
    if (t.ended) {
        return;
    }
    t.ended = true;
    // Whatever way it ended, no more of the run's time goes to it.
    t.done = 1.0;
    // A not_converted outcome counts as ended but as neither converted nor failed.
    if (outcome == TaskOutcome::converted) {
        ++converted_;
    } else if (outcome == TaskOutcome::failed) {
        ++failed_;
    }
}

void RunOverview::pause(Clock::time_point now) {
    // Pausing twice adds nothing more, and resuming while running keeps the earlier start.
    if (running_since_) {
        converting_ += now - *running_since_;
        running_since_.reset();
    }
}

void RunOverview::resume(Clock::time_point now) {
    if (!running_since_) {
        running_since_ = now;
    }
}

RunSummary RunOverview::summary(Clock::time_point now) const {
    RunSummary summary;
    double total = 0;
    double done = 0;
    for (const Task& t : tasks_) {
        total += t.weight;
        done += t.weight * t.done;
        summary.ended += t.ended ? 1 : 0;
    }
    summary.tasks = static_cast<int>(tasks_.size()) + refused_;
    summary.ended += refused_;
    summary.converted = converted_;
    summary.failed = failed_ + refused_;
    // A run with no tasks counts as complete: 100% with no time left.
    const double fraction = total > 0 ? done / total : 1.0;
    // Flooring keeps 99.9% at 99, so 100 shows only when every weighted share is complete.
    summary.percent = static_cast<int>(std::floor(fraction * 100.0));
    const Clock::duration elapsed =
        converting_ + (running_since_ ? now - *running_since_ : Clock::duration{});
    if (fraction >= kFractionForEstimate && fraction < 1.0 && elapsed >= kTimeForEstimate) {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        // Remaining time is elapsed × (1 − fraction) / fraction; for example 20 s at 0.25 gives 20
        // × 0.75 / 0.25 = 60 s.
        summary.remaining =
            std::chrono::seconds(std::llround(seconds * (1.0 - fraction) / fraction));
    } else if (fraction >= 1.0) {
        summary.remaining = std::chrono::seconds(0);
    }
    return summary;
}

}  // namespace velmora::convert
