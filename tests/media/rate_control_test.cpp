// Rate control by quality and by file size, and the size classes, from the field values the
// option lists give to the conversions they make.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "media/conversion_check.h"
#include "media/output_plan.h"
#include "media/rate_control.h"
#include "media/size_search.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

using velmora::media::fit_size_class;
using velmora::media::parse_size_class;
using velmora::media::quality_code;
using velmora::media::quality_options;
using velmora::media::RateMode;
using velmora::media::SizedRun;
using velmora::media::SizeSearch;
using velmora::media::SizeVerdict;
using velmora::media::target_size_code;
using velmora::media::TOutputOptions;
using velmora::media::video_bitrate_for_size;
using velmora::media::video_rate_of;
using velmora::media::VideoQuality;

TEST(RateControl, FieldValuesTellTheirMode) {
    EXPECT_EQ(video_rate_of(2000000).mode, RateMode::bitrate);
    EXPECT_EQ(video_rate_of(2000000).bitrate, 2000000);
    for (const int32_t unset : {0, -1, -1000, -2000, -2004, -3000000}) {
        EXPECT_EQ(video_rate_of(unset).mode, RateMode::encoder_default) << unset;
    }
    for (const VideoQuality quality :
         {VideoQuality::high, VideoQuality::standard, VideoQuality::small}) {
        const auto rate = video_rate_of(quality_code(quality));
        EXPECT_EQ(rate.mode, RateMode::constant_quality);
        EXPECT_EQ(rate.quality, quality);
    }
    const auto sized = video_rate_of(target_size_code(25));
    EXPECT_EQ(sized.mode, RateMode::target_size);
    EXPECT_EQ(sized.target_size_bytes, 25 * 1048576);
}

TEST(RateControl, TheSameWordGivesEachEncoderItsOwnScale) {
    struct Case {
        const char* encoder;
        const char* high;
        const char* standard;
        const char* small;
    };
    for (const Case& c :
         {Case{"libx264", "19", "23", "28"}, Case{"libx265", "24", "28", "33"},
          Case{"libsvtav1", "28", "35", "42"}, Case{"libvpx-vp9", "25", "32", "39"}}) {
        const auto high = quality_options(c.encoder, VideoQuality::high);
        const auto standard = quality_options(c.encoder, VideoQuality::standard);
        const auto small = quality_options(c.encoder, VideoQuality::small);
        ASSERT_TRUE(high && standard && small) << c.encoder;
        EXPECT_EQ(high->front().second, c.high) << c.encoder;
        EXPECT_EQ(standard->front().second, c.standard) << c.encoder;
        EXPECT_EQ(small->front().second, c.small) << c.encoder;
    }
    // VP9 honours crf as a constant quality only with a target bitrate of 0.
    const auto vp9 = quality_options("libvpx-vp9", VideoQuality::standard);
    EXPECT_EQ(vp9->back(), (std::pair<std::string, std::string>{"b", "0"}));
    EXPECT_FALSE(quality_options("mpeg4", VideoQuality::high));
}

TEST(SizeClasses, ParsedOnlyFromTheirNames) {
    EXPECT_EQ(parse_size_class("1080p"), 1080);
    EXPECT_EQ(parse_size_class("2160p"), 2160);
    EXPECT_EQ(parse_size_class("480p"), 480);
    for (const char* other : {"1280*720", "p", "1080", "108a0p", "99p", "保持原分辨率"}) {
        EXPECT_FALSE(parse_size_class(other)) << other;
    }
}

TEST(SizeClasses, FitKeepingShapeAndOrientationNeverEnlarging) {
    struct Case {
        int size_class;
        int width, height;
        int expect_width, expect_height;
    };
    const Case cases[] = {
        {1080, 3840, 2160, 1920, 1080},  // landscape 16:9 down a class
        {720, 1080, 1920, 720, 1280},    // portrait phone video stays portrait
        {1080, 1280, 720, 1280, 720},    // never enlarged
        {720, 1920, 800, 1280, 534},     // wider than 16:9: the long side decides
        {480, 1440, 1080, 640, 480},     // 4:3: the short side decides
        {480, 1920, 1080, 854, 480},     // 480p's box is 854 wide
        {1440, 2160, 3840, 1440, 2560},  // portrait 4K
        {720, 1000, 1000, 720, 720},     // square
    };
    for (const Case& c : cases) {
        int width = c.width;
        int height = c.height;
        fit_size_class(c.size_class, width, height);
        EXPECT_EQ(width, c.expect_width) << c.width << "x" << c.height << " in " << c.size_class;
        EXPECT_EQ(height, c.expect_height) << c.width << "x" << c.height << " in " << c.size_class;
    }
}

