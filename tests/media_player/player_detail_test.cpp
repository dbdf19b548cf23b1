// How the preview decodes for a small display: the decoder leaves out what the display cannot
// show, yet a snapshot is the picture with every detail at its full size.
#include <gtest/gtest.h>

#include <string>

#include "media/decoder_setup.h"
#include "media/input_file.h"
#include "media/player.h"
#include "media/player_picture.h"
#include "media/player_session.h"
#include "player_test_support.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

using namespace std::chrono_literals;

// Two pictures of moving test pattern, width x height at fps, made with the given coder.
bool make_pattern(const std::string& file, int width, int height, int fps,
                  const std::string& coder) {
    return velmora::testing::run_ffmpeg(
        "-f lavfi -i testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
            ":rate=" + std::to_string(fps) + " -frames:v 2 " + coder + " -pix_fmt yuv420p",
        file);
}

struct SettingsCase {
    const char* name;
    int width;
    int height;
    int fps;
    const char* coder;
    int display_width;  // 0 x 0: not known yet
    int display_height;
    PictureDetail detail;
    int lowres;
    DecoderThreads threads;
};

TEST(PlayerDecoding, LeavesOutOnlyWhatTheDisplayCannotShow) {
    const std::string h264 = "-c:v libx264 -preset ultrafast";
    const std::string mpeg2 = "-c:v mpeg2video";
    const auto shrunk = PictureDetail::shrunk;
    const auto full = PictureDetail::full;
    const auto one = DecoderThreads::one;
    const auto automatic = DecoderThreads::automatic;
    const SettingsCase cases[] = {
        {"1080p30 into the pane", 1920, 1080, 30, h264.c_str(), 200, 124, shrunk, 0, one},
        {"1080p30 into a large display", 1920, 1080, 30, h264.c_str(), 1280, 720, full, 0, one},
        {"1080p30, display not known", 1920, 1080, 30, h264.c_str(), 0, 0, full, 0, one},
        {"a small picture decodes whole", 640, 360, 30, h264.c_str(), 200, 124, full, 0, one},
        {"2160p30 takes a thread per core", 3840, 2160, 30, h264.c_str(), 200, 124, shrunk, 0,
         automatic},
        {"1080p60 takes a thread per core", 1920, 1080, 60, h264.c_str(), 200, 124, shrunk, 0,
         automatic},
        // MPEG-2 decodes at 1/8 of the size at most: 240 x 135 still covers 200 x 112.
        {"MPEG-2 1080p at the least size", 1920, 1080, 25, mpeg2.c_str(), 200, 124, shrunk, 3, one},
        {"MPEG-2 1080p no smaller than shown", 1920, 1080, 25, mpeg2.c_str(), 640, 360, shrunk, 1,
         one},
    };
    velmora::testing::TempDir dir;
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("pattern.mp4");
        ASSERT_TRUE(make_pattern(file, c.width, c.height, c.fps, c.coder));
        std::string error;
        const InputContextPtr input = open_player_input(file, error, nullptr);
        ASSERT_TRUE(input) << error;
        const int video = find_main_stream(input.get(), AVMEDIA_TYPE_VIDEO);
        ASSERT_GE(video, 0);
        const DecoderSettings settings =
            video_decoder_settings(input.get(), video, c.display_width, c.display_height);
        EXPECT_EQ(settings.detail, c.detail);
        EXPECT_EQ(settings.lowres, c.lowres);
        EXPECT_EQ(settings.threads, c.threads);
    }
}

// The last picture of the file's video decoded with these settings, as RGB at its own size.
RgbPicture last_picture(const std::string& file, const DecoderSettings& settings) {
    std::string error;
    const InputContextPtr input = open_player_input(file, error, nullptr);
    const int video = input ? find_main_stream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    DecoderError decoder_error;
    const CodecContextPtr decoder =
        video >= 0 ? open_stream_decoder(input.get(), video, settings, decoder_error) : nullptr;
    if (!decoder) {
        return {};
    }
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    RgbPicture last;
    bool more = true;
    while (more) {
        more = av_read_frame(input.get(), packet.get()) >= 0;
        if (more && packet->stream_index != video) {
            av_packet_unref(packet.get());
            continue;
        }
        avcodec_send_packet(decoder.get(), more ? packet.get() : nullptr);
        av_packet_unref(packet.get());
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            last = frame_to_rgb(*frame);
        }
    }
    return last;
}

