// Waiting, in a test, for a conversion in another thread to be held by its control's pause.
#pragma once

#include <chrono>
#include <thread>

#include "media/transcode.h"

namespace velmora::testing {

// Waits until the conversion is halted by the control's pause; false after the limit.
inline bool wait_until_holding(const media::TranscodeControl& control,
                               std::chrono::seconds limit = std::chrono::minutes(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!control.holding()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace velmora::testing
