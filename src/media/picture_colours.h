// How a picture's colours are coded, and turning what today's cameras record (HDR, wide gamut,
// full range) into the BT.709 SDR pictures every player shows alike.
#pragma once

#include <string>

#include "media/av_holders.h"
#include "media/filter_graph.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace velmora::media {

// The four tags of a picture's colour description.
struct ColourTags {
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;

    bool operator==(const ColourTags&) const = default;
};

ColourTags tags_of(const AVFrame& frame);
ColourTags tags_of(const AVCodecContext& context);
ColourTags tags_of(const AVCodecParameters& parameters);

// What a YUV picture of width x height with these tags is shown as: each tag the file leaves
// open filled in as players fill it in (BT.709 from 720 lines or 1024 columns up, BT.601
// below; limited range unless the pixel format is a full-range one).
ColourTags assumed_tags(ColourTags tags, int width, int height, AVPixelFormat format);

// The matrix players assume for an untagged YUV picture of width x height.
AVColorSpace matrix_players_assume(int width, int height);

enum class DynamicRange { standard, pq, hlg };
DynamicRange dynamic_range_of(AVColorTransferCharacteristic transfer);

// Whether pictures of these (assumed) tags need converting before an SDR BT.709 output can
// show them: HDR transfers always, and primaries wider than BT.709's.
bool needs_sdr_conversion(const ColourTags& assumed);

// The filters that turn pictures with these tags (assumed where the file leaves them open) into
// BT.709 SDR, limited range, with the given matrix, in the YUV format output: linear light, the
// gamut to BT.709, and for HDR the "hable" tone curve (peak_nits > 0 gives the brightest level
// of the content; 0 lets the filter read it from each picture's metadata). Empty when nothing
// needs converting.
std::string sdr_conversion_filters(const ColourTags& input, double peak_nits, AVColorSpace matrix,
                                   AVPixelFormat output);

// The brightest level of the stream's content in nits from its content light level or
// mastering display metadata; 0 when it carries neither.
double content_peak_nits(const AVStream& stream);

// An explanation for the log when the stream is Dolby Vision without a base layer that other
// players show (profile 5): its colours cannot be reproduced. Empty otherwise.
std::string dolby_vision_note(const AVStream& stream);

// How a conversion treats a source's colours. Every YUV output holds the matrix players assume
// at its size, so that it shows alike whether or not its container can describe it.
struct VideoColours {
    ColourTags source;  // the source's tags, assumed where it leaves them open
    // Filters into BT.709 SDR, empty when the source is SDR already; run where the picture is
    // the smaller, before or after the scale filter.
    std::string to_sdr;
    bool convert_before_scaling = false;
    std::string scale_options;     // more options of the scale filter (an RGB source's matrix)
    std::string to_output_matrix;  // at the output's size, after the scale filter
    ColourTags output;             // what the output is tagged with
};

// Plans the colours of a source of source_width x source_height in source_format turned into
// output_format at width x height. peak_nits: see content_peak_nits().
VideoColours plan_video_colours(const ColourTags& source_tags, int source_width, int source_height,
                                AVPixelFormat source_format, double peak_nits, int width,
                                int height, AVPixelFormat output_format);

// Gives a scaler that turns YUV into RGB the matrix and range of the frame (assumed where its
// tags leave them open); the scaler's own default is BT.601 limited for every picture.
void set_scaler_colours(SwsContext* scaler, const AVFrame& frame);

// Turns HDR and wide-gamut frames into BT.709 SDR at a given size, for showing them: the chain
// is built again when the frames' size, format, tags or the size asked for change.
class SdrPictureMaker {
  public:
    // Whether frames like this one need it.
    static bool needed_for(const AVFrame& frame);
    // The frame at width x height (rounded up to even numbers) in BT.709 SDR; null
    // (error_text() says why) when the filters cannot make it.
    FramePtr make(const AVFrame& frame, int width, int height);
    const std::string& error_text() const { return error_text_; }

  private:
    struct Key {
        int width = 0;
        int height = 0;
        int format = -1;
        ColourTags tags;
        int out_width = 0;
        int out_height = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    FilterChain chain_;
    std::string error_text_;
};

}  // namespace velmora::media
