// Probing the files of an add command away from the user-interface thread: a thread of its own
// probes them one after the other, from the last to the first, and hands each result to the
// user-interface thread through the engine's notification queue, in that order. The window
// stays responsive meanwhile; what a file costs is bounded by its probe (Encoder::probe).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/notification_queue.h"
#include "media/probe.h"

namespace velmora::convert {

// Describes one file; stop becomes true when the answer is no longer wanted.
using FileProbe =
    std::function<media::ProbeResult(const std::string& file, const std::atomic<bool>& stop)>;

// What a batch probes: the files of a dialog, or the files of a folder (listed on the probing
// thread, so a slow folder does not hold the window either).
struct ProbeBatch {
    std::vector<std::string> files;  // in the dialog's order
    std::string folder;              // when not empty: its files instead
};

// One file of a batch as it reaches the user-interface thread.
struct ProbedFile {
    std::string file;
    bool missing = false;  // gone, or a folder, at its turn: not probed
    media::ProbeResult probe;
};

class ProbeQueue {
  public:
    ProbeQueue(media::NotificationQueue& queue, FileProbe probe);
    // No handler runs any more; a probe in progress is told to stop and awaited.
    ~ProbeQueue();
    ProbeQueue(const ProbeQueue&) = delete;
    ProbeQueue& operator=(const ProbeQueue&) = delete;

    // Starts a batch, unless one is running (false). on_file runs on the user-interface thread
    // for each file in turn (the last first); returning false ends the batch there. on_end runs
    // once afterwards, with true when every file was handed over.
    bool start(ProbeBatch batch, std::function<bool(ProbedFile&)> on_file,
               std::function<void(bool completed)> on_end);
    // A batch was started and its on_end has not run yet.
    bool busy() const { return active_; }

  private:
    void probe_all(ProbeBatch batch, uint64_t generation);
    void hand_over(ProbedFile&& item, uint64_t generation);
    void post_drain(uint64_t generation);
    void drain(uint64_t generation);
    void finish(bool completed);

    media::NotificationQueue& queue_;
    media::NotificationQueue::SourceId source_;
    FileProbe probe_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    // User-interface thread only.
    bool active_ = false;
    std::function<bool(ProbedFile&)> on_file_;
    std::function<void(bool)> on_end_;

    // Shared with the probing thread.
    std::mutex mutex_;
    uint64_t generation_ = 0;
    std::deque<ProbedFile> ready_;
    bool probing_done_ = false;
    bool drain_posted_ = false;
};

}  // namespace velmora::convert
