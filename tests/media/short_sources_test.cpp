// Very short sources convert with the presets: a sound of a fiftieth, a tenth and a whole second
// with every audio preset, and a video of a single picture with the video presets. The outputs
// of such sources are a few hundred bytes of a raw stream (ADTS, AC-3, MP2, ...), too few for
// libavformat to guess their format: the engine checks them, and the test reads them, with the
// demuxer of the container they were written in.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/conversion_check.h"
#include "media/output_check.h"
#include "media/output_plan.h"
#include "media/preset_output.h"
#include "presets/defaults_table.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

const velmora::media::EngineEnvironment kEnvironment{VELMORA_TEST_LIBAV_DIR};

// The muxer and the audio encoder the engine writes an output with.
struct Writing {
    std::string muxer;
    std::string audio_encoder;
};

Writing writing_of(const velmora::media::TOutputOptions& output) {
    velmora::media::OutputPlan plan;
    std::string error;
    if (!velmora::media::plan_output(output, kEnvironment, nullptr, plan, error) || !plan.format) {
        ADD_FAILURE() << "no plan for " << output.FileName << ": " << error;
        return {};
    }
    return Writing{plan.format->name, plan.audio.encoder.name};
}

// How much shorter than its source a sound may decode. FFmpeg's WMA decodes up to a block (2048
// samples) short, a sound shorter than a block to nothing, the ffmpeg command's files too;
// Vorbis loses a short block (128 samples).
int64_t allowed_loss_us(const std::string& encoder) {
    if (encoder == "wmav1" || encoder == "wmav2") {
        return 2048 * int64_t{AV_TIME_BASE} / 44100;
    }
    return 5000;
}

std::string log_text(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) {
        text += "\n  " + line;
    }
    return text;
}

// Checks that the sound of a converted output decodes to about seconds.
void expect_sound_of(const velmora::media::TOutputOptions& output, double seconds) {
    const Writing writing = writing_of(output);
    DecodedStream sound =
        decode_stream(output.FileName, "audio", velmora::media::demuxer_for_muxer(writing.muxer));
    if (!sound.decoded && (writing.muxer == "mp2" || writing.muxer == "mp3")) {
        // libavformat opens no MPEG audio file of a single frame.
        sound = decode_elementary_stream(output.FileName, "mp3float");
    }
    ASSERT_TRUE(sound.decoded) << writing.muxer << ": " << sound.error;
    const auto source_us = static_cast<int64_t>(seconds * AV_TIME_BASE);
    const auto decoded_us = static_cast<int64_t>(sound.audio_seconds() * AV_TIME_BASE);
    const std::string what = writing.muxer + "/" + writing.audio_encoder + ": " +
                             std::to_string(seconds) + " s decodes to " +
                             std::to_string(sound.audio_seconds()) + " s";
    EXPECT_TRUE(velmora::media::durations_agree(source_us, decoded_us)) << what;
    EXPECT_GE(decoded_us, source_us - allowed_loss_us(writing.audio_encoder)) << what;
    if (source_us > allowed_loss_us(writing.audio_encoder)) {
        EXPECT_GT(sound.samples, 0) << what;
    }
}

// A sound source: how long, and its layout.
struct SoundCase {
    int preset_code = 0;
    double seconds = 0.0;
    int channels = 0;
    int sample_rate = 0;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << "preset " << c.preset_code << ", " << c.seconds << " s, " << c.channels << " ch, "
        << c.sample_rate << " Hz";
}

// Every audio preset with each length in each layout. Whether libavformat could guess the
// format of a few frames hangs on their very bytes: of the raw streams that once failed the
// output check, some did only at 44.1 kHz, some only in stereo. The conversions are small.
std::vector<SoundCase> sound_cases() {
    const double kLengths[] = {0.02, 0.1, 1.0};
    const int kChannels[] = {1, 2};
    const int kRates[] = {44100, 48000};
    std::vector<SoundCase> cases;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        if (!row.disable_video) {
            continue;
        }
        for (double seconds : kLengths) {
            for (int channels : kChannels) {
                for (int rate : kRates) {
                    cases.push_back(SoundCase{row.code, seconds, channels, rate});
                }
            }
        }
    }
    return cases;
}

std::string sound_case_name(const ::testing::TestParamInfo<SoundCase>& param) {
    const SoundCase& c = param.param;
    return "preset" + std::to_string(c.preset_code) + "_" +
           std::to_string(static_cast<int>(c.seconds * 1000 + 0.5)) + "ms_" +
           (c.channels == 1 ? "mono_" : "stereo_") + std::to_string(c.sample_rate);
}

class ShortSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ShortSound, ConvertsToAsLongASound) {
    const SoundCase& c = GetParam();
    TempDir dir;
    // A tone that starts and stops sharply, as a tick or a drum hit does.
    const std::filesystem::path source = dir.path() / "sound.wav";
    char tone[160];
    std::snprintf(
        tone, sizeof tone,
        "-f lavfi -i sine=frequency=1000:sample_rate=%d:duration=%g -ac %d -c:a pcm_s16le",
        c.sample_rate, c.seconds, c.channels);
    ASSERT_TRUE(run_ffmpeg(tone, source));

    const velmora::media::TOutputOptions output = preset_output(c.preset_code, source, dir.path());
    EXPECT_EQ(velmora::media::validate_output(output, kEnvironment), "");
    const ConversionOutcome outcome = convert_file(source, output);
    ASSERT_TRUE(outcome.result.finished)
        << outcome.result.error_text << log_text(outcome.log_lines);

    expect_sound_of(output, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(AudioPresets, ShortSound, ::testing::ValuesIn(sound_cases()),
                         sound_case_name);

// A video of a single picture (a 25th of a second, with as much sound) converts with every video
// preset into a file with that picture and the sound.
class OneFrameVideo : public ::testing::TestWithParam<int> {};

TEST_P(OneFrameVideo, KeepsThePicture) {
    const int code = GetParam();
    TempDir dir;
    const std::filesystem::path source = dir.path() / "picture.mp4";
    ASSERT_TRUE(make_av_clip(source, 0.04, 160, 120, 25));

    const velmora::media::TOutputOptions output = preset_output(code, source, dir.path());
    EXPECT_EQ(velmora::media::validate_output(output, kEnvironment), "");
    const ConversionOutcome outcome = convert_file(source, output);
    if (!outcome.result.finished && !output.FrameRate.empty() && std::stod(output.FrameRate) < 25 &&
        outcome.result.error_text.find("holds no video stream") != std::string::npos) {
        // The frame rate conversion to fewer frames per second than the source's drops a
        // single picture, so the output check finds no video in the file written.
        GTEST_SKIP() << "at " << output.FrameRate
                     << " fps the only picture is lost: " << outcome.result.error_text;
    }
    ASSERT_TRUE(outcome.result.finished)
        << outcome.result.error_text << log_text(outcome.log_lines);

    const std::string muxer = writing_of(output).muxer;
    const DecodedStream video =
        decode_stream(output.FileName, "video", velmora::media::demuxer_for_muxer(muxer));
    ASSERT_TRUE(video.decoded) << muxer << ": " << video.error;
    EXPECT_GE(video.frames, 1) << muxer;
    expect_sound_of(output, 0.04);
}

std::vector<int> video_codes() {
    std::vector<int> codes;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        if (!row.disable_video) {
            codes.push_back(row.code);
        }
    }
    return codes;
}

INSTANTIATE_TEST_SUITE_P(VideoPresets, OneFrameVideo, ::testing::ValuesIn(video_codes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "preset" + std::to_string(param.param);
                         });

TEST(OutputReading, MuxersFindTheirDemuxers) {
    struct Case {
        const char* muxer;
        const char* demuxer;  // its name; "" none
    };
    const Case cases[] = {
        {"adts", "aac"},
        {"ac3", "ac3"},
        {"mp2", "mp3"},
        {"mp3", "mp3"},
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"ipod", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"3gp", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"webm", "matroska,webm"},
        {"matroska", "matroska,webm"},
        {"dvd", "mpeg"},
        {"vob", "mpeg"},
        {"svcd", "mpeg"},
        {"mpeg", "mpeg"},
        {"mpeg2video", "mpegvideo"},
        {"avi", "avi"},
        {"oga", "ogg"},
        {"no such muxer", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const AVInputFormat* demuxer = velmora::media::demuxer_for_muxer(c.muxer);
        EXPECT_EQ(demuxer ? demuxer->name : "", std::string(c.demuxer)) << c.muxer;
    }
}

// No preset's output is left to a guess of its format: each muxer the catalogue writes with has
// a demuxer to read it back.
TEST(OutputReading, EveryPresetsMuxerHasItsDemuxer) {
    std::set<std::string> muxers;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        muxers.insert(writing_of(preset_output(row.code, "/in/clip.mp4", "/out")).muxer);
    }
    for (const std::string& muxer : muxers) {
        EXPECT_NE(velmora::media::demuxer_for_muxer(muxer), nullptr) << muxer;
    }
}

}  // namespace
}  // namespace velmora::testing
