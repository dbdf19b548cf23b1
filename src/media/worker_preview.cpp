/*
 * Turns decoded frames into the small RGB pictures the live preview shows. preview_size picks the
 * display size from the frame size and pixel aspect, scale_to_fit shrinks packed RGB24 by picking
 * the nearest pixel, and PreviewThrottle::take lets at most one picture through every
 * kMinInterval_ms.
 */
#include "media/worker_preview.h"

#include <algorithm>
#include <cstring>

namespace velmora::media {

// A worked example: 320 x 100 with sample aspect 2:1 is shown 640 wide, so scale is min(1,
// 320/640, 240/100) = 0.5, giving 320 x 50. The clamps keep each side between 1 and the preview
// maximum.
PreviewSize preview_size(int width, int height, int sar_num, int sar_den) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    if (sar_num <= 0 || sar_den <= 0) {
        sar_num = sar_den = 1;
    }
    const double shown_width = static_cast<double>(width) * sar_num / sar_den;
    const double scale = std::min({1.0, PreviewThrottle::kMaxWidth / shown_width,
                                   static_cast<double>(PreviewThrottle::kMaxHeight) / height});
    return {std::clamp(static_cast<int>(shown_width * scale), 1, PreviewThrottle::kMaxWidth),
            std::clamp(static_cast<int>(height * scale), 1, PreviewThrottle::kMaxHeight)};
}

// On a bad frame (no pixels, a zero side, or a stride shorter than width*3 bytes) the picture
// comes back empty, and take treats that as no picture.
PreviewPicture scale_to_fit(const PreviewFrame& frame, int max_width, int max_height) {
    PreviewPicture picture;
    if (frame.width <= 0 || frame.height <= 0 || !frame.rgb || frame.stride < frame.width * 3) {
        return picture;
    }
    const double scale = std::min({1.0, static_cast<double>(max_width) / frame.width,
                                   static_cast<double>(max_height) / frame.height});
    picture.width = std::max(1, static_cast<int>(frame.width * scale));
    picture.height = std::max(1, static_cast<int>(frame.height * scale));
    const size_t line_bytes = static_cast<size_t>(picture.width) * 3;
    picture.rgb.resize(line_bytes * picture.height);
    if (picture.width == frame.width && picture.height == frame.height) {
        for (int y = 0; y < picture.height; ++y) {
            // Copies only width*3 bytes of each row, so any padding in the source stride is
            // dropped.
            std::memcpy(&picture.rgb[line_bytes * y],
                        frame.rgb + static_cast<ptrdiff_t>(y) * frame.stride, line_bytes);
        }
        return picture;
    }
    uint8_t* out = picture.rgb.data();
    for (int y = 0; y < picture.height; ++y) {
        // Nearest pixel: a 640-row source scaled to 320 rows reads source row 2*y. The 64-bit
        // product keeps y*height from overflowing.
        const int source_y =
            static_cast<int>(static_cast<int64_t>(y) * frame.height / picture.height);
        const uint8_t* line = frame.rgb + static_cast<ptrdiff_t>(source_y) * frame.stride;
        for (int x = 0; x < picture.width; ++x) {
            const int source_x =
                static_cast<int>(static_cast<int64_t>(x) * frame.width / picture.width);
            const uint8_t* pixel = line + source_x * 3;
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
        }
    }
    return picture;
}

std::optional<PreviewPicture> PreviewThrottle::take(const PreviewFrame& frame, int task_index) {
    const auto now = std::chrono::steady_clock::now();
    // last_ is set only after a picture is made. The first call always passes, and a bad frame
    // does not restart the interval.
    if (last_ && now - *last_ < std::chrono::milliseconds(kMinInterval_ms)) {
        return std::nullopt;
    }
    PreviewPicture picture = scale_to_fit(frame, kMaxWidth, kMaxHeight);
    if (picture.rgb.empty()) {
        return std::nullopt;
    }
    last_ = now;
    picture.task_index = task_index;
    return picture;
}

}  // namespace velmora::media
