// The run as a whole: the share of the work done, weighted by the tasks' lengths, and the time
// left, which counts only the time spent converting.
#include <gtest/gtest.h>

#include "convert/run_overview.h"

namespace velmora::convert {
namespace {

using std::chrono::seconds;

TEST(RunOverview, ShareOfTheWorkAndTimeLeft) {
    const Clock::time_point t0{};
    RunOverview run;
    run.start({60'000'000, 30'000'000}, 0, t0);
    // Too early to tell.
    run.progress(0, 1'000'000, 60'000'000);
    EXPECT_FALSE(run.summary(t0 + seconds(1)).remaining.has_value());

    run.progress(0, 30'000'000, 60'000'000);
    RunSummary s = run.summary(t0 + seconds(10));
    EXPECT_EQ(s.percent, 33);  // 30 of 90 seconds
    ASSERT_TRUE(s.remaining.has_value());
    EXPECT_EQ(*s.remaining, seconds(20));

    // A long pause changes nothing of the estimate.
    run.pause(t0 + seconds(10));
    run.resume(t0 + seconds(500));
    EXPECT_EQ(*run.summary(t0 + seconds(500)).remaining, seconds(20));

    // A failed task takes no more of the run's time; the ended tasks are counted by outcome.
    run.task_ended(1, TaskOutcome::failed);
    s = run.summary(t0 + seconds(500));
    EXPECT_EQ(s.percent, 66);
    EXPECT_EQ(s.failed, 1);
    EXPECT_EQ(s.ended, 1);
    run.progress(1, 0, 30'000'000);  // a late notification of an ended task changes nothing
    EXPECT_EQ(run.summary(t0 + seconds(500)).percent, 66);
    run.task_ended(0, TaskOutcome::converted);
    run.task_ended(0, TaskOutcome::converted);  // told twice, counted once
    s = run.summary(t0 + seconds(520));
    EXPECT_EQ(s.percent, 100);
    EXPECT_EQ(*s.remaining, seconds(0));
    EXPECT_EQ(s.converted, 1);
    EXPECT_EQ(s.ended, 2);
}

TEST(RunOverview, UnknownLengthsAndRefusedJobs) {
    const Clock::time_point t0{};
    RunOverview run;
    // The task of unknown length weighs as the average of the known ones (20 s).
    run.start({10'000'000, 30'000'000, 0}, 2, t0);
    run.task_ended(0, TaskOutcome::converted);
    RunSummary s = run.summary(t0 + seconds(5));
    EXPECT_EQ(s.percent, 16);  // 10 of 60
    EXPECT_EQ(s.tasks, 5);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(s.ended, 3);
    // Out-of-range tasks and unknown totals are ignored.
    run.progress(7, 1, 2);
    run.progress(2, 5, 0);
    run.task_ended(-1, TaskOutcome::failed);
    EXPECT_EQ(run.summary(t0 + seconds(5)).percent, 16);

    RunOverview nothing;
    nothing.start({}, 1, t0);
    EXPECT_EQ(nothing.summary(t0).percent, 100);
}

}  // namespace
}  // namespace velmora::convert