TEST(RateControl, BitrateForASizeLeavesRoomForAudioAndContainer) {
    const int64_t ten_mib = 10 * 1048576;
    const int64_t bitrate = video_bitrate_for_size(ten_mib, 60'000'000, 128000);
    const double total_bytes = (bitrate + 128000) * 60.0 / 8.0;
    EXPECT_LT(total_bytes, ten_mib * 0.97);
    EXPECT_GT(total_bytes, ten_mib * 0.93);
    // A target too small for the audio alone still gives a usable rate.
    EXPECT_GT(video_bitrate_for_size(1048576, 3600'000'000, 128000), 0);
}

TEST(SizeSearch, TheWindowIsFromNinetyThreePercentToTheSizeItself) {
    const SizeSearch search(1048576);
    EXPECT_EQ(search.verdict(1048576), SizeVerdict::within);
    EXPECT_EQ(search.verdict(1048577), SizeVerdict::above);
    EXPECT_EQ(search.verdict(975176), SizeVerdict::within);  // 93 %, rounded up
    EXPECT_EQ(search.verdict(975175), SizeVerdict::below);
}

// The runs a conversion of 4 s to 1 MiB takes to land with a simulated encoder (the video bytes
// it spends at a bitrate; audio and container add 70 kB), as the conversion runs them; 0 when
// none of `most` runs landed.
int runs_to_land(const std::function<double(double)>& encoder, int most) {
    SizeSearch search(1048576);
    int64_t bitrate = video_bitrate_for_size(1048576, 4'000'000, 128000);
    for (int run = 1; run <= most; ++run) {
        const auto video_bytes = static_cast<int64_t>(encoder(static_cast<double>(bitrate)));
        const int64_t file_bytes = video_bytes + 70000;
        search.record(SizedRun{bitrate, video_bytes, file_bytes});
        if (search.verdict(file_bytes) == SizeVerdict::within) {
            return run;
        }
        bitrate = search.next_bitrate();
        EXPECT_GT(bitrate, 0);
    }
    return 0;
}

TEST(SizeSearch, LandsHoweverTheEncoderMissesItsBitrate) {
    const double planned = static_cast<double>(video_bitrate_for_size(1048576, 4'000'000, 128000));
    const auto bytes_at = [](double bitrate) { return bitrate * 4.0 / 8.0; };
    struct Case {
        const char* name;
        std::function<double(double)> encoder;
        int most_runs;
    };
    const Case cases[] = {
        {"spends what it is given", bytes_at, 1},
        {"spends a third more", [&](double b) { return 1.33 * bytes_at(b); }, 2},
        {"spends half", [&](double b) { return 0.5 * bytes_at(b); }, 2},
        {"spends 40 % less, more slowly as the bitrate rises",
         [&](double b) { return 0.6 * bytes_at(planned) * std::sqrt(b / planned); }, 3},
        // As SVT-AV1 on noise: 12 % too little at the planned bitrate, 15 % too much at 1 %
        // more.
        {"spends far more at a little more bitrate",
         [&](double b) { return 0.88 * bytes_at(planned) * std::pow(b / planned, 14.0); }, 5},
        {"spends a tenth too much, far less at a little less bitrate",
         [&](double b) { return 1.1 * bytes_at(planned) * std::pow(b / planned, 10.0); }, 5},
    };
    for (const Case& c : cases) {
        const int runs = runs_to_land(c.encoder, c.most_runs);
        EXPECT_GE(runs, 1) << c.name << ": did not land in " << c.most_runs << " runs";
    }
}

TEST(SizeSearch, TellsAnEncoderThatSpendsNoMore) {
    SizeSearch search(1048576);
    search.record(SizedRun{1'800'000, 100'000, 170'000});
    EXPECT_FALSE(search.encoder_saturated());
    EXPECT_EQ(search.next_bitrate(), 3'600'000);  // at most doubled
    search.record(SizedRun{3'600'000, 102'000, 172'000});
    EXPECT_TRUE(search.encoder_saturated());

    // One that spends more when given more is not.
    SizeSearch spending(1048576);
    spending.record(SizedRun{1'000'000, 500'000, 570'000});
    spending.record(SizedRun{1'600'000, 800'000, 870'000});
    EXPECT_FALSE(spending.encoder_saturated());
}

class TodayFormats : public ::testing::Test {
  protected:
    TempDir dir;
};

