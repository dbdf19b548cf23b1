// Runs one task of the encoder object: in a worker process of its own (the default) or on the
// calling thread. run() blocks the calling (slot) thread until the task ended; pause, resume,
// stop and the preview switch come from the user-interface thread at any time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/encoder_backend.h"
#include "media/options.h"
#include "media/worker_protocol.h"

namespace velmora::media {

class WorkerForkServer;

// How to start a worker: the executable and its arguments (the worker switch first). With a
// fork server that serves the switch, the worker is forked from it instead of started anew.
struct WorkerCommand {
    std::string executable;
    std::vector<std::string> arguments;
    std::shared_ptr<WorkerForkServer> fork_server;
};

// This executable in its worker mode.
WorkerCommand default_worker_command();

// When a worker counts as broken.
struct WorkerLimits {
    int hang_timeout_ms = 60000;  // no progress for this long while not paused
    int stop_grace_ms = 5000;     // no end this long after a stop request
    int probe_budget_ms = 10000;  // the most reading one added file may take
};

// What a running task reports, on the slot thread.
struct TaskEvents {
    std::function<void(const TProgressInfo&)> progress;  // returns once handled
    std::function<void(const LogLine&)> log;
    std::function<void(PreviewPicture&&)> preview;
};

class TaskRunner {
  public:
    virtual ~TaskRunner() = default;
    // Converts the task; its end record (TaskIndex set, Finished / Exception as it ended).
    virtual TTerminateInfo run(const WorkerTask& task, const TaskEvents& events) = 0;
    virtual void set_paused(bool paused) = 0;
    virtual void request_stop() = 0;
    virtual void set_preview(bool on) = 0;
};

// A runner with a worker process of its own.
std::unique_ptr<TaskRunner> make_process_runner(WorkerCommand command, WorkerLimits limits);
// A runner converting on the calling thread.
std::unique_ptr<TaskRunner> make_thread_runner(TranscodeFunction transcode);

// Starts a worker process with one end of a new socket pair as its standard input and output;
// its process id and the other end (close-on-exec). False and an error text when it cannot.
bool spawn_worker(const WorkerCommand& command, pid_t& pid, int& socket_fd, std::string& error);
// Gives a worker up to timeout_ms to end by itself, then kills it; its wait status.
int end_worker(pid_t pid, int timeout_ms);
// How a worker process that ended without a result ended: "signal 6, Aborted" or
// "exit status 2".
std::string worker_end_text(int status);

// TTerminateInfo of a finished transcoding call.
TTerminateInfo terminate_info_of(const TranscodeResult& result, int task_index);

}  // namespace velmora::media
