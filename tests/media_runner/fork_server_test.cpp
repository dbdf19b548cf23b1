// Workers forked from the fork server: tasks convert, report and end as with workers started
// anew, and a crash or a deaf worker is still this process's child to read and to kill.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake_transcode.h"
#include "media/encoder.h"
#include "media/notification_queue.h"
#include "media/worker.h"
#include "media/worker_fork_server.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

// Started once, by the first test, while this test program has one thread.
std::shared_ptr<media::WorkerForkServer> fork_server() {
    static std::shared_ptr<media::WorkerForkServer> server = [] {
        std::string error;
        auto started = media::WorkerForkServer::start(
            {{media::kWorkerSwitch, [] { return media::worker_main_with(fake_transcode); }}},
            error);
        EXPECT_NE(started, nullptr) << error;
        return started;
    }();
    return server;
}

struct ForkedRun {
    ForkedRun()
        // No such executable: a worker can only start by the fork server.
        : encoder(
              queue, fake_backend(),
              media::WorkerCommand{"/nonexistent/velmora", {media::kWorkerSwitch}, fork_server()}) {
        std::string error;
        encoder.load_libraries(dir.file("LibAV"), error);
        encoder.set_worker_limits({.hang_timeout_ms = 60000, .stop_grace_ms = 300});
        encoder.on_progress([this](const media::TProgressInfo& info) {
            worker_pids.insert(static_cast<pid_t>(info.BitRate));
            ++progress_records;
        });
        encoder.on_terminate([this](const media::TTerminateInfo& info) {
            if (info.TaskIndex < 0) {
                run_ended = true;
            } else {
                ends.push_back(info);
            }
        });
    }

    void add(const std::string& input) {
        media::TInputOptions in;
        media::TOutputOptions out;
        std::string error;
        const int task = encoder.add_task(input, in, error);
        ASSERT_GE(task, 0) << error;
        ASSERT_TRUE(encoder.set_output_file(task, dir.file("out" + std::to_string(task) + ".avi"),
                                            out, error))
            << error;
    }

    // Runs until the run ended; with StopAt::first_progress, stops it once a worker reported.
    enum class StopAt { never, first_progress };
    bool run(int simultaneous, StopAt stop_at = StopAt::never) {
        encoder.start(simultaneous);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool stopped = false;
        while (!run_ended && std::chrono::steady_clock::now() < deadline) {
            queue.wait_for_notifications(50);
            queue.pump();
            if (stop_at == StopAt::first_progress && progress_records > 0 && !stopped) {
                stopped = true;
                encoder.stop_and_wait();
            }
        }
        return run_ended;
    }

    TempDir dir;
    media::NotificationQueue queue;
    media::Encoder encoder;
    std::set<pid_t> worker_pids;
    int progress_records = 0;
    std::vector<media::TTerminateInfo> ends;
    bool run_ended = false;
};

TEST(ForkedWorkers, ConvertInProcessesOfTheirOwn) {
    ForkedRun run;
    run.add(fake_input(300));
    run.add(fake_input(300));
    ASSERT_TRUE(run.run(2));
    ASSERT_EQ(run.ends.size(), 2u);
    for (const media::TTerminateInfo& end : run.ends) {
        EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
    }
    EXPECT_GT(run.progress_records, 0);
    EXPECT_EQ(run.worker_pids.size(), 2u);
    EXPECT_EQ(run.worker_pids.count(getpid()), 0u);
}

TEST(ForkedWorkers, ACrashEndsOnlyItsTaskAndNamesTheSignal) {
    ForkedRun run;
    run.add(fake_input(300, "crash"));
    run.add(fake_input(300));
    ASSERT_TRUE(run.run(1));
    ASSERT_EQ(run.ends.size(), 2u);
    EXPECT_TRUE(run.ends[0].Exception);
    EXPECT_EQ(run.ends[0].Kind, media::FailureKind::worker_crashed);
    EXPECT_NE(run.ends[0].ExceptionMsg.find("signal 6"), std::string::npos)
        << run.ends[0].ExceptionMsg;
    EXPECT_TRUE(run.ends[1].Finished) << run.ends[1].ExceptionMsg;
}

TEST(ForkedWorkers, AWorkerDeafToStopIsKilled) {
    ForkedRun run;
    run.add(fake_input(600000, "deaf"));
    ASSERT_TRUE(run.run(1, ForkedRun::StopAt::first_progress));
    ASSERT_EQ(run.ends.size(), 1u);
    EXPECT_FALSE(run.ends[0].Finished);
}

// In a process of its own, which has one thread: a starter made there runs each launch's mode
// in a worker of that process (with WorkerStarts::one, the first launch only; later ones fail
// so the caller starts the worker anew), and when it ends, no process of it is left, running
// or unreaped (a worker forked ahead and never launched included). The process's exit status
// says which step failed.
int launch_then_end(media::WorkerStarts starts, int launches, int served) {
    std::string error;
    auto server = media::WorkerForkServer::start({{"--seven", [] { return 7; }}}, error, starts);
    if (!server) {
        return 10;
    }
    for (int n = 0; n < launches; ++n) {
        int sockets[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
            return 11;
        }
        pid_t pid = -1;
        const bool launched = server->launch("--seven", sockets[1], pid, error);
        close(sockets[0]);
        close(sockets[1]);
        if (launched != (n < served)) {
            return 12;
        }
        int status = 0;
        if (launched &&
            (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 7)) {
            return 13;
        }
    }
    server.reset();
    int status = 0;
    if (waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD) {
        return 14;
    }
    return 0;
}

TEST(ForkedWorkers, AStarterServesItsLaunchesAndLeavesNoProcessBehind) {
    struct Case {
        media::WorkerStarts starts;
        int launches;
        int served;
    };
    for (const Case& c :
         {Case{media::WorkerStarts::many, 2, 2}, Case{media::WorkerStarts::one, 2, 1},
          Case{media::WorkerStarts::one, 0, 0}}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _exit(launch_then_end(c.starts, c.launches, c.served));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "launches " << c.launches << ", served " << c.served;
    }
}

}  // namespace
}  // namespace velmora::testing
