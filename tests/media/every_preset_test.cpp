// A one-second clip converts with every preset as the window gives it (the defaults refined by
// the preselected entries of the option lists) into a file FFmpeg reads back with the streams
// the preset promises (no video for the audio presets) and the values its lists show, or the
// nearest the encoder takes with the adaptation in the log.
#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/output_record.h"
#include "convert/preset_choice.h"
#include "media/conversion_check.h"
#include "presets/defaults_table.h"
#include "presets/load_defaults.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

class EveryPreset : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ASSERT_TRUE(make_av_clip(dir_->path() / "clip.mp4", 1.0, 320, 240, 25));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* EveryPreset::dir_ = nullptr;

// True when a log line contains every one of the texts.
bool logged(const ConversionOutcome& outcome, std::initializer_list<std::string> texts) {
    return std::any_of(outcome.log_lines.begin(), outcome.log_lines.end(),
                       [&](const std::string& line) {
                           return std::all_of(texts.begin(), texts.end(), [&](const auto& text) {
                               return line.find(text) != std::string::npos;
                           });
                       });
}

TEST_P(EveryPreset, ConvertsAsTheWindowShows) {
    const int code = GetParam();
    const presets::PresetDefaults* row = presets::find_defaults(code);
    ASSERT_NE(row, nullptr);
    TempDir out;
    presets::OutputNaming naming;
    naming.output_folder = out.path().string();
    naming.path_exists = [](const std::string&) { return false; };
    const presets::PresetValues values = convert::preset_values_for(
        convert::preselected_choice(code), (dir_->path() / "clip.mp4").string(), naming);
    velmora::media::TOutputOptions output = convert::output_record_from(values);
    output.FileName = values.Video_OutPutFileName;

    const std::string problem = velmora::media::validate_output(
        output, velmora::media::EngineEnvironment{VELMORA_TEST_LIBAV_DIR});
    EXPECT_EQ(problem, "");
    const ConversionOutcome outcome = convert_file(dir_->path() / "clip.mp4", output);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
    ASSERT_TRUE(outcome.facts.readable) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.count("video"), row->disable_video ? 0 : 1);
    EXPECT_EQ(outcome.facts.count("audio"), 1);
    // (The swf demuxer reports no duration, for ffmpeg's own files neither.)
    if (std::string(row->ext) != ".swf") {
        EXPECT_GT(outcome.facts.duration_s, 0.5);
    }

    const StreamFacts* video = outcome.facts.first("video");
    const StreamFacts* audio = outcome.facts.first("audio");
    if (!values.Video_TargetType.empty()) {
        // Disc targets follow their standard: PAL unless the norm says NTSC.
        ASSERT_NE(video, nullptr);
        EXPECT_NEAR(video->frame_rate, 25.0, 0.01);
        EXPECT_EQ(video->height, values.Video_TargetType == "vcd" ? 288 : 576);
        return;
    }
    if (video != nullptr) {
        int width = 0;
        int height = 0;
        if (std::sscanf(values.Video_FrameSize.c_str(), "%d*%d", &width, &height) == 2 &&
            (video->width != width || video->height != height)) {
            EXPECT_TRUE(logged(outcome, {std::to_string(width) + "x" + std::to_string(height)}))
                << "shown " << values.Video_FrameSize << ", written " << video->width << "x"
                << video->height;
        }
        const double rate =
            values.Video_FrameRate.empty() ? 25.0 : std::stod(values.Video_FrameRate);
        if (std::abs(video->frame_rate - rate) > 0.01) {
            EXPECT_TRUE(logged(outcome, {"frames per second"}))
                << "shown " << rate << ", written " << video->frame_rate;
        }
        if (!values.Video_FrameAspectRatio.empty()) {
            int num = 0;
            int den = 0;
            ASSERT_EQ(std::sscanf(values.Video_FrameAspectRatio.c_str(), "%d:%d", &num, &den), 2);
            EXPECT_NEAR(video->display_aspect, double(num) / den, 0.02);
        }
        // Matroska names codecs by its own identifiers and stores no FourCC, for the ffmpeg
        // command's files too.
        if (!values.Video_VideoTag.empty() && values.Video_VideoCodec != "libx264" &&
            std::string(row->ext) != ".mkv" && video->tag != values.Video_VideoTag) {
            EXPECT_TRUE(logged(outcome, {"\"" + values.Video_VideoTag + "\""})) << video->tag;
        }
    }
    ASSERT_NE(audio, nullptr);
    if (!values.Video_AudioSampleRate.empty() &&
        audio->sample_rate != std::stoi(values.Video_AudioSampleRate)) {
        EXPECT_TRUE(logged(outcome, {values.Video_AudioSampleRate + " Hz"}))
            << "shown " << values.Video_AudioSampleRate << ", written " << audio->sample_rate;
    }
    if (!values.Video_AudioChannels.empty() &&
        audio->channels != std::stoi(values.Video_AudioChannels)) {
        EXPECT_TRUE(logged(outcome, {"channels"})) << audio->channels;
    }
}

std::vector<int> all_codes() {
    std::vector<int> codes;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        codes.push_back(row.code);
    }
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryPreset, ::testing::ValuesIn(all_codes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "preset" + std::to_string(param.param);
                         });

TEST(EveryPresetTable, HoldsAllPresets) {
    EXPECT_EQ(all_codes().size(), 298u);
}

}  // namespace
}  // namespace velmora::testing
