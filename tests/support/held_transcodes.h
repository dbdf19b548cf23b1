// Conversions that hold until the test lets them end, for tests about what runs around a
// conversion (the windows' run controls) rather than the conversion itself. The encoder runs
// them in its thread mode.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/encoder_backend.h"

namespace velmora::testing {

// Each call is recorded as begun and reports one progress record (a tenth of a ten-second
// input, at 25 frames a second); then it holds, as the core does: blocked while paused, ended
// by a stop request (as stopped, writing nothing), until the test releases it. Released, it
// reports its last progress record, writes a small file at the output and ends as finished.
// Calls are released in the order they began. Must outlive the encoder that runs them.
class HeldTranscodes {
  public:
    static constexpr int64_t kInputLength_us = 10'000'000;

    media::TranscodeFunction transcode();

    // Lets the next count calls (those begun first, or the next ones to begin) finish.
    void release(size_t count = 1);

    // The inputs of the calls begun so far, in order.
    std::vector<std::string> begun() const;
    size_t begun_count() const;
    // How many calls ended because of a stop request, and how many finished.
    size_t stopped_count() const;
    size_t finished_count() const;

  private:
    media::TranscodeResult run(const media::TInputOptions& input,
                               const media::TOutputOptions& output,
                               media::TranscodeControl& control, const media::TranscodeHooks& hooks,
                               int task_index);

    mutable std::mutex mutex_;
    std::condition_variable released_changed_;
    std::vector<std::string> begun_;
    size_t released_ = 0;
    size_t stopped_ = 0;
    size_t finished_ = 0;
};

}  // namespace velmora::testing
