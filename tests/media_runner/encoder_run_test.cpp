// Run control of the encoder object: order of notifications, simultaneous tasks, pause,
// stop, in both worker modes. Tasks that must be converting when something happens are held
// by gate files the test opens (held_input); "nothing more came" is checked once a marker
// sent behind everything has come through the queue.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "run_harness.h"

namespace velmora::testing {
namespace {

using media::WorkerMode;
using Type = RunEvent::Type;

// Each test runs once for each worker mode; the instantiation below names them "process" and
// "thread".
class RunControl : public ::testing::TestWithParam<WorkerMode> {};

TEST_P(RunControl, ProgressThenTaskEndThenOneRunEndLast) {
    RunHarness h(GetParam());
    h.add(fake_input(600));
    h.add(fake_input(400));
    h.encoder.start(1);
    // drain() then waits for the marker sent behind everything, so the counts below include every
    // notification sent before it.
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    ASSERT_TRUE(h.drain());

    ASSERT_EQ(h.count(Type::run_end), 1);
    EXPECT_EQ(h.events.back().type, Type::run_end);
    EXPECT_TRUE(h.events.back().end.Finished);
    EXPECT_FALSE(h.events.back().end.Exception);
    for (int task = 0; task < 2; ++task) {
        SCOPED_TRACE(task);
        ASSERT_EQ(h.count(Type::task_end, task), 1);
        const int end = h.first(Type::task_end, task);
        EXPECT_TRUE(h.events[static_cast<size_t>(end)].end.Finished);
        EXPECT_GT(h.count(Type::progress, task), 2);
        // No progress of a task may come through after that task's end notification.
        for (size_t i = static_cast<size_t>(end); i < h.events.size(); ++i) {
            EXPECT_FALSE(h.events[i].type == Type::progress &&
                         h.events[i].progress.TaskIndex == task);
        }
    }
    // One at a time: the second task converts only after the first ended.
    EXPECT_LT(h.first(Type::task_end, 0), h.first(Type::progress, 1));
    const RunEvent& progress = h.events[static_cast<size_t>(h.first(Type::progress, 1))];
    // fake_input(400) yields a TotalDuration of 400000, as this assertion expects.
    EXPECT_EQ(progress.progress.TotalDuration, 400000);
    // A fake conversion writes "converted " followed by the input's name to outN.avi, N being the
    // task index.
    EXPECT_EQ(read_file(h.dir.path() / "out1.avi"), "converted " + fake_input(400));
}

// With two slots and three held tasks, the third may start only when one of the first two ends;
// opening the third gate before the second also shows that the third can end while the second is
// still converting.
TEST_P(RunControl, ThirdOfThreeStartsWhenTheFirstOfTwoEnds) {
    RunHarness h(GetParam());
    const std::string gates[] = {h.gate("a"), h.gate("b"), h.gate("c")};
    for (const std::string& gate : gates) {
        h.add(held_input(gate));
    }
    h.encoder.start(2);
    ASSERT_TRUE(h.pump_until(
        [&] { return h.count(Type::progress, 0) > 0 && h.count(Type::progress, 1) > 0; }));
    // Only gate a is opened, so task 0 is the one that ends and frees a slot.
    RunHarness::open(gates[0]);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress, 2) > 0; }));
    RunHarness::open(gates[2]);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::task_end, 2) > 0; }));
    RunHarness::open(gates[1]);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));

    EXPECT_LT(h.first(Type::progress, 1), h.first(Type::task_end, 0));  // two at once
    EXPECT_LT(h.first(Type::task_end, 0), h.first(Type::progress, 2));
    EXPECT_LT(h.first(Type::progress, 2), h.first(Type::task_end, 1));
    EXPECT_EQ(h.count(Type::task_end), 3);
}

