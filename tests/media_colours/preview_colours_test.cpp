// The preview pane and snapshots show what the output will show: HDR tone-mapped to SDR, and
// every picture with its own matrix and range rather than the scaler's BT.601 default.
#include <gtest/gtest.h>

#include "media/av_holders.h"
#include "media/player_picture.h"
#include "media_colours/colour_fixtures.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velmora::testing {
namespace {

using velmora::media::FramePtr;

// The first decoded picture of a file's video.
FramePtr decode_first_picture(const std::filesystem::path& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return nullptr;
    }
    velmora::media::InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) {
        return nullptr;
    }
    velmora::media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    velmora::media::PacketPtr packet = velmora::media::make_packet();
    FramePtr frame = velmora::media::make_frame();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder.get(), packet.get());
        }
        av_packet_unref(packet.get());
        if (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            return frame;
        }
    }
    avcodec_send_packet(decoder.get(), nullptr);
    return avcodec_receive_frame(decoder.get(), frame.get()) >= 0 ? std::move(frame) : nullptr;
}

class PreviewColours : public ::testing::TestWithParam<ColourSource> {
  protected:
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
};
TempDir* PreviewColours::dir_ = nullptr;

// What a correct SDR rendering of the source looks like, in RGB at width x height, scaled with
// the scaler's flags.
std::vector<uint8_t> reference_rgb(const ColourSource& source, const std::filesystem::path& file,
                                   int width, int height, const char* scale_flags) {
    return first_picture(file, source.high_dynamic_range ? kToneMapRecipe : "", width, height,
                         "rgb24", scale_flags);
}

TEST_P(PreviewColours, PaneAndSnapshotShowTheSourceAsTheOutputWill) {
    const ColourSource& source = GetParam();
    ASSERT_TRUE(make_colour_source(source, dir_->path()));
    const std::filesystem::path file = dir_->path() / source.file;
    const FramePtr frame = decode_first_picture(file);
    ASSERT_NE(frame, nullptr);

    // The snapshot: the picture at its own size.
    const velmora::media::RgbPicture snapshot = velmora::media::frame_to_rgb(*frame);
    ASSERT_EQ(snapshot.width, source.width);
    const double snapshot_db =
        psnr_db(snapshot.rgb, reference_rgb(source, file, source.width, source.height, "bicubic"));
    EXPECT_GT(snapshot_db, source.high_dynamic_range ? 28.0 : 40.0);

    // The pane: letterboxed into a display of the picture's shape at half its size.
    // The pane at its smallest, 200 x 124: the picture letterboxed into it, an odd number of
    // lines high.
    const int display_width = 200;
    const int display_height = 124;
    velmora::media::DisplayScaler scaler;
    const velmora::media::VideoPicture shown = scaler.scale(*frame, display_width, display_height);
    ASSERT_NE(shown.lines, nullptr);
    const velmora::media::FitRect fit =
        velmora::media::fit_into(frame->width, frame->height, 1, 1, display_width, display_height);
    const int width = fit.width;
    const int height = fit.height;
    std::vector<uint8_t> shown_rgb;
    for (int y = fit.y; y < fit.y + height; ++y) {
        for (int x = fit.x; x < fit.x + width; ++x) {
            const uint32_t word = shown.pixel(x, y);
            shown_rgb.push_back(static_cast<uint8_t>(word >> 16));
            shown_rgb.push_back(static_cast<uint8_t>(word >> 8));
            shown_rgb.push_back(static_cast<uint8_t>(word));
        }
    }
    // (SDR pictures are shrunk by the pane's quick scaler; HDR ones on their way to SDR.)
    const char* flags = source.high_dynamic_range ? "bicubic" : "fast_bilinear";
    EXPECT_GT(psnr_db(shown_rgb, reference_rgb(source, file, width, height, flags)),
              source.high_dynamic_range ? 28.0 : 36.0);
}

INSTANTIATE_TEST_SUITE_P(Sources, PreviewColours, ::testing::ValuesIn(colour_sources()),
                         [](const ::testing::TestParamInfo<ColourSource>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmora::testing
