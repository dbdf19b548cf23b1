// The preview player shows pictures as the ffmpeg command line converts them: turned upright
// as the display matrix asks, at the display aspect the container sets.
#include <gtest/gtest.h>

#include <string>

#include "media/player.h"
#include "player_test_support.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

using namespace std::chrono_literals;

bool red_at(const RgbPicture& picture, int x, int y) {
    const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    return p[0] > 160 && p[1] < 96 && p[2] < 96;
}

// A 320 x 240 clip with a red top-left corner, tagged or shaped as each case says.
struct ShownCase {
    const char* name;
    int rotate;          // ffmpeg's rotate metadata
    bool mirrored;       // the track matrix mirrors top to bottom
    const char* aspect;  // a display aspect set on the container only ("" none)
    int width;           // the frame size reported and of the snapshot
    int height;
    int red_x;  // where the red corner is seen, in eighths of the width and height
    int red_y;
};

TEST(PlayerOrientation, FileOpenAndSnapshotsGiveTheUprightShownPicture) {
    const ShownCase cases[] = {
        {"rotate 90", 90, false, "", 240, 320, 1, 7},
        {"rotate 270", 270, false, "", 240, 320, 7, 1},
        {"mirrored top to bottom", 0, true, "", 320, 240, 1, 7},
        {"16:9 through the container", 0, false, "16:9", 427, 240, 1, 1},
    };
    velmora::testing::TempDir dir;
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = dir.file("corner.mp4");
        ASSERT_TRUE(velmora::testing::make_corner_clip(file, 320, 240, c.rotate));
        if (c.mirrored) {
            ASSERT_TRUE(velmora::testing::set_mp4_track_matrix(file, 1, 0, 0, -1));
        }
        if (*c.aspect) {
            const std::string shaped = dir.file("corner.mkv");
            ASSERT_TRUE(velmora::testing::run_ffmpeg(
                "-i '" + file + "' -c copy -aspect " + std::string(c.aspect), shaped));
            file = shaped;
        }
        testing::UiQueue ui;
        testing::RecordingSink sink;
        Player player(ui.poster());
        int reported_width = 0;
        int reported_height = 0;
        player.OnFileOpen = [&](int64_t, int width, int height, int&, int&) {
            reported_width = width;
            reported_height = height;
        };
        ASSERT_TRUE(player.Open(file, &sink, OpenStart::paused)) << player.LastErrMsg();
        ASSERT_TRUE(ui.pump_until([&] { return !player.IsOpening(); }, 10s));
        ASSERT_TRUE(player.IsOpen()) << player.LastErrMsg();
        EXPECT_EQ(reported_width, c.width);
        EXPECT_EQ(reported_height, c.height);
        ASSERT_TRUE(player.WaitForFirstPicture(5s));
        const RgbPicture snapshot = player.CurrentFrame();
        ASSERT_EQ(snapshot.width, c.width);
        ASSERT_EQ(snapshot.height, c.height);
        EXPECT_TRUE(red_at(snapshot, c.width * c.red_x / 8, c.height * c.red_y / 8));
        EXPECT_FALSE(red_at(snapshot, c.width * (8 - c.red_x) / 8, c.height * (8 - c.red_y) / 8));
        // The screen got the same picture, filling the display of the reported size.
        const testing::RecordingSink::Seen seen = sink.seen();
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.height, c.height);
        player.Stop(StopMode::wait_for_stop);
        ui.pump();
    }
}

}  // namespace
}  // namespace velmora::media