// Both tasks are converting when the pause comes; opening their gates while paused must produce no
// events until resume.
TEST_P(RunControl, PauseHaltsEveryTaskAndResumeGoesOn) {
    RunHarness h(GetParam());
    const std::string gates[] = {h.gate("a"), h.gate("b")};
    h.add(held_input(gates[0]));
    h.add(held_input(gates[1]));
    h.encoder.start(2);
    ASSERT_TRUE(h.pump_until(
        [&] { return h.count(Type::progress, 0) > 0 && h.count(Type::progress, 1) > 0; }));
    h.encoder.pause();
    EXPECT_TRUE(h.encoder.paused());
    // Both halt where they poll for a pause; what was under way when pausing arrives comes
    // through, and then nothing, although both could now end.
    ASSERT_TRUE(h.pump_until([&] { return h.halted_by_pause(0) && h.halted_by_pause(1); }));
    ASSERT_TRUE(h.drain());
    const size_t before = h.events.size();
    RunHarness::open(gates[0]);
    RunHarness::open(gates[1]);
    // Draining before and after opening the gates leaves any report that was under way out of the
    // comparison.
    ASSERT_TRUE(h.drain());
    EXPECT_EQ(h.events.size(), before) << "a paused task reported progress";
    EXPECT_EQ(h.count(Type::task_end), 0);

    h.encoder.resume();
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Finished);
    EXPECT_TRUE(h.end_of(1)->Finished);
}

// With one slot, tasks 1 and 2 never start; a stop that leaves tasks unstarted gives the running
// task's end but no run end.
TEST_P(RunControl, StopWhileTheFirstOfThreeConvertsGivesNoRunEnd) {
    RunHarness h(GetParam());
    for (int i = 0; i < 3; ++i) {
        h.add(held_input(h.gate("never")));
    }
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress, 0) > 0; }));
    h.encoder.stop_and_wait();
    // stop_and_wait() returns before the task end has been handed to its handler; only pumping
    // delivers it.
    EXPECT_EQ(h.count(Type::task_end), 0) << "task ends wait until the stop returned";
    EXPECT_FALSE(h.encoder.running());

    ASSERT_TRUE(h.drain());
    ASSERT_EQ(h.count(Type::task_end), 1);
    EXPECT_FALSE(h.end_of(0)->Finished);
    EXPECT_FALSE(h.end_of(0)->Exception);
    EXPECT_FALSE(h.run_ended());
    EXPECT_EQ(h.count(Type::progress, 1), 0);
}

// Here the only task is the one converting, so the stop does end the run, and the run end is the
// last event.
TEST_P(RunControl, StoppingAOneTaskRunEndsTheRun) {
    RunHarness h(GetParam());
    h.add(held_input(h.gate("never")));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    h.encoder.pause();
    h.encoder.stop_and_wait();  // a paused task stops as well
    ASSERT_TRUE(h.drain());
    ASSERT_EQ(h.count(Type::task_end), 1);
    ASSERT_EQ(h.count(Type::run_end), 1);
    EXPECT_EQ(h.events.back().type, Type::run_end);
}

// The stopped run left the held task unfinished; after removing it, the fake input becomes task 0,
// and start() must clear the pause left over from before the stop.
TEST_P(RunControl, StartAfterAStopConvertsEveryTaskAgain) {
    RunHarness h(GetParam());
    h.add(held_input(h.gate("never")));
    h.add(fake_input(200));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    h.encoder.pause();
    h.encoder.stop_and_wait();
    ASSERT_TRUE(h.drain());
    h.events.clear();
    // Once task 0 is removed, the old task 1 is numbered 0, which end_of(0) below relies on.
    h.encoder.remove_task(0);  // between runs the list can change
    EXPECT_EQ(h.encoder.task_count(), 1);
    h.encoder.start(1);
    EXPECT_FALSE(h.encoder.paused());
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Finished);
}

