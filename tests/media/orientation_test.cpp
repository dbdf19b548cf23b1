// Converted pictures come out upright and in shape, as the ffmpeg command line makes them:
// display matrices of phone videos are applied (and not left in the output), and a sample
// aspect set by the container is kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "media/av_holders.h"
#include "media/conversion_check.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

extern "C" {
#include <libavutil/display.h>
}

namespace velmora::testing {
namespace {

using velmora::media::TOutputOptions;

// The first picture of a file's video as RGB24, and whether its stream still asks to be turned.
struct FirstPicture {
    std::string error;
    int width = 0;
    int height = 0;
    bool turn_tagged = false;  // a display matrix other than "as stored"
    std::vector<uint8_t> rgb;

    bool red_at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] > 160 && p[1] < 96 && p[2] < 96;
    }
    // Which corner is red: "top-left", "top-right", "bottom-left", "bottom-right"; "none" or
    // "several" otherwise. The red corner of the fixtures covers a quarter of each side.
    std::string red_corner() const {
        const int left = width / 8;
        const int right = width - 1 - width / 8;
        const int top = height / 8;
        const int bottom = height - 1 - height / 8;
        const std::pair<const char*, bool> corners[] = {
            {"top-left", red_at(left, top)},
            {"top-right", red_at(right, top)},
            {"bottom-left", red_at(left, bottom)},
            {"bottom-right", red_at(right, bottom)},
        };
        std::string found = "none";
        for (const auto& [name, red] : corners) {
            if (red) {
                found = found == "none" ? name : "several";
            }
        }
        return found;
    }
};

FirstPicture first_picture(const std::string& path) {
    using namespace velmora::media;
    FirstPicture picture;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        picture.error = "cannot open " + path;
        return picture;
    }
    InputContextPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        picture.error = "no stream information in " + path;
        return picture;
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0) {
        picture.error = "no video in " + path;
        return picture;
    }
    const AVStream* stream = format->streams[index];
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix) {
        int32_t identity[9];
        av_display_rotation_set(identity, 0.0);
        picture.turn_tagged =
            size < sizeof identity || std::memcmp(matrix, identity, sizeof identity) != 0;
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        picture.error = "cannot decode " + path;
        return picture;
    }
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    bool have_frame = false;
    bool draining = false;
    while (!have_frame) {
        if (!draining) {
            const int ret = av_read_frame(format.get(), packet.get());
            if (ret < 0) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index == index) {
                avcodec_send_packet(decoder.get(), packet.get());
            }
            av_packet_unref(packet.get());
        }
        const int ret = avcodec_receive_frame(decoder.get(), frame.get());
        if (ret == 0) {
            have_frame = true;
        } else if (ret != AVERROR(EAGAIN)) {
            picture.error = "no picture in " + path;
            return picture;
        }
    }
    picture.width = frame->width;
    picture.height = frame->height;
    SwsContextPtr scaler(sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
        frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
    // Room past the last line: the scaler may write a little beyond it.
    picture.rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3 + 64);
    uint8_t* planes[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {frame->width * 3, 0, 0, 0};
    if (!scaler || sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                             strides) <= 0) {
        picture.error = "cannot convert the picture of " + path;
    }
    return picture;
}

TOutputOptions mp4_output(const std::string& path) {
    TOutputOptions output = preset_like(".mp4", "mpeg4", "aac");
    output.FileName = path;
    return output;
}

// How the source is tagged, and what a conversion must make of its 320 x 240 picture whose
// top-left corner is red. The expectations are what ffmpeg 5.1 gives for the same files.
struct TurnCase {
    const char* name;
    int rotate;        // ffmpeg's rotate metadata; 0: none
    int matrix[4];     // a b / c d written into the track header; all 0: left as made
    const char* size;  // the size the user chose; "": the source's
    const char* filters;
    int width;
    int height;
    const char* red_corner;
};

