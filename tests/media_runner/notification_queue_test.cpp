// The notification queue between worker threads and the user-interface thread.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "media/notification_queue.h"

namespace velmora::media {
namespace {

// Polls with a zero timeout, so it never blocks: it returns true only when the descriptor already
// has data waiting, meaning the queue has signalled it.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// Whether a thread of this process sleeps (blocked, waiting) rather than runs.
bool sleeping(pid_t thread_id) {
    // Reads the thread's stat line from procfs; a failed open leaves the text empty, and the
    // function then returns false.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread_id) + "/stat");
    std::string text;
    std::getline(stat, text);
    // Searches for the last ')' because the thread name in parentheses may itself contain ')'. The
    // state letter comes one space after that last ')', and 'S' means an interruptible sleep.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

TEST(NotificationQueue, WaitingPostReturnsOnlyAfterItsHandlerRanOnThePumpingThread) {
    NotificationQueue queue;
    const auto source = queue.open_source();
    const auto pumping_thread = std::this_thread::get_id();
    std::atomic<bool> returned{false};
    std::atomic<pid_t> worker_id{0};
    std::thread::id ran_on;
    std::thread worker([&] {
        worker_id = gettid();
        queue.post(
            source, NotificationKind::progress, [&] { ran_on = std::this_thread::get_id(); },
            PostMode::wait_for_handler);
        returned = true;
    });
    // Queued, the poster waits: its thread goes to sleep in the post instead of returning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Spins until the post is queued and the worker is asleep inside it, or until the worker has
    // already returned (which the checks below then report). The 20-second deadline keeps a broken
    // queue from hanging the test.
    while (!returned && (queue.pending() == 0 || !sleeping(worker_id)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(queue.pending(), 1);
    EXPECT_TRUE(readable(queue.wake_fd()));
    EXPECT_FALSE(returned.load());
    // The pump runs the one queued handler on this thread, and that lets the blocked post return.
    EXPECT_EQ(queue.pump(), 1);
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(ran_on, pumping_thread);
    // Once the pump has emptied the queue, the wake descriptor is no longer readable.
    EXPECT_FALSE(readable(queue.wake_fd()));
}

TEST(NotificationQueue, HandlersRunInPostingOrderAndPumpOnlyKeepsTheRestInOrder) {
    NotificationQueue queue;
    const auto a = queue.open_source();
    const auto b = queue.open_source();
    std::string trace;
    queue.post(a, NotificationKind::task_end, [&] { trace += "E1"; });
    queue.post(a, NotificationKind::progress, [&] { trace += "P1"; });
    queue.post(b, NotificationKind::progress, [&] { trace += "Q1"; });
    queue.post(a, NotificationKind::run_end, [&] { trace += "R"; });
    queue.post(a, NotificationKind::progress, [&] { trace += "P2"; });
    // Only source a's progress notifications run, P1 then P2, so the count is 2. E1, Q1 and R are
    // skipped but stay queued.
    EXPECT_EQ(queue.pump_only(a, NotificationKind::progress), 2);
    EXPECT_EQ(trace, "P1P2");
    queue.pump();
    // The full pump then runs the leftovers in their original posting order.
    EXPECT_EQ(trace, "P1P2E1Q1R");
}

TEST(NotificationQueue, DetachDropsPendingAndReleasesWaitersOfThatSourceOnly) {
    NotificationQueue queue;
    const auto a = queue.open_source();
    const auto b = queue.open_source();
    int ran = 0;
    std::thread worker([&] {
        queue.post(
            a, NotificationKind::progress, [&] { ++ran; }, PostMode::wait_for_handler);
    });
    queue.post(b, NotificationKind::log_line, [&] { ran += 10; });
    while (queue.pending() < 2) {
        std::this_thread::yield();
    }
    // Detaching a drops its queued handler and wakes its blocked poster, while b's queued log line
    // stays.
    queue.detach(a);
    worker.join();  // released without a pump
    // A post to a detached source is refused, even one that would wait for its handler.
    EXPECT_FALSE(queue.post(
        a, NotificationKind::progress, [&] { ++ran; }, PostMode::wait_for_handler));
    queue.pump();
    // Only b's handler added to the count (10). The handler a's worker posted never ran.
    EXPECT_EQ(ran, 10);
    EXPECT_TRUE(queue.detached(a));
    EXPECT_FALSE(queue.detached(b));
}

TEST(NotificationQueue, ReleasedSourceDoesNotBlockButItsHandlersStillRun) {
    NotificationQueue queue;
    const auto a = queue.open_source();
    int ran = 0;
    std::thread worker([&] {
        queue.post(
            a, NotificationKind::progress, [&] { ++ran; }, PostMode::wait_for_handler);
    });
    while (queue.pending() == 0) {
        std::this_thread::yield();
    }
    // Releasing the source lets its waiting poster return at once, before its handler has run (ran
    // is still 0 below), but the handler stays queued.
    queue.set_released(a, true);
    worker.join();
    EXPECT_EQ(ran, 0);
    queue.pump();
    EXPECT_EQ(ran, 1);
}

TEST(NotificationQueue, PumpRunsWhatWasQueuedOnEntryAndLeavesTheRestSignalled) {
    NotificationQueue queue;
    const auto a = queue.open_source();
    int ran = 0;
    // The handler posts a copy of itself each time it runs, so the queue is never empty after a
    // pump.
    std::function<void()> again = [&] {
        ++ran;
        queue.post(a, NotificationKind::log_line, again);  // a handler that keeps posting
    };
    queue.post(a, NotificationKind::log_line, again);
    // The pump handles only what was queued when it started: the handler's own new post waits for
    // the next pump.
    EXPECT_EQ(queue.pump(), 1);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(readable(queue.wake_fd()));
    EXPECT_EQ(queue.pump(), 1);
    // Detaching drops the copy that is still queued, so no handler that captures local references
    // outlives the test.
    queue.detach(a);
}

}  // namespace
}  // namespace velmora::media