// Neither worker's first progress handler is run by pumping, so both wait for it; stop_and_wait()
// must run those handlers itself instead of waiting on workers that wait on it.
TEST_P(RunControl, StopDoesNotDeadlockWithAWorkerWaitingForItsProgressHandler) {
    RunHarness h(GetParam());
    h.add(held_input(h.gate("never")));
    h.add(held_input(h.gate("never")));
    h.encoder.start(2);
    // Do not pump: both workers block on their first progress notification.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits up to 20 s for both notifications to be queued, sleeping between checks rather than
    // pumping.
    while (h.queue.pending() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(h.queue.pending(), 2);
    h.encoder.stop_and_wait();
    // Two progress events are counted with no pump, so they could only have come from the stop.
    EXPECT_EQ(h.count(Type::progress), 2) << "the stop runs the waiting progress handlers";
    ASSERT_TRUE(h.drain());
    EXPECT_EQ(h.count(Type::task_end), 2);
    // Both tasks had started, so nothing is left unstarted and the run end comes, unlike the stop
    // with unstarted tasks above.
    EXPECT_EQ(h.count(Type::run_end), 1);
}

TEST_P(RunControl, StopFromInsideAProgressHandlerReturns) {
    RunHarness h(GetParam());
    h.add(held_input(h.gate("never")));
    h.add(held_input(h.gate("never")));
    bool stopped = false;
    // The stopped flag makes only the first progress call stop_and_wait(); later handlers run
    // while the encoder is already stopped.
    h.progress_hook = [&](const media::TProgressInfo&) {
        if (!stopped) {
            stopped = true;
            h.encoder.stop_and_wait();
        }
    };
    h.encoder.start(1);
    // Only task 0 had started, so the stop ends it alone and gives no run end.
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::task_end) == 1; }));
    EXPECT_FALSE(h.encoder.running());
    ASSERT_TRUE(h.drain());
    EXPECT_FALSE(h.run_ended());
}

TEST_P(RunControl, DetachedNotificationsNeverRunAndNeverBlock) {
    RunHarness h(GetParam());
    h.add(fake_input(300, "ok", 20));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    // After detaching, the count of events must not grow, and the task must still get to write its
    // output.
    h.encoder.detach_notifications();  // the window closes
    const size_t seen = h.events.size();
    // Its reports no longer wait for a handler: the task converts to its end.
    ASSERT_TRUE(h.pump_until([&] { return std::filesystem::exists(h.dir.file("out0.avi")); }));
    h.encoder.stop_and_wait();
    ASSERT_TRUE(h.drain());
    EXPECT_EQ(h.events.size(), seen);
    EXPECT_FALSE(h.encoder.running());
}

// Three tasks: one whose fake conversion fails, one that succeeds, and one whose output was
// refused when it was set.
TEST_P(RunControl, FailingTaskEndsWithItsTextAndTheRunGoesOn) {
    RunHarness h(GetParam());
    h.add(fake_input(300, "fail"));
    h.add(fake_input(300));
    media::TInputOptions in;
    media::TOutputOptions out;
    std::string error;
    const int refused = h.encoder.add_task(fake_input(300), in, error);
    // The refused task stays in the list; it fails only when its turn comes in the run, with the
    // text checked below.
    EXPECT_FALSE(h.encoder.set_output_file(refused, h.dir.file("x.bad"), out, error));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));

    EXPECT_TRUE(h.end_of(0)->Exception);
    EXPECT_FALSE(h.end_of(0)->Finished);
    EXPECT_EQ(h.end_of(0)->ExceptionMsg, "fake failure of " + fake_input(300, "fail"));
    EXPECT_TRUE(h.end_of(1)->Finished);
    EXPECT_TRUE(h.end_of(2)->Exception);
    EXPECT_EQ(h.end_of(2)->ExceptionMsg, "No container writes " + h.dir.file("x.bad"));
}

// start(3) on an empty list must give only the run end, within 2 s.
TEST_P(RunControl, AnEmptyListEndsTheRunAtOnce) {
    RunHarness h(GetParam());
    h.encoder.start(3);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }, 2000));
    EXPECT_EQ(h.events.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunControl,
                         ::testing::Values(WorkerMode::process, WorkerMode::thread),
                         [](const auto& param_info) {
                             // Names the instances by mode so a failing case shows which worker
                             // mode it ran in.
                             return param_info.param == WorkerMode::process ? "process" : "thread";
                         });

