/*
 * Implements the held fake conversion. transcode wraps run in a TranscodeFunction bound to this
 * object, and each call takes a turn number under the mutex. run reports a first progress record,
 * then loops: it waits while paused, checks for a stop, and waits on the condition variable until
 * release has raised released_ to its turn. begun_, released_ and the counters are shared between
 * encoder threads and the test, so every access takes the mutex.
 */
#include "support/held_transcodes.h"

#include <chrono>
#include <fstream>

namespace velmora::testing {
namespace {

// How often a held call looks at its stop request; a stop is not signalled to it otherwise.
constexpr std::chrono::milliseconds kStopPoll{10};

media::TProgressInfo progress_at(int64_t converted_us, int task_index) {
    media::TProgressInfo info;
    info.TaskIndex = task_index;
    // At 25 frames a second a frame lasts 40,000 µs. The first record, 1,000,000 µs, is frame 25
    // with CurrentSize 100,000.
    info.FrameNumber = static_cast<int32_t>(converted_us / 40'000);
    info.FPS = 25;
    info.CurrentDuration = converted_us;
    info.TotalDuration = HeldTranscodes::kInputLength_us;
    info.CurrentSize = converted_us / 10;
    return info;
}

}  // namespace

media::TranscodeFunction HeldTranscodes::transcode() {
    return [this](const media::TInputOptions& input, const media::TOutputOptions& output,
                  const media::EngineEnvironment&, media::TranscodeControl& control,
                  const media::TranscodeHooks& hooks,
                  int task_index) { return run(input, output, control, hooks, task_index); };
}

media::TranscodeResult HeldTranscodes::run(const media::TInputOptions& input,
                                           const media::TOutputOptions& output,
                                           media::TranscodeControl& control,
                                           const media::TranscodeHooks& hooks, int task_index) {
    size_t turn = 0;
    {
        std::lock_guard lock(mutex_);
        begun_.push_back(input.FileName);
        // Turns count from 1 in the order calls began, so release(1) frees the first call and
        // release(2) the first two.
        turn = begun_.size();
    }
    if (hooks.on_progress) {
        hooks.on_progress(progress_at(kInputLength_us / 10, task_index));
    }
    for (;;) {
        // Pausing blocks outside the lock, so a paused call never holds up release or the
        // counters.
        control.wait_while_paused();
        std::unique_lock lock(mutex_);
        if (control.stop_requested()) {
            ++stopped_;
            media::TranscodeResult result;
            result.stopped = true;
            return result;
        }
        if (released_ >= turn) {
            break;
        }
        // The timed wait wakes at least every 10 ms to check stop_requested, since a stop does not
        // notify this condition variable.
        released_changed_.wait_for(lock, kStopPoll);
    }
    if (hooks.on_progress) {
        hooks.on_progress(progress_at(kInputLength_us, task_index));
    }
    // An empty output name skips the file; the call still ends as finished.
    if (!output.FileName.empty()) {
        std::ofstream(output.FileName) << "held conversion of " << input.FileName << '\n';
    }
    std::lock_guard lock(mutex_);
    ++finished_;
    media::TranscodeResult result;
    result.finished = true;
    return result;
}

void HeldTranscodes::release(size_t count) {
    std::lock_guard lock(mutex_);
    released_ += count;
    released_changed_.notify_all();
}

std::vector<std::string> HeldTranscodes::begun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

size_t HeldTranscodes::begun_count() const {
    std::lock_guard lock(mutex_);
    return begun_.size();
}

size_t HeldTranscodes::stopped_count() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

size_t HeldTranscodes::finished_count() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

}  // namespace velmora::testing
