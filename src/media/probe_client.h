// The window's side of the probe worker: one long-lived `velmora --probe-worker` process that
// describes files one at a time, started on first use and anew after it died.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "media/probe.h"
#include "media/task_runner.h"
#include "media/worker_protocol.h"

namespace velmora::media {

class ProbeClient {
  public:
    // command: this executable in its probe worker mode; budget_ms: the most one file may take.
    ProbeClient(WorkerCommand command, int budget_ms);
    // Ends the worker.
    ~ProbeClient();
    ProbeClient(const ProbeClient&) = delete;
    ProbeClient& operator=(const ProbeClient&) = delete;

    // Describes path in the worker; blocks the calling thread (never the user-interface one)
    // for at most the budget. A crash of the worker, a probe past the budget or *stop becoming
    // true ends this file's probe with a text (the worker is ended and the next probe starts a
    // new one). FFmpeg's log lines of the probe go to log. One probe at a time; any thread.
    ProbeResult probe(const std::string& path, const std::string& format_name,
                      const std::atomic<bool>* stop = nullptr,
                      const std::function<void(const LogLine&)>& log = {});

    void set_budget_ms(int budget_ms);

  private:
    bool start_worker(std::string& error);
    // Ends the worker; its wait status.
    int end_worker_now(int grace_ms);

    WorkerCommand command_;
    std::atomic<int> budget_ms_;
    std::mutex mutex_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::unique_ptr<RecordReader> reader_;
    std::unique_ptr<RecordWriter> writer_;
};

}  // namespace velmora::media