TEST(Orientation, DisplayMatricesTurnThePicturesAndLeaveNoTagInTheOutput) {
    const TurnCase cases[] = {
        {"untagged", 0, {}, "", "", 320, 240, "top-left"},
        {"rotate 90", 90, {}, "", "", 240, 320, "bottom-left"},
        {"rotate 180", 180, {}, "", "", 320, 240, "bottom-right"},
        {"rotate 270", 270, {}, "", "", 240, 320, "top-right"},
        {"mirrored top to bottom", 0, {1, 0, 0, -1}, "", "", 320, 240, "bottom-left"},
        {"mirrored left to right", 0, {-1, 0, 0, 1}, "", "", 320, 240, "top-right"},
        {"transposed", 0, {0, 1, 1, 0}, "", "", 240, 320, "top-left"},
        {"transposed the other way", 0, {0, -1, -1, 0}, "", "", 240, 320, "bottom-right"},
        // A chosen size and the user's filters apply to the upright picture.
        {"rotate 90 to a chosen size", 90, {}, "160x120", "", 160, 120, "bottom-left"},
        {"rotate 90 then cropped", 90, {}, "", "crop=iw/2:ih:0:0", 120, 320, "bottom-left"},
    };
    TempDir dir;
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = dir.path() / "source.mp4";
        ASSERT_TRUE(make_corner_clip(source, 320, 240, c.rotate));
        const int* m = c.matrix;
        if (m[0] != 0 || m[1] != 0 || m[2] != 0 || m[3] != 0) {
            ASSERT_TRUE(set_mp4_track_matrix(source, m[0], m[1], m[2], m[3]));
        }
        TOutputOptions output = mp4_output(dir.file("turned.mp4"));
        output.FrameSize = c.size;
        output.VideoFilters = c.filters;
        const ConversionOutcome outcome = convert_file(source, output);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;

        const FirstPicture picture = first_picture(output.FileName);
        ASSERT_TRUE(picture.error.empty()) << picture.error;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_FALSE(picture.turn_tagged);
        EXPECT_EQ(picture.red_corner(), c.red_corner);
    }
}

// A 720 x 576 picture shown at 16:9 through the container's sample aspect alone (64:45), as
// `ffmpeg -c copy -aspect 16:9` or a Matroska muxer's display size makes it.
struct AspectCase {
    const char* name;
    bool turned;  // also tagged with a quarter turn
    const char* size;
    const char* aspect;
    int width;
    int height;
    double display_aspect;
};

TEST(Orientation, TheContainersSampleAspectKeepsTheDisplayShape) {
    TempDir dir;
    const auto square = dir.path() / "square.mkv";
    const auto wide = dir.path() / "wide.mkv";
    const auto turned = dir.path() / "wide_turned.mp4";
    ASSERT_TRUE(make_av_clip(square, 0.4, 720, 576, 25));
    ASSERT_TRUE(run_ffmpeg("-i '" + square.string() + "' -c copy -aspect 16:9", wide));
    ASSERT_TRUE(run_ffmpeg(
        "-i '" + square.string() + "' -an -c copy -aspect 16:9 -metadata:s:v rotate=90", turned));
    const AspectCase cases[] = {
        {"source size: the sample aspect stays", false, "", "", 720, 576, 16.0 / 9.0},
        {"another size: the display aspect stays", false, "640x480", "", 640, 480, 16.0 / 9.0},
        {"a chosen aspect wins", false, "", "4:3", 720, 576, 4.0 / 3.0},
        {"turned: the sample aspect turns too", true, "", "", 576, 720, 9.0 / 16.0},
        {"turned to another size", true, "360x640", "", 360, 640, 9.0 / 16.0},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        TOutputOptions output = mp4_output(dir.file("shaped.mp4"));
        output.FrameSize = c.size;
        output.FrameAspectRatio = c.aspect;
        const ConversionOutcome outcome = convert_file(c.turned ? turned : wide, output);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
        ExpectedStreams expected;
        expected.video_codec = "mpeg4";
        expected.width = c.width;
        expected.height = c.height;
        expected.display_aspect = c.display_aspect;
        expected.audio_codec = c.turned ? "" : "aac";
        expect_streams(outcome.facts, expected);
    }
}

}  // namespace
}  // namespace velmora::testing
