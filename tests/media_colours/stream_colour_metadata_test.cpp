// What a stream's own metadata says about converting its colours: the brightest level of HDR
// content for the tone curve, and Dolby Vision that no other player can show.
#include <gtest/gtest.h>

#include <cstring>

#include "media/av_holders.h"
#include "media/picture_colours.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace velmora::testing {
namespace {

// Deleter for the holder below. avformat_free_context also frees every stream the context owns, so
// stream_ stays valid only as long as context_ does.
struct OutputContextFree {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

// A stream of an empty container, to carry side data.
class StreamWithSideData {
  public:
    // The context is made in the initializer list, before the body runs, so avformat_new_stream
    // always has a context to attach the stream to.
    StreamWithSideData() : context_(avformat_alloc_context()) {
        stream_ = avformat_new_stream(context_.get(), nullptr);
    }
    // Copies value byte for byte into an av_malloc buffer, which is what av_stream_add_side_data
    // takes. On success the stream owns that buffer, so it is not freed here. Each call adds one
    // entry of the given type.
    template <typename T>
    void add(AVPacketSideDataType type, const T& value) {
        auto* data = static_cast<uint8_t*>(av_malloc(sizeof value));
        std::memcpy(data, &value, sizeof value);
        ASSERT_GE(av_stream_add_side_data(stream_, type, data, sizeof value), 0);
    }
    const AVStream& stream() const { return *stream_; }

  private:
    std::unique_ptr<AVFormatContext, OutputContextFree> context_;
    AVStream* stream_ = nullptr;
};

TEST(StreamColourMetadata, ThePeakComesFromContentLightThenTheMasteringDisplay) {
    StreamWithSideData none;
    // With no side data at all, the peak is 0.0: nothing is known.
    EXPECT_EQ(velmora::media::content_peak_nits(none.stream()), 0.0);

    AVMasteringDisplayMetadata mastering{};
    mastering.has_luminance = 1;
    mastering.max_luminance = {4000, 1};
    mastering.min_luminance = {5, 10000};
    StreamWithSideData mastered;
    mastered.add(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, mastering);
    // The mastering display's maximum is the rational 4000/1, so the peak is 4000 nits. The
    // minimum, 5/10000, plays no part.
    EXPECT_EQ(velmora::media::content_peak_nits(mastered.stream()), 4000.0);

    AVContentLightMetadata light{};
    light.MaxCLL = 1000;
    light.MaxFALL = 400;
    StreamWithSideData both;
    both.add(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, mastering);
    both.add(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, light);
    // MaxCLL 1000 wins over the mastering display's 4000, even though the mastering entry was
    // added first. MaxFALL 400 does not count.
    EXPECT_EQ(velmora::media::content_peak_nits(both.stream()), 1000.0);
}

TEST(StreamColourMetadata, OnlyDolbyVisionWithoutAShownBaseLayerIsExplained) {
    struct Case {
        int profile;
        int base_layer_present;
        int compatibility;  // 0: none, 1: HDR10, 2: SDR, 4: HLG
        bool explained;
    };
    // Profile 5 with no compatible base gets a note. Profile 8 with an HDR10, HLG or SDR
    // compatible base layer gets none. Profile 7 with no base layer present gets a note, although
    // its compatibility is 6.
    for (const Case c : {Case{5, 1, 0, true}, Case{8, 1, 1, false}, Case{8, 1, 4, false},
                         Case{8, 1, 2, false}, Case{7, 0, 6, true}}) {
        AVDOVIDecoderConfigurationRecord record{};
        record.dv_version_major = 1;
        record.dv_profile = static_cast<uint8_t>(c.profile);
        record.bl_present_flag = static_cast<uint8_t>(c.base_layer_present);
        record.dv_bl_signal_compatibility_id = static_cast<uint8_t>(c.compatibility);
        StreamWithSideData stream;
        stream.add(AV_PKT_DATA_DOVI_CONF, record);
        const std::string note = velmora::media::dolby_vision_note(stream.stream());
        EXPECT_EQ(!note.empty(), c.explained) << "profile " << c.profile << ": " << note;
        if (c.explained) {
            EXPECT_NE(note.find("cannot be reproduced"), std::string::npos) << note;
        }
    }
    // A stream with no Dolby Vision record gets an empty note.
    EXPECT_EQ(velmora::media::dolby_vision_note(StreamWithSideData().stream()), "");
}

}  // namespace
}  // namespace velmora::testing