// A snapshot of the picture at 0.4 s of file, played into a display of this size.
RgbPicture snapshot_at_0_4s(const std::string& file, int display_width, int display_height) {
    testing::UiQueue ui;
    testing::RecordingSink sink;
    Player player(ui.poster());
    player.OnFileOpen = [&](int64_t, int, int, int& width, int& height) {
        width = display_width;
        height = display_height;
    };
    RgbPicture snapshot;
    if (player.Open(file, &sink, OpenStart::paused) &&
        ui.pump_until([&] { return !player.IsOpening(); }, 10s) && player.IsOpen() &&
        player.WaitForFirstPicture(5s)) {
        player.Seek(400000, SeekFlags::none, SeekWait::wait_for_seek_end);
        snapshot = player.CurrentFrame();
        EXPECT_EQ(sink.seen().width, display_width);
        EXPECT_EQ(sink.seen().height, display_height);
    }
    player.Stop(StopMode::wait_for_stop);
    ui.pump();
    return snapshot;
}

struct SnapshotCase {
    const char* name;
    const char* coder;  // of a 1 s 1280 x 720 clip, 25 pictures a second, one key frame
    int rotate;         // ffmpeg's rotate metadata (0: untagged)
    int shown_width;    // its size as shown (and of every snapshot)
    int shown_height;
};

TEST(PlayerDecoding, SnapshotsHaveEveryDetailAtTheFullSizeWhateverTheDisplay) {
    // Coded coarsely, so that the loop filter changes many pixels.
    const SnapshotCase cases[] = {
        {"H.264 without its loop filter", "-c:v libx264 -preset veryfast -b:v 150k", 0, 1280, 720},
        {"H.264 turned upright", "-c:v libx264 -preset veryfast -b:v 150k", 90, 720, 1280},
        {"MPEG-2 at a quarter of its size", "-c:v mpeg2video -b:v 300k", 0, 1280, 720},
    };
    velmora::testing::TempDir dir;
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string coded = dir.file("coded.mp4");
        const std::string file = dir.file("clip.mp4");
        ASSERT_TRUE(velmora::testing::run_ffmpeg(
            "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=1 -g 25 -pix_fmt yuv420p " +
                std::string(c.coder),
            coded));
        // The rotate tag is written only when the stream is copied.
        ASSERT_TRUE(velmora::testing::run_ffmpeg(
            "-i '" + coded + "' -c copy -metadata:s:v rotate=" + std::to_string(c.rotate), file));
        // The small display's decoder does leave detail out (or size): the picture it makes
        // differs from the whole one.
        const RgbPicture whole = last_picture(file, {});
        DecoderSettings small;
        small.detail = PictureDetail::shrunk;
        small.lowres = 2;
        const RgbPicture shrunk = last_picture(file, small);
        ASSERT_GT(whole.width, 0);
        ASSERT_GT(shrunk.width, 0);
        EXPECT_TRUE(whole.width != shrunk.width || whole.rgb != shrunk.rgb);

        const RgbPicture from_large = snapshot_at_0_4s(file, c.shown_width, c.shown_height);
        const RgbPicture from_pane = snapshot_at_0_4s(file, 200, 124);
        ASSERT_EQ(from_large.width, c.shown_width);
        ASSERT_EQ(from_large.height, c.shown_height);
        ASSERT_EQ(from_pane.width, c.shown_width);
        ASSERT_EQ(from_pane.height, c.shown_height);
        EXPECT_TRUE(from_pane.rgb == from_large.rgb);
    }
}

}  // namespace
}  // namespace velmora::media
