// Rate control by quality and by file size, and the size classes, from the field values the
// option lists give to the conversions they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "convert/preset_choice.h"
#include "media/conversion_check.h"
#include "media/output_plan.h"
#include "media/preset_output.h"
#include "media/rate_control.h"
#include "media/size_search.h"
#include "media/transcode_session.h"
#include "presets/defaults_table.h"
#include "presets/option_tables.h"
#include "presets/option_values.h"
#include "support/held_control.h"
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
        // Answers far more steeply than any noise explains: 12 % too little at the planned
        // bitrate, 15 % too much at 1 % more.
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

// SVT-AV1 does not spend the same twice: two runs close in bitrate differ mostly by that noise.
// The next run steps from both as if the bytes followed the bitrate; a slope read off them
// (these are a conversion's first runs) sent it to 1525 kbit/s, and the file to 81 %.
TEST(SizeSearch, RunsCloseInBitrateTellNoiseNotASlope) {
    SizeSearch search(1048576);
    search.record(SizedRun{1'881'000, 1'017'000, 1'092'600});  // 104.2 %
    search.record(SizedRun{1'732'000, 998'000, 1'073'700});    // 102.4 %
    // Aimed at 96.5 % of the size less 75.7 kB of audio and container: 936 kB of video, which
    // the two runs, averaged, give at 1677 kbit/s.
    EXPECT_NEAR(static_cast<double>(search.next_bitrate()), 1'677'000.0, 10'000.0);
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

// 4 s of a still grey 640x360 picture with a tone: no encoder spends a megabyte on it.
bool make_still_clip(const std::filesystem::path& path) {
    return run_ffmpeg(
        "-f lavfi -i color=c=gray:size=640x360:rate=25:duration=4 "
        "-f lavfi -i sine=frequency=440:duration=4 -c:v ffv1 -c:a flac",
        path);
}

// The presets whose video bitrate list offers target sizes ("目标大小 N MB"), from the catalogue.
std::vector<int> presets_with_target_sizes() {
    std::vector<int> codes;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        for (const std::string_view entry :
             convert::offered_entries(row.code, presets::OptionList::VideoBitrate)) {
            if (video_rate_of(presets::video_bitrate_of(entry)).mode == RateMode::target_size) {
                codes.push_back(row.code);
                break;
            }
        }
    }
    return codes;
}

// The name FFmpeg reads back for what an encoder writes ("libsvtav1" writes "av1").
std::string coded_name(const std::string& encoder) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    return codec ? avcodec_get_name(codec->id) : encoder;
}

std::string log_text(const ConversionOutcome& outcome) {
    std::string text;
    for (const std::string& line : outcome.log_lines) {
        text += "\n  " + line;
    }
    return text;
}

bool logged(const ConversionOutcome& outcome, const std::string& text) {
    return std::any_of(
        outcome.log_lines.begin(), outcome.log_lines.end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Each preset that offers target sizes converts as the window gives it, to a size. Its lists'
// sizes (10 MB and up) would take a long source; 1 MB fills four seconds of a small picture.
class TargetSize : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ASSERT_TRUE(make_noisy_clip(dir_->path() / "noisy.mkv"));
        ASSERT_TRUE(make_still_clip(dir_->path() / "still.mkv"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TOutputOptions sized_output(int code, const std::filesystem::path& source,
                                       const std::filesystem::path& folder) {
        TOutputOptions o = preset_output(code, source, folder);
        o.VideoBitrate = target_size_code(1);
        return o;
    }
    static TempDir* dir_;
};
TempDir* TargetSize::dir_ = nullptr;

// The whole file lands between 93 % and 100 % of the size, in runs shown as one rising progress.
// The source is noisy so that the encoders can spend the bits.
TEST_P(TargetSize, WholeFileLandsWithinTheSize) {
    TempDir out;
    const std::filesystem::path source = dir_->path() / "noisy.mkv";
    const TOutputOptions o = sized_output(GetParam(), source, out.path());
    const ConversionOutcome outcome = convert_file(source, o);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text << log_text(outcome);
    const auto bytes = static_cast<double>(std::filesystem::file_size(o.FileName));
    EXPECT_LE(bytes, 1048576.0) << o.VideoCodec << log_text(outcome);
    EXPECT_GE(bytes, 0.93 * 1048576.0) << o.VideoCodec << log_text(outcome);
    expect_streams(outcome.facts, ExpectedStreams{.video_codec = coded_name(o.VideoCodec),
                                                  .width = 640,
                                                  .height = 360,
                                                  .audio_codec = coded_name(o.AudioCodec)});
    // The progress of all runs only rises to the end; a measuring run reports no size.
    ASSERT_FALSE(outcome.progress.empty());
    int64_t previous = -1;
    int measuring_reports = 0;
    for (const auto& p : outcome.progress) {
        EXPECT_GE(p.CurrentDuration, previous);
        EXPECT_LE(p.CurrentDuration, p.TotalDuration);
        previous = p.CurrentDuration;
        measuring_reports += p.CurrentSize == 0 && p.CurrentDuration > 0 ? 1 : 0;
    }
    const auto& last = outcome.progress.back();
    EXPECT_EQ(last.CurrentDuration, last.TotalDuration);
    EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(bytes));
    if (velmora::media::keeps_statistics(o.VideoCodec)) {
        EXPECT_GT(measuring_reports, 0) << o.VideoCodec << " measures first";
    }
}

// A source no encoder can fill the size with gives the largest file it made, below the size,
// and a line in the log, without running on and on.
TEST_P(TargetSize, StillPictureGivesTheLargestFileBelowTheSize) {
    TempDir out;
    const std::filesystem::path source = dir_->path() / "still.mkv";
    const TOutputOptions o = sized_output(GetParam(), source, out.path());
    const ConversionOutcome outcome = convert_file(source, o);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text << log_text(outcome);
    EXPECT_LE(std::filesystem::file_size(o.FileName), 1048576u);
    EXPECT_TRUE(logged(outcome, "spends no more bits on this source")) << log_text(outcome);
    EXPECT_EQ(folder_entries(out.path()),
              std::vector<std::string>{std::filesystem::path(o.FileName).filename().string()});
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TargetSize, ::testing::ValuesIn(presets_with_target_sizes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "preset" + std::to_string(param.param);
                         });

// A pause holds a later final run and a stop there leaves no file, not even one of the runs
// before it that waited for the size to be found.
TEST_F(TodayFormats, PauseAndStopReachALaterFinalRun) {
    const auto still = dir.path() / "still.mkv";
    ASSERT_TRUE(make_still_clip(still));
    const auto out = dir.path() / "out";
    std::filesystem::create_directory(out);
    // An encoder without statistics: its runs are all final ones.
    const std::vector<int> codes = presets_with_target_sizes();
    const auto code = std::find_if(codes.begin(), codes.end(), [&](int c) {
        return !velmora::media::keeps_statistics(preset_output(c, still, out).VideoCodec);
    });
    ASSERT_NE(code, codes.end());
    TOutputOptions o = preset_output(*code, still, out);
    o.VideoBitrate = target_size_code(1);
    velmora::media::TranscodeControl control;
    velmora::media::TranscodeHooks hooks;
    std::atomic<bool> another_run{false};
    hooks.on_log = [&](int, const std::string& line) {
        if (line.find("converting again") != std::string::npos && !another_run.exchange(true)) {
            control.set_paused(true);  // held at the next run's first look at the controls
        }
    };
    velmora::media::TInputOptions input;
    input.FileName = still.string();
    velmora::media::TranscodeResult result;
    std::thread worker([&] {
        result = velmora::media::transcode(
            input, o, velmora::media::EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, control, hooks, 0);
    });
    // The runs before the held one end first.
    EXPECT_TRUE(velmora::testing::wait_until_holding(control, std::chrono::minutes(2)));
    EXPECT_TRUE(another_run.load());
    control.request_stop();
    worker.join();
    EXPECT_TRUE(result.stopped) << result.error_text;
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(folder_entries(out), std::vector<std::string>{});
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
    EXPECT_TRUE(velmora::testing::wait_until_holding(control));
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