// A portrait phone clip through a size class and a quality level: upright, fitted, HEVC tagged
// for Apple players, with its index before the media data.
TEST_F(TodayFormats, PortraitClipByQualityInASizeClass) {
    const auto portrait = dir.path() / "portrait.mp4";
    ASSERT_TRUE(make_av_clip(portrait, 0.4, 720, 1280));
    TOutputOptions o = preset_like(".mp4", "libx265", "aac");
    o.FileName = dir.file("out.mp4");
    o.VideoTag = "hvc1";
    o.FrameSize = "480p";
    o.VideoBitrate = quality_code(VideoQuality::standard);
    const ConversionOutcome outcome = convert_file(portrait, o);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
    expect_streams(outcome.facts, ExpectedStreams{.video_codec = "hevc",
                                                  .width = 480,
                                                  .height = 854,
                                                  .video_tag = "hvc1",
                                                  .audio_codec = "aac"});
    std::ifstream file(o.FileName, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_LT(head.find("moov"), head.find("mdat")) << "the index should come first";
}

// 4 s of 640x360 noise with a tone, lossless: a source the encoders can spend bits on.
bool make_noisy_clip(const std::filesystem::path& path) {
    return run_ffmpeg(
        "-f lavfi -i testsrc2=size=640x360:rate=25:duration=4,noise=alls=40:allf=t+u "
        "-f lavfi -i sine=frequency=440:duration=4 -c:v ffv1 -c:a flac",
        path);
}

// Converting to a target size: the whole file lands between 93 % and 100 % of it, in two runs
// shown as one rising progress. The source is noisy so that the encoders can spend the bits.
TEST_F(TodayFormats, TargetSizeIsMet) {
    const auto noisy = dir.path() / "noisy.mkv";
    ASSERT_TRUE(make_noisy_clip(noisy));
    struct Case {
        const char* ext;
        const char* video_codec;
        const char* audio_codec;
        const char* expect_video;
        const char* expect_audio;
    };
    for (const Case& c : {Case{".mp4", "libx264", "aac", "h264", "aac"},
                          Case{".mkv", "libx265", "libopus", "hevc", "opus"},
                          Case{".webm", "libvpx-vp9", "libopus", "vp9", "opus"}}) {
        SCOPED_TRACE(c.video_codec);
        TOutputOptions o = preset_like(c.ext, c.video_codec, c.audio_codec);
        o.FileName = dir.file(std::string("sized_") + c.video_codec + c.ext);
        o.AudioBitrate = 128000;
        o.VideoBitrate = target_size_code(1);
        const ConversionOutcome outcome = convert_file(noisy, o);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
        const auto bytes = static_cast<double>(std::filesystem::file_size(o.FileName));
        std::string log;
        for (const std::string& line : outcome.log_lines) {
            log += "\n  " + line;
        }
        EXPECT_LE(bytes, 1048576.0) << log;
        EXPECT_GE(bytes, 0.93 * 1048576.0) << log;
        expect_streams(outcome.facts, ExpectedStreams{.video_codec = c.expect_video,
                                                      .width = 640,
                                                      .height = 360,
                                                      .audio_codec = c.expect_audio});
        // The progress of both runs only rises to the end; the measuring run reports no size.
        ASSERT_FALSE(outcome.progress.empty());
        int64_t previous = -1;
        int measuring_reports = 0;
        for (const auto& p : outcome.progress) {
            EXPECT_GE(p.CurrentDuration, previous);
            previous = p.CurrentDuration;
            measuring_reports += p.CurrentSize == 0 && p.CurrentDuration > 0 ? 1 : 0;
        }
        const auto& last = outcome.progress.back();
        EXPECT_GE(static_cast<double>(last.CurrentDuration), 0.95 * last.TotalDuration);
        EXPECT_GT(measuring_reports, 0);
    }
}

// Pause and resume hold the measuring run; a stop in the final run leaves nothing behind.
TEST_F(TodayFormats, PauseResumeAndStopReachBothRuns) {
    const auto noisy = dir.path() / "noisy.mkv";
    ASSERT_TRUE(make_noisy_clip(noisy));
    const auto out = dir.path() / "out";
    std::filesystem::create_directory(out);
    TOutputOptions o = preset_like(".mp4", "libx264", "aac");
    o.FileName = (out / "stopped.mp4").string();
    o.VideoBitrate = target_size_code(1);
    velmora::media::TranscodeControl control;
    velmora::media::TranscodeHooks hooks;
    hooks.progress_interval_ms = 1;
    std::atomic<bool> paused_once{false};
    std::atomic<bool> final_run_reported{false};
    hooks.on_progress = [&](const velmora::media::TProgressInfo& p) {
        if (p.CurrentSize == 0 && p.CurrentDuration > 0 && !paused_once.exchange(true)) {
            control.set_paused(true);  // held at its next look at the controls
        }
        if (p.CurrentSize > 0 && !final_run_reported.exchange(true)) {
            control.request_stop();
        }
    };
    velmora::media::TInputOptions input;
    input.FileName = noisy.string();
    velmora::media::TranscodeResult result;
    std::thread worker([&] {
        result = velmora::media::transcode(
            input, o, velmora::media::EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, control, hooks, 0);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!control.holding() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(control.holding());
    EXPECT_FALSE(final_run_reported.load());
    control.set_paused(false);
    worker.join();
    EXPECT_TRUE(final_run_reported.load());
    EXPECT_TRUE(result.stopped) << result.error_text;
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(folder_entries(out), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora::testing
