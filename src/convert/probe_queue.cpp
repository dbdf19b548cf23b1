#include "convert/probe_queue.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "jobs/open_file_filter.h"

namespace velmora::convert {
namespace {

// How long one turn of the user-interface thread takes files before the window gets its own
// events again.
constexpr auto kTurn = std::chrono::milliseconds(50);

bool is_file(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

ProbeQueue::ProbeQueue(media::NotificationQueue& queue, FileProbe probe)
    : queue_(queue), source_(queue.open_source()), probe_(std::move(probe)) {}

ProbeQueue::~ProbeQueue() {
    queue_.detach(source_);
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool ProbeQueue::start(ProbeBatch batch, std::function<bool(ProbedFile&)> on_file,
                       std::function<void(bool completed)> on_end) {
    if (active_) {
        return false;
    }
    // A batch that ended early may still be finishing the probe it was told to stop.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_ = false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        generation = ++generation_;
        ready_.clear();
        probing_done_ = false;
        drain_posted_ = false;
    }
    active_ = true;
    on_file_ = std::move(on_file);
    on_end_ = std::move(on_end);
    thread_ = std::thread([this, batch = std::move(batch), generation]() mutable {
        probe_all(std::move(batch), generation);
    });
    return true;
}

void ProbeQueue::probe_all(ProbeBatch batch, uint64_t generation) {
    std::vector<std::string> files = std::move(batch.files);
    if (!batch.folder.empty()) {
        // Files are taken last first and become rows in that order: a folder's rows must follow
        // the natural order of its names, so its listing is taken from the last name back.
        files = jobs::GetFilenames(batch.folder, "*.*");
        std::reverse(files.begin(), files.end());
    }
    for (auto it = files.rbegin(); it != files.rend() && !stop_; ++it) {
        ProbedFile item;
        item.file = *it;
        item.missing = !is_file(item.file);
        if (!item.missing) {
            item.probe = probe_(item.file, stop_);
        }
        hand_over(std::move(item), generation);
    }
    std::lock_guard lock(mutex_);
    if (generation == generation_) {
        probing_done_ = true;
    }
    post_drain(generation);
}

void ProbeQueue::hand_over(ProbedFile&& item, uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) {
        return;
    }
    ready_.push_back(std::move(item));
    post_drain(generation);
}

// Called with mutex_ held.
void ProbeQueue::post_drain(uint64_t generation) {
    if (generation != generation_ || drain_posted_) {
        return;
    }
    drain_posted_ = true;
    queue_.post(source_, media::NotificationKind::file_probed,
                [this, generation] { drain(generation); });
}

void ProbeQueue::drain(uint64_t generation) {
    const auto turn_end = std::chrono::steady_clock::now() + kTurn;
    for (;;) {
        ProbedFile item;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_ || !active_) {
                return;
            }
            if (ready_.empty()) {
                drain_posted_ = false;
                if (!probing_done_) {
                    return;  // the next file posts again
                }
                break;
            }
            if (std::chrono::steady_clock::now() >= turn_end) {
                // The rest on the next turn, after the window's own events.
                drain_posted_ = false;
                post_drain(generation);
                return;
            }
            item = std::move(ready_.front());
            ready_.pop_front();
        }
        if (!on_file_(item)) {
            stop_ = true;
            finish(false);
            return;
        }
    }
    finish(true);
}

void ProbeQueue::finish(bool completed) {
    {
        std::lock_guard lock(mutex_);
        ++generation_;  // whatever the probing thread still hands over is dropped
        ready_.clear();
    }
    active_ = false;
    auto on_end = std::move(on_end_);
    on_file_ = nullptr;
    on_end_ = nullptr;
    if (on_end) {
        on_end(completed);
    }
}

}  // namespace velmora::convert
