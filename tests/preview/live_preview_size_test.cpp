// The live preview of a conversion: each picture is scaled once, by the conversion, to the size
// the preview shows it at; what the worker hands on is then that picture as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/worker_preview.h"

namespace velmora::media {
namespace {

struct SizeCase {
    const char* name;
    int width, height, sar_num, sar_den;
    int shown_width, shown_height;
};

TEST(LivePreviewSize, TheDisplayShapeFittedIntoThePreviewNeverEnlarged) {
    const SizeCase cases[] = {
        {"1080p", 1920, 1080, 1, 1, 320, 180},
        {"4K", 3840, 2160, 0, 1, 320, 180},
        {"PAL 16:9 pixels", 720, 576, 64, 45, 320, 180},
        {"anamorphic 1440 wide", 1440, 1080, 4, 3, 320, 180},
        {"portrait", 1080, 1920, 1, 1, 135, 240},
        {"4:3", 640, 480, 1, 1, 320, 240},
        {"small stays small", 176, 144, 1, 1, 176, 144},
        {"a line", 4000, 2, 1, 1, 320, 1},
        {"empty", 0, 0, 1, 1, 0, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PreviewSize size = preview_size(c.width, c.height, c.sar_num, c.sar_den);
        EXPECT_EQ(size.width, c.shown_width);
        EXPECT_EQ(size.height, c.shown_height);
    }
}

TEST(LivePreviewSize, APictureAtThePreviewSizeIsHandedOnAsItIs) {
    // 320 x 180 lines with room after each, as the scaler's buffers have.
    const int width = 320;
    const int height = 180;
    const int stride = 1024;
    std::vector<uint8_t> lines(static_cast<size_t>(stride) * height, 0xee);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            lines[static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y);
        }
    }
    PreviewThrottle throttle;
    const auto picture = throttle.take(PreviewFrame{width, height, stride, lines.data()}, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->task_index, 2);
    ASSERT_EQ(picture->width, width);
    ASSERT_EQ(picture->height, height);
    ASSERT_EQ(picture->rgb.size(), static_cast<size_t>(width) * 3 * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) {
            ASSERT_EQ(picture->rgb[static_cast<size_t>(y) * width * 3 + x],
                      lines[static_cast<size_t>(y) * stride + x])
                << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velmora::media
