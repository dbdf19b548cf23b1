// What the live preview gets from a converting task: at most a few small pictures a second.
#pragma once

#include <chrono>
#include <optional>

#include "media/transcode.h"
#include "media/worker_protocol.h"

namespace velmora::media {

class PreviewThrottle {
  public:
    // The live preview shows its pictures at most this large (the window opens at the
    // picture's size).
    static constexpr int kMaxWidth = 320;
    static constexpr int kMaxHeight = 240;
    static constexpr int kMinInterval_ms = 200;  // 5 pictures a second

    // A copy of the frame when one is due, else nothing; fitted into kMaxWidth x kMaxHeight
    // should it be larger (a conversion hands it over at preview_size() already).
    std::optional<PreviewPicture> take(const PreviewFrame& frame, int task_index);

  private:
    std::optional<std::chrono::steady_clock::time_point> last_;
};

struct PreviewSize {
    int width = 0;
    int height = 0;
};

// The size the live preview shows a picture of width x height at, whose pixels have the sample
// aspect sar_num:sar_den (0 or less: square): at its display aspect, fitted into kMaxWidth x
// kMaxHeight, never enlarged. 0 x 0 for an empty picture.
PreviewSize preview_size(int width, int height, int sar_num, int sar_den);

// Scales packed RGB24 to fit max_width x max_height keeping the shape (nearest pixel); a
// frame that fits already is copied as it is.
PreviewPicture scale_to_fit(const PreviewFrame& frame, int max_width, int max_height);

}  // namespace velmora::media
