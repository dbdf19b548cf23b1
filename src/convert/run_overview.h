// The run as a whole: how far all its tasks have come together and how long the rest will take,
// from the tasks' progress notifications and the time the run has been converting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::convert {

using Clock = std::chrono::steady_clock;

// How a task of the run ended.
enum class TaskOutcome { converted, failed, not_converted };

struct RunSummary {
    int percent = 0;  // 0 to 100, over every task of the run weighted by its length
    // The time the rest should take; none until enough has been converted to tell.
    std::optional<std::chrono::seconds> remaining;
    int tasks = 0;      // tasks of the run
    int converted = 0;  // tasks that ended with their output
    int failed = 0;     // tasks that failed, refused jobs included
    int ended = 0;      // tasks that ended in any way
};

class RunOverview {
  public:
    // A run starts: one entry per task with its input's length in microseconds (not positive when
    // unknown: such a task weighs as much as the average of the others), and the jobs that could
    // not become tasks, which count as failed.
    void start(const std::vector<int64_t>& task_durations_us, int refused_jobs,
               Clock::time_point now);
    void progress(int task, int64_t converted_us, int64_t total_us);
    void task_ended(int task, TaskOutcome outcome);
    // Time spent paused does not count towards the estimate.
    void pause(Clock::time_point now);
    void resume(Clock::time_point now);

    RunSummary summary(Clock::time_point now) const;

  private:
    struct Task {
        double weight = 1.0;
        double done = 0.0;  // 0 to 1
        bool ended = false;
    };
    std::vector<Task> tasks_;
    int refused_ = 0;
    int converted_ = 0;
    int failed_ = 0;
    Clock::duration converting_{};  // before the last resume
    std::optional<Clock::time_point> running_since_;
};

}  // namespace velmora::convert