// Broken workers: only the process mode survives them.

TEST(WorkerProcess, CrashEndsOnlyItsTaskWithAClearTextAndLeavesNoPartialOutput) {
    // The default harness is used, and this section needs the process mode.
    RunHarness h;
    // A file named like a partial output but not written by this run must survive the crash
    // cleanup.
    write_file(h.dir.path() / ".out0.part-1-0-1.avi", "another program's");
    h.add(fake_input(300, "crash"));
    // Two slots, so task 0 crashes while task 1 is converting; task 1 must still finish.
    h.add(fake_input(800));
    h.encoder.start(2);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    ASSERT_NE(h.end_of(0), nullptr);
    EXPECT_TRUE(h.end_of(0)->Exception);
    EXPECT_NE(h.end_of(0)->ExceptionMsg.find("crashed its worker process (signal 6, Aborted)"),
              std::string::npos)
        << h.end_of(0)->ExceptionMsg;
    EXPECT_NE(h.end_of(0)->ExceptionMsg.find(fake_input(300, "crash")), std::string::npos);
    EXPECT_EQ(h.end_of(0)->Kind, media::FailureKind::worker_crashed);
    EXPECT_TRUE(h.end_of(1)->Finished);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Sorted, the leading dot puts the foreign file first; no output or partial file of the
    // crashed task remains.
    EXPECT_EQ(names, (std::vector<std::string>{".out0.part-1-0-1.avi", "out1.avi"}));
}

// The long second task runs alongside the hanging one and must end normally.
TEST(WorkerProcess, HangIsEndedAfterTheLimit) {
    RunHarness h;
    h.encoder.set_worker_limits(media::WorkerLimits{3000, 1000});
    h.add(fake_input(300, "hang"));
    h.add(fake_input(4000));
    h.encoder.start(2);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Exception);
    EXPECT_NE(h.end_of(0)->ExceptionMsg.find("stopped responding"), std::string::npos)
        << h.end_of(0)->ExceptionMsg;
    EXPECT_EQ(h.end_of(0)->Kind, media::FailureKind::worker_hung);
    EXPECT_TRUE(h.end_of(1)->Finished);
}

TEST(WorkerProcess, PausedWorkerIsNotTakenForAHang) {
    RunHarness h;
    h.encoder.set_worker_limits(media::WorkerLimits{2000, 1000});
    h.add(fake_input(600, "ok", 50));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    h.encoder.pause();
    // The pause lasts 3.5 s of pumping before resuming, and the task must still finish.
    h.pump_for(3500);
    h.encoder.resume();
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Finished) << h.end_of(0)->ExceptionMsg;
}

TEST(WorkerProcess, WorkerThatCannotRunIsNotTakenForAHang) {
    // A worker at idle priority on a busy machine may get no processor for long; a stopped
    // process stands in for it here.
    RunHarness h;
    h.encoder.set_worker_limits(media::WorkerLimits{1000, 1000});
    h.add(fake_input(1500, "ok", 50));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    // Reads the worker's process id from BitRate of the first event, which is the first progress
    // of task 0, and checks below that it is not this test process.
    const auto worker = static_cast<pid_t>(h.events.front().progress.BitRate);
    ASSERT_NE(worker, getpid());
    // SIGSTOP freezes the worker for 2.5 s of pumping, then SIGCONT lets it go on; the task must
    // finish without being treated as hung.
    ASSERT_EQ(kill(worker, SIGSTOP), 0);
    h.pump_for(2500);
    ASSERT_EQ(kill(worker, SIGCONT), 0);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Finished) << h.end_of(0)->ExceptionMsg;
}

