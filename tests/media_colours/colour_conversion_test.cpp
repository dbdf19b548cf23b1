// Today's sources (HDR10, HLG, 10-bit, 4:2:2, 4:4:4, tagged HD, full range) through a preset of
// every video encoder and container of the catalogue: each output is 8-bit 4:2:0 at most High
// profile, tagged with the colours it holds, and HDR comes out tone-mapped as the ffmpeg
// command's usual recipe makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "media/conversion_check.h"
#include "media/output_plan.h"
#include "media/preset_output.h"
#include "media_colours/colour_fixtures.h"
#include "presets/defaults_table.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace velmora::testing {
namespace {

const velmora::media::EngineEnvironment kEnv{VELMORA_TEST_LIBAV_DIR};

// The video stream of an output as a player's demuxer and parser see it.
struct VideoFacts {
    std::string pixel_format;
    std::string profile;
    int width = 0;
    int height = 0;
    std::string primaries;
    std::string transfer;
    std::string matrix;
    std::string range;
};

VideoFacts read_video(const std::filesystem::path& path) {
    VideoFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
        return facts;
    }
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVCodecParameters* p = context->streams[index]->codecpar;
            const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format));
            const char* profile = avcodec_profile_name(p->codec_id, p->profile);
            facts.pixel_format = format ? format : "";
            facts.profile = profile ? profile : "";
            facts.width = p->width;
            facts.height = p->height;
            facts.primaries = av_color_primaries_name(p->color_primaries);
            facts.transfer = av_color_transfer_name(p->color_trc);
            facts.matrix = av_color_space_name(p->color_space);
            facts.range = av_color_range_name(p->color_range);
        }
    }
    avformat_close_input(&context);
    return facts;
}

// One preset for each video encoder, container and disc target the catalogue uses.
std::vector<int> one_preset_per_video_output() {
    std::vector<int> codes;
    std::set<std::tuple<std::string, std::string, int>> seen;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        const velmora::media::TOutputOptions output =
            preset_output(row.code, "/nonexistent/source.mp4", "/nonexistent");
        if (!velmora::media::output_may_carry_video(output, kEnv)) {
            continue;
        }
        const std::string extension = std::filesystem::path(output.FileName).extension();
        if (seen.insert(std::make_tuple(output.VideoCodec, extension,
                                        static_cast<int>(output.TargetType)))
                .second) {
            codes.push_back(row.code);
        }
    }
    return codes;
}

class ColourConversion : public ::testing::TestWithParam<std::tuple<int, ColourSource>> {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        for (const ColourSource& source : colour_sources()) {
            ASSERT_TRUE(make_colour_source(source, dir_->path())) << source.name;
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* ColourConversion::dir_ = nullptr;

TEST_P(ColourConversion, GivesAPictureTheTargetPlaysInItsTrueColours) {
    const auto& [code, source] = GetParam();
    const std::filesystem::path input = dir_->path() / source.file;
    TempDir out;
    const velmora::media::TOutputOptions output = preset_output(code, input, out.path());
    const ConversionOutcome outcome = convert_file(input, output);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
    const VideoFacts video = read_video(output.FileName);
    ASSERT_GT(video.width, 0);

    // 8-bit 4:2:0, the full-range kind only where the encoder asks for it.
    EXPECT_TRUE(video.pixel_format == "yuv420p" || video.pixel_format == "yuvj420p")
        << video.pixel_format;
    if (output.VideoCodec == "libx264") {
        EXPECT_TRUE(video.profile == "High" || video.profile == "Main" ||
                    video.profile == "Constrained Baseline" || video.profile == "Baseline")
            << video.profile;
    }
    // The output holds the matrix players assume at its size, so that it shows alike whether
    // or not the file says so; where the encoder or the container carries a colour
    // description, it says what the output holds.
    const bool hd = video.width >= 1280 || video.height > 576;
    const char* const shown_matrix = hd ? "bt709" : video.height == 576 ? "bt470bg" : "smpte170m";
    const bool described = video.matrix != "unknown" || video.primaries != "unknown";
    if (output.VideoCodec == "libx264" || output.FileExt == ".mkv") {
        EXPECT_TRUE(described);
    }
    if (described) {
        // (BT.601's two matrices are one.)
        const bool bt601 = video.matrix == "bt470bg" || video.matrix == "smpte170m";
        EXPECT_TRUE(video.matrix == shown_matrix || (!hd && bt601)) << video.matrix;
        if (source.high_dynamic_range) {
            EXPECT_EQ(video.primaries, "bt709");
            EXPECT_EQ(video.transfer, "bt709");
        }
        EXPECT_EQ(video.range, video.pixel_format == "yuvj420p" ? "pc" : "tv");
    }

    // The colours as a player shows them: HDR as the ffmpeg command's usual recipe maps it to
    // SDR, SDR as the source shows. Compared in 8x8 blocks, which the encoders' loss at these
    // sizes leaves alone.
    const std::string shown_as = std::string("setparams=colorspace=") + shown_matrix +
                                 ":range=" + (video.pixel_format == "yuvj420p" ? "pc" : "tv");
    const std::vector<uint8_t> written =
        first_picture(output.FileName, shown_as, video.width, video.height, "rgb24");
    const std::vector<uint8_t> reference = first_picture(
        input, source.high_dynamic_range ? kToneMapRecipe : "", video.width, video.height, "rgb24");
    ASSERT_FALSE(written.empty());
    const double colours_db = psnr_db(block_means(written, video.width, video.height, 3, 8),
                                      block_means(reference, video.width, video.height, 3, 8));
    EXPECT_GT(colours_db, 30.0) << (source.high_dynamic_range ? "not tone-mapped as SDR"
                                                              : "colours shifted");

    if (source.full_range && video.pixel_format == "yuv420p") {
        // Black and white of the full-range source within the limited range's 16..235 (but for
        // the few pixels an enlarging scaler overshoots at sharp edges).
        const std::vector<uint8_t> planes =
            first_picture(output.FileName, "", video.width, video.height, "yuv420p");
        std::vector<uint8_t> luma(planes.begin(),
                                  planes.begin() + int64_t{video.width} * video.height);
        std::sort(luma.begin(), luma.end());
        EXPECT_GE(luma[luma.size() / 100], 14);
        EXPECT_LE(luma[luma.size() - 1 - luma.size() / 100], 240);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ColourConversion,
                         ::testing::Combine(::testing::ValuesIn(one_preset_per_video_output()),
                                            ::testing::ValuesIn(colour_sources())),
                         [](const ::testing::TestParamInfo<std::tuple<int, ColourSource>>& param) {
                             return "preset" + std::to_string(std::get<0>(param.param)) + "_" +
                                    std::get<1>(param.param).name;
                         });

}  // namespace
}  // namespace velmora::testing
