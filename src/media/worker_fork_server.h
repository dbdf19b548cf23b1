// Starts worker processes without loading the program again. A process that starts many
// workers makes a copy of itself early, while it still has one thread (the fork server); each
// worker is then forked from that copy, with every library already loaded and relocated, and
// runs its mode's main function. The server keeps one worker forked ahead, so a request is
// answered at once instead of after the tens of milliseconds the dynamic loader needs for
// FFmpeg's and Qt's libraries.
//
// A worker started here is a child of the starting process (which becomes a child subreaper
// for the server's workers), so waiting for it, killing it and reading its exit status work as
// for a worker started with posix_spawn.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::media {

// A worker mode the fork server can start: its switch and its main function.
struct ForkedMode {
    std::string worker_switch;
    int (*main_function)() = nullptr;
};

// How many workers a process will start: a process that starts one (`--convert` with a single
// file) is served by that one worker, forked at once and waiting for its mode and socket, with
// no server process to start, keep and end.
enum class WorkerStarts { many, one };

class WorkerForkServer {
  public:
    // Makes the copy. Call it while this process has no other thread, before anything has
    // been written to the standard streams that is still buffered. Null and an error text
    // when the copy cannot be made; callers then start workers with posix_spawn. With
    // WorkerStarts::one, the first launch is served and later ones fail (they start anew).
    static std::shared_ptr<WorkerForkServer> start(std::vector<ForkedMode> modes,
                                                   std::string& error,
                                                   WorkerStarts starts = WorkerStarts::many);
    ~WorkerForkServer();
    WorkerForkServer(const WorkerForkServer&) = delete;
    WorkerForkServer& operator=(const WorkerForkServer&) = delete;

    // True when the worker switch is one of the modes served.
    bool serves(const std::string& worker_switch) const;
    // Starts the mode named by worker_switch with socket_fd as its standard input and output;
    // its process id. False and an error text when the server cannot (it has ended, say).
    bool launch(const std::string& worker_switch, int socket_fd, pid_t& pid, std::string& error);

  private:
    WorkerForkServer(std::vector<ForkedMode> modes, WorkerStarts starts, int control_fd,
                     pid_t server_pid);

    std::vector<ForkedMode> modes_;
    WorkerStarts starts_;
    std::mutex mutex_;
    int control_fd_ = -1;    // the server's socket; with WorkerStarts::one, the worker's
    pid_t server_pid_ = -1;  // the server; with WorkerStarts::one, the worker not yet launched
};

}  // namespace velmora::media