// The "deaf" fake ignores the stop request, so the encoder must kill it and remove its unfinished
// output.
TEST(WorkerProcess, WorkerDeafToStopIsKilled) {
    RunHarness h;
    h.encoder.set_worker_limits(media::WorkerLimits{60000, 500});
    h.add(held_input(h.gate("never"), "deaf"));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 0; }));
    h.encoder.stop_and_wait();
    ASSERT_TRUE(h.drain());
    ASSERT_NE(h.end_of(0), nullptr);
    EXPECT_TRUE(h.end_of(0)->Exception);
    EXPECT_NE(h.end_of(0)->ExceptionMsg.find("did not answer the stop request"), std::string::npos);
    // The text says what became of the output: nothing of it is left.
    EXPECT_NE(h.end_of(0)->ExceptionMsg.find("its unfinished output removed"), std::string::npos)
        << h.end_of(0)->ExceptionMsg;
    // Checks that no file in the folder has out0 in its name, partial or finished.
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find("out0"), std::string::npos) << entry.path();
    }
}

TEST(WorkerProcess, MissingWorkerExecutableFailsTheTask) {
    TempDir dir;
    media::NotificationQueue queue;
    // Builds its own encoder with a worker path that does not exist, without the harness.
    media::Encoder encoder(queue, fake_backend(), media::WorkerCommand{dir.file("nothing"), {}});
    std::vector<media::TTerminateInfo> ends;
    encoder.on_terminate([&](const media::TTerminateInfo& info) { ends.push_back(info); });
    media::TInputOptions in;
    media::TOutputOptions out;
    std::string error;
    // set_output_file() takes the index add_task() returns, so the task exists when the run
    // starts.
    encoder.set_output_file(encoder.add_task(fake_input(100), in, error), dir.file("o.avi"), out,
                            error);
    encoder.start(1);
    // Pumps until two ends have come: the task's failure and then the run end with TaskIndex -1.
    while (ends.size() < 2) {
        queue.wait_for_notifications(50);
        queue.pump();
    }
    EXPECT_TRUE(ends[0].Exception);
    EXPECT_NE(ends[0].ExceptionMsg.find("Cannot start the conversion worker"), std::string::npos);
    EXPECT_EQ(ends[1].TaskIndex, -1);
}

// Each case pairs a priority with the nice value and scheduling policy the worker is expected to
// report.
struct PriorityCase {
    media::TThreadPriority priority;
    int nice;
    int policy;
};

class WorkerPriority : public ::testing::TestWithParam<std::tuple<WorkerMode, PriorityCase>> {};

// The first progress of task 0 carries the nice value in Quality and the policy in FPS; both modes
// are tested, so in thread mode too the priority must be applied where the conversion runs.
TEST_P(WorkerPriority, AppliedInTheWorker) {
    const auto [mode, expected] = GetParam();
    RunHarness h(mode);
    h.encoder.set_thread_priority(expected.priority);
    h.add(fake_input(200));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    const RunEvent& progress = h.events[static_cast<size_t>(h.first(Type::progress, 0))];
    EXPECT_EQ(static_cast<int>(progress.progress.Quality), expected.nice);
    EXPECT_EQ(progress.progress.FPS, expected.policy);
}

// Two modes times four priorities give eight instances; tpIdle and tpLowest both expect nice 19
// and differ only in policy.
INSTANTIATE_TEST_SUITE_P(
    Priorities, WorkerPriority,
    ::testing::Combine(
        ::testing::Values(WorkerMode::process, WorkerMode::thread),
        ::testing::Values(PriorityCase{media::TThreadPriority::tpIdle, 19, SCHED_IDLE},
                          PriorityCase{media::TThreadPriority::tpLowest, 19, SCHED_OTHER},
                          PriorityCase{media::TThreadPriority::tpLower, 10, SCHED_OTHER},
                          PriorityCase{media::TThreadPriority::tpNormal, 0, SCHED_OTHER})));

}  // namespace
}  // namespace velmora::testing
