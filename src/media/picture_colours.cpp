/*
 * Fills in the colour tags a picture leaves open from its size and pixel format, then builds the
 * filter strings that turn HDR or wide-gamut pictures into BT.709 SDR and give the output the
 * matrix players assume at its size. The tags_of overloads read the four tags; assumed_tags
 * completes them, and needs_sdr_conversion decides whether sdr_conversion_filters adds a zscale
 * and tonemap chain. plan_video_colours combines these for a conversion: it picks whether the SDR
 * step runs before or after scaling and how the matrix is changed. set_scaler_colours retunes a
 * swscale context for each frame, and SdrPictureMaker keeps one filter chain keyed on frame size,
 * format, tags and target size, rebuilding it when any of them change.
 */
#include "media/picture_colours.h"

#include <cstdio>
#include <cstring>

#include "media/av_error.h"

extern "C" {
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// Players take an untagged picture for HD from 1280 columns or more than 576 lines.
bool shown_as_hd(int width, int height) {
    // Examples: 1280x720 is HD; 720x576 is not; 1024x600 is HD because 600 > 576.
    return width >= 1280 || height > 576;
}

// 625-line SD (576 and 288 lines) has the EBU primaries; the other SD sizes NTSC's.
bool is_625_line(int height) {
    // Any other height that is not HD, such as 720x480, takes the SMPTE 170M (NTSC) choices.
    return height == 576 || height == 288;
}

// BT.601's two matrices have the same coefficients.
bool same_coefficients(AVColorSpace a, AVColorSpace b) {
    // Maps SMPTE170M onto BT470BG so that the two BT.601 matrices compare equal; every other value
    // compares as itself.
    const auto kind = [](AVColorSpace m) {
        return m == AVCOL_SPC_SMPTE170M ? AVCOL_SPC_BT470BG : m;
    };
    return kind(a) == kind(b);
}

bool is_rgb_or_palette(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // A format without a descriptor counts as neither RGB nor palette.
    return desc && (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

bool is_full_range_format(AVPixelFormat format) {
    // Only the YUVJ formats are full range by format alone; any other format keeps whatever range
    // its tags give.
    switch (format) {
        case AV_PIX_FMT_YUVJ411P:
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ444P:
            return true;
        default:
            return false;
    }
}

// Primaries no wider than BT.709's, which an SDR output may keep as they are.
bool standard_gamut(AVColorPrimaries primaries) {
    // Unspecified counts as standard, so primaries still left open never force a conversion.
    switch (primaries) {
        case AVCOL_PRI_BT709:
        case AVCOL_PRI_BT470M:
        case AVCOL_PRI_BT470BG:
        case AVCOL_PRI_SMPTE170M:
        case AVCOL_PRI_SMPTE240M:
        case AVCOL_PRI_UNSPECIFIED:
            return true;
        default:
            return false;
    }
}

// Passes the transfer, primaries and matrix as the integer values of FFmpeg's enums; the range is
// "pc" only for JPEG range and "tv" for anything else, unspecified included.
std::string zscale_input(const ColourTags& tags) {
    char text[96];
    std::snprintf(text, sizeof text, "tin=%d:pin=%d:min=%d:rin=%s", static_cast<int>(tags.transfer),
                  static_cast<int>(tags.primaries), static_cast<int>(tags.matrix),
                  tags.range == AVCOL_RANGE_JPEG ? "pc" : "tv");
    return text;
}

}  // namespace

ColourTags tags_of(const AVFrame& frame) {
    return {frame.color_primaries, frame.color_trc, frame.colorspace, frame.color_range};
}

ColourTags tags_of(const AVCodecContext& context) {
    return {context.color_primaries, context.color_trc, context.colorspace, context.color_range};
}

ColourTags tags_of(const AVCodecParameters& parameters) {
    return {parameters.color_primaries, parameters.color_trc, parameters.color_space,
            parameters.color_range};
}

// Follows the same size rule that assumed_tags uses to fill an open matrix.
AVColorSpace matrix_players_assume(int width, int height) {
    return shown_as_hd(width, height)
               ? AVCOL_SPC_BT709
               : (is_625_line(height) ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M);
}

ColourTags assumed_tags(ColourTags tags, int width, int height, AVPixelFormat format) {
    const bool hd = shown_as_hd(width, height);
    const bool rgb = is_rgb_or_palette(format);
    // Reserved values are treated as unspecified. RGB pictures take BT.709 primaries at any size.
    if (tags.primaries == AVCOL_PRI_UNSPECIFIED || tags.primaries == AVCOL_PRI_RESERVED ||
        tags.primaries == AVCOL_PRI_RESERVED0) {
        tags.primaries = hd || rgb             ? AVCOL_PRI_BT709
                         : is_625_line(height) ? AVCOL_PRI_BT470BG
                                               : AVCOL_PRI_SMPTE170M;
    }
    if (tags.transfer == AVCOL_TRC_UNSPECIFIED || tags.transfer == AVCOL_TRC_RESERVED ||
        tags.transfer == AVCOL_TRC_RESERVED0) {
        // Only two choices here: unlike the primaries and matrix, SD gets the SMPTE 170M curve
        // whether it is 625-line or not.
        tags.transfer = hd || rgb ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
    }
    // RGB and palette formats always get the RGB matrix; a YUV picture tagged RGB is treated as
    // untagged and given the matrix for its size.
    if (rgb) {
        tags.matrix = AVCOL_SPC_RGB;
    } else if (tags.matrix == AVCOL_SPC_UNSPECIFIED || tags.matrix == AVCOL_SPC_RESERVED ||
               tags.matrix == AVCOL_SPC_RGB) {
        tags.matrix =
            hd ? AVCOL_SPC_BT709 : (is_625_line(height) ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M);
    }
    // RGB and YUVJ formats are forced to full range; any other non-JPEG value, unspecified
    // included, becomes limited range.
    if (rgb || is_full_range_format(format)) {
        tags.range = AVCOL_RANGE_JPEG;
    } else if (tags.range != AVCOL_RANGE_JPEG) {
        tags.range = AVCOL_RANGE_MPEG;
    }
    return tags;
}

// Only PQ and HLG count as HDR; every other transfer, including unspecified, counts as standard.
DynamicRange dynamic_range_of(AVColorTransferCharacteristic transfer) {
    switch (transfer) {
        case AVCOL_TRC_SMPTE2084:
            return DynamicRange::pq;
        case AVCOL_TRC_ARIB_STD_B67:
            return DynamicRange::hlg;
        default:
            return DynamicRange::standard;
    }
}

// Example: BT.2020 primaries with the BT.709 transfer return true for the gamut alone, and
// sdr_conversion_filters then adds no tone curve.
bool needs_sdr_conversion(const ColourTags& assumed) {
    return dynamic_range_of(assumed.transfer) != DynamicRange::standard ||
           !standard_gamut(assumed.primaries);
}

std::string sdr_conversion_filters(const ColourTags& input, double peak_nits, AVColorSpace matrix,
                                   AVPixelFormat output) {
    // Callers can use an empty result to mean that no conversion is needed.
    if (!needs_sdr_conversion(input)) {
        return {};
    }
    // Linear light at 100 nits for SDR white, the gamut in floating point, then back to the
    // BT.709 curve. The tone curve keeps the colours' hue (no desaturation).
    std::string filters =
        "zscale=" + zscale_input(input) + ":t=linear:npl=100,format=gbrpf32le,zscale=p=709";
    // Wide-gamut SDR goes only through linear light and the gamut change; the tone curve is added
    // for PQ and HLG only.
    if (dynamic_range_of(input.transfer) != DynamicRange::standard) {
        filters += ",tonemap=hable:desat=0";
        if (peak_nits > 0) {
            char peak[32];
            // The tone curve's peak is relative to the 100-nit SDR white set above, so a 1000-nit
            // peak gives ":peak=10".
            std::snprintf(peak, sizeof peak, ":peak=%.4g", peak_nits / 100.0);
            filters += peak;
        }
    }
    // Into the output's YUV format here: left to choose, the last step would stay in RGB.
    filters += ",zscale=t=709:m=" + std::to_string(static_cast<int>(matrix)) +
               ":r=tv:d=ordered,format=" + av_get_pix_fmt_name(output);
    return filters;
}

// The content light level's MaxCLL takes precedence; the mastering display's maximum luminance is
// used only when MaxCLL is missing or 0. Each block is copied only when it is at least the
// struct's size.
double content_peak_nits(const AVStream& stream) {
    size_t size = 0;
    if (const uint8_t* data =
            av_stream_get_side_data(&stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        data && size >= sizeof(AVContentLightMetadata)) {
        AVContentLightMetadata light;
        std::memcpy(&light, data, sizeof light);
        if (light.MaxCLL > 0) {
            return light.MaxCLL;
        }
    }
    if (const uint8_t* data =
            av_stream_get_side_data(&stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        data && size >= sizeof(AVMasteringDisplayMetadata)) {
        AVMasteringDisplayMetadata mastering;
        std::memcpy(&mastering, data, sizeof mastering);
        // A positive denominator keeps av_q2d from dividing by zero.
        if (mastering.has_luminance && mastering.max_luminance.den > 0) {
            return av_q2d(mastering.max_luminance);
        }
    }
    return 0.0;
}

std::string dolby_vision_note(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DOVI_CONF, &size);
    // Streams without a Dolby Vision configuration record get no note.
    if (!data || size < sizeof(AVDOVIDecoderConfigurationRecord)) {
        return {};
    }
    AVDOVIDecoderConfigurationRecord record;
    std::memcpy(&record, data, sizeof record);
    // A base layer with a nonzero compatibility id is one that other players can show, so no note
    // is needed.
    if (record.bl_present_flag && record.dv_bl_signal_compatibility_id != 0) {
        return {};  // an HDR10, SDR or HLG base layer, converted as such
    }
    return "The video is Dolby Vision profile " + std::to_string(record.dv_profile) +
           " without a base layer other players show; its colours cannot be reproduced";
}

VideoColours plan_video_colours(const ColourTags& source_tags, int source_width, int source_height,
                                AVPixelFormat source_format, double peak_nits, int width,
                                int height, AVPixelFormat output_format) {
    VideoColours colours;
    // The source's tags are filled in once here; every later step reads colours.source.
    colours.source = assumed_tags(source_tags, source_width, source_height, source_format);
    const bool rgb_output = is_rgb_or_palette(output_format);
    // What players assume at the output's size is what the output holds, whether or not its
    // container can say so.
    const AVColorSpace shown_matrix = matrix_players_assume(width, height);
    // The output range comes from the output pixel format alone, not from the source.
    const AVColorRange range =
        is_full_range_format(output_format) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (needs_sdr_conversion(colours.source)) {
        // (The colour filters take 4:2:0 pictures of even sizes only, which every output is.)
        colours.convert_before_scaling =
            int64_t{width} * height > int64_t{source_width} * source_height &&
            source_width % 2 == 0 && source_height % 2 == 0;
        ColourTags input = colours.source;
        if (!colours.convert_before_scaling) {
            // When scaling comes first, the conversion's input is described as limited range.
            input.range = AVCOL_RANGE_MPEG;  // as the scale filter leaves YUV pictures
        }
        colours.to_sdr = sdr_conversion_filters(input, peak_nits, shown_matrix, output_format);
        // BT.709 primaries and transfer, with the size-based matrix, so the HD/SD rule also holds
        // for converted output.
        colours.output = {AVCOL_PRI_BT709, AVCOL_TRC_BT709, shown_matrix, range};
    } else {
        colours.output = {colours.source.primaries, colours.source.transfer, shown_matrix, range};
        // For an RGB source the scale filter does the RGB-to-YUV step, so its out_color_matrix
        // option picks bt709 for an HD output size and bt601 otherwise.
        if (colours.source.matrix == AVCOL_SPC_RGB) {
            colours.scale_options = shown_matrix == AVCOL_SPC_BT709 ? ":out_color_matrix=bt709"
                                                                    : ":out_color_matrix=bt601";
        } else if (!rgb_output && !same_coefficients(colours.source.matrix, shown_matrix)) {
            // Between HD and SD: the matrix of the output's size, at the output's size.
            const char* const zrange = range == AVCOL_RANGE_JPEG ? "pc" : "tv";
            // Example: a 720x576 BT470BG source scaled to 1280x720 is shown as BT709, so this
            // chain recodes the matrix, keeping the output's range on both sides.
            colours.to_output_matrix =
                std::string("format=") + av_get_pix_fmt_name(output_format) +
                ",zscale=min=" + std::to_string(static_cast<int>(colours.source.matrix)) +
                ":rin=" + zrange + ":m=" + std::to_string(static_cast<int>(shown_matrix)) +
                ":r=" + zrange;
        } else {
            // With the same coefficients the source's exact tag is kept, so SMPTE170M stays
            // SMPTE170M instead of becoming BT470BG.
            colours.output.matrix = colours.source.matrix;
        }
    }
    // An RGB output carries no YUV tags, so every output tag goes back to its unspecified default.
    if (rgb_output) {
        colours.output = {};
    }
    return colours;
}

void set_scaler_colours(SwsContext* scaler, const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // A null scaler, or an RGB or palette input, is left untouched.
    if (!scaler || is_rgb_or_palette(format)) {
        return;
    }
    const ColourTags tags = assumed_tags(tags_of(frame), frame.width, frame.height, format);
    // swscale's coefficient table is looked up by the assumed matrix's enum value.
    const int* wanted = sws_getCoefficients(static_cast<int>(tags.matrix));
    const int wanted_range = tags.range == AVCOL_RANGE_JPEG ? 1 : 0;
    int* inv_table = nullptr;
    int* table = nullptr;
    int src_range = 0;
    int dst_range = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inv_table, &src_range, &table, &dst_range, &brightness,
                                 &contrast, &saturation) < 0) {
        return;
    }
    // Compares the first four coefficients and the input range with what the scaler already holds.
    if (src_range == wanted_range && std::memcmp(inv_table, wanted, 4 * sizeof(int)) == 0) {
        return;  // set already: setting it again rebuilds the scaler's tables
    }
    sws_setColorspaceDetails(scaler, wanted, wanted_range, table, dst_range, brightness, contrast,
                             saturation);
}

// Static: it tells whether SDR conversion is needed from the frame alone, before any chain is
// built.
bool SdrPictureMaker::needed_for(const AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    return needs_sdr_conversion(assumed_tags(tags_of(frame), frame.width, frame.height, format));
}

FramePtr SdrPictureMaker::make(const AVFrame& frame, int width, int height) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // The colour filters take 4:2:0 pictures of even sizes only.
    width += width % 2;
    height += height % 2;
    // The key holds the frame's raw tags, not the assumed ones; assumed_tags is run again only
    // when the chain is rebuilt.
    const Key key{frame.width, frame.height, frame.format, tags_of(frame), width, height};
    if (!(chain_.is_open() && key == key_)) {
        key_ = key;
        const ColourTags assumed = assumed_tags(key.tags, frame.width, frame.height, format);
        // The costly steps run on the smaller of the two pictures.
        const std::string scale =
            "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=bicubic";
        // A frame with odd sides is also scaled first, so that the colour filters get even sizes.
        const bool shrinking = int64_t{width} * height < int64_t{frame.width} * frame.height ||
                               frame.width % 2 != 0 || frame.height % 2 != 0;
        ColourTags scaled = assumed;
        if (shrinking) {
            scaled.range = AVCOL_RANGE_MPEG;  // as the scale filter leaves YUV pictures
        }
        const std::string convert =
            sdr_conversion_filters(scaled, 0.0, AVCOL_SPC_BT709, AV_PIX_FMT_YUV420P);
        const std::string description =
            shrinking ? scale + "," + convert : convert + "," + scale + ",format=yuv420p";
        VideoInputFormat input;
        input.width = frame.width;
        input.height = frame.height;
        input.pixel_format = format;
        input.sample_aspect = frame.sample_aspect_ratio;
        // key_ is already updated here, but a failed open leaves the chain closed, so the next
        // call rebuilds it anyway.
        if (!chain_.open_video(input, description, error_text_)) {
            return nullptr;
        }
    }
    FramePtr made = make_frame();
    if (!made) {
        error_text_ = "Out of memory while converting a picture's colours";
        return nullptr;
    }
    if (const int ret = chain_.filter_one(frame, made.get()); ret < 0) {
        error_text_ = describe_av_error("Cannot convert the picture's colours to SDR", ret);
        // A fresh chain is closed, so the next call fails the is_open test and builds the chain
        // again.
        chain_ = FilterChain();  // built afresh for the next picture
        return nullptr;
    }
    return made;
}

}  // namespace velmora::media
