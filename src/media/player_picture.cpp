#include "media/player_picture.h"

#include <algorithm>
#include <cstring>

#include "media/av_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// Line alignment of the scaler's targets: enough for the widest vector code.
constexpr int kLineAlign = 64;
// What a VideoPicture holds: 32-bit words 0xffRRGGBB in the machine's byte order.
constexpr AVPixelFormat kShownFormat = AV_PIX_FMT_RGB32;
constexpr uint32_t kOpaqueBlack = 0xff000000u;

}  // namespace

FramePtr make_rgb_frame(int width, int height, AVPixelFormat format) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    FramePtr frame = make_frame();
    if (!frame) {
        return nullptr;
    }
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // FFmpeg's own buffers: the width rounded up until the line is aligned, and padding after
    // the last line, as its filters give the scaler.
    if (av_frame_get_buffer(frame.get(), kLineAlign) < 0) {
        return nullptr;
    }
    return frame;
}

bool scale_frame(SwsContext* scaler, const AVFrame& frame, AVFrame& target) {
    if (!scaler || frame.height <= 0) {
        return false;
    }
    return sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, target.data,
                     target.linesize) > 0;
}

FitRect fit_into(int frame_width, int frame_height, int sar_num, int sar_den, int display_width,
                 int display_height) {
    if (frame_width <= 0 || frame_height <= 0 || display_width <= 0 || display_height <= 0) {
        return {};
    }
    if (sar_num <= 0 || sar_den <= 0) {
        sar_num = 1;
        sar_den = 1;
    }
    // Shown width : height is frame_width * sar_num : frame_height * sar_den.
    const int64_t shape_w = int64_t{frame_width} * sar_num;
    const int64_t shape_h = int64_t{frame_height} * sar_den;
    FitRect fit;
    if (shape_w * display_height >= shape_h * display_width) {
        fit.width = display_width;
        fit.height = static_cast<int>((shape_h * display_width + shape_w / 2) / shape_w);
    } else {
        fit.height = display_height;
        fit.width = static_cast<int>((shape_w * display_height + shape_h / 2) / shape_h);
    }
    fit.width = std::clamp(fit.width, 1, display_width);
    fit.height = std::clamp(fit.height, 1, display_height);
    fit.x = (display_width - fit.width) / 2;
    fit.y = (display_height - fit.height) / 2;
    return fit;
}

VideoPicture DisplayScaler::scale(const AVFrame& decoded, int display_width, int display_height) {
    const FitRect fit = fit_into(decoded.width, decoded.height, decoded.sample_aspect_ratio.num,
                                 decoded.sample_aspect_ratio.den, display_width, display_height);
    if (fit.width <= 0 || decoded.format < 0) {
        return {};
    }
    // HDR and wide-gamut pictures are shown as the conversion would write them.
    FramePtr sdr;
    if (SdrPictureMaker::needed_for(decoded)) {
        sdr = sdr_.make(decoded, fit.width, fit.height);
        if (!sdr) {
            return {};
        }
    }
    const AVFrame& frame = sdr ? *sdr : decoded;
    // The cached call frees the old scaler itself when it needs a new one.
    scaler_.reset(sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        fit.width, fit.height, kShownFormat, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) {
        return {};
    }
    set_scaler_colours(scaler_.get(), frame);
    if (!display_ || display_->width != display_width || display_->height != display_height) {
        display_ = make_rgb_frame(display_width, display_height, kShownFormat);
        if (!display_) {
            return {};
        }
    }
    // Straight into its place in the display picture. The scaler may write whole blocks of
    // pixels past the end of a line, into the bars beside and below the picture: the bars are
    // painted black again afterwards. Past the display picture's last line it only reaches the
    // padding FFmpeg's buffer has for that.
    uint8_t* const lines = display_->data[0];
    const int stride = display_->linesize[0];
    uint8_t* const target[4] = {lines + static_cast<ptrdiff_t>(fit.y) * stride + fit.x * 4, nullptr,
                                nullptr, nullptr};
    const int target_linesize[4] = {stride, 0, 0, 0};
    if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, target,
                  target_linesize) <= 0) {
        return {};
    }
    for (int y = 0; y < display_height; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(lines + static_cast<ptrdiff_t>(y) * stride);
        if (y < fit.y || y >= fit.y + fit.height) {
            std::fill(line, line + display_width, kOpaqueBlack);
        } else {
            std::fill(line, line + fit.x, kOpaqueBlack);
            std::fill(line + fit.x + fit.width, line + display_width, kOpaqueBlack);
        }
    }
    return {lines, display_width, display_height, stride};
}

RgbPicture frame_to_rgb(const AVFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0) {
        return {};
    }
    const ShownSize size = shown_size(frame.width, frame.height, frame.sample_aspect_ratio, {});
    return frame_to_rgb(frame, size.width, size.height);
}

RgbPicture frame_to_rgb(const AVFrame& decoded, int width, int height) {
    RgbPicture picture;
    if (decoded.width <= 0 || decoded.height <= 0 || decoded.format < 0 || width <= 0 ||
        height <= 0) {
        return picture;
    }
    FramePtr sdr;
    if (SdrPictureMaker::needed_for(decoded)) {
        SdrPictureMaker maker;
        sdr = maker.make(decoded, width, height);
        if (!sdr) {
            return picture;
        }
    }
    const AVFrame& frame = sdr ? *sdr : decoded;
    SwsContextPtr scaler(sws_getContext(frame.width, frame.height,
                                        static_cast<AVPixelFormat>(frame.format), width, height,
                                        AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        return picture;
    }
    set_scaler_colours(scaler.get(), frame);
    const FramePtr scaled = make_rgb_frame(width, height);
    if (!scaled || !scale_frame(scaler.get(), frame, *scaled)) {
        return picture;
    }
    const size_t line_bytes = static_cast<size_t>(width) * 3;
    picture.rgb.resize(line_bytes * height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(&picture.rgb[line_bytes * y],
                    scaled->data[0] + static_cast<ptrdiff_t>(y) * scaled->linesize[0], line_bytes);
    }
    picture.width = width;
    picture.height = height;
    return picture;
}

FrameTurner::FrameTurner(PictureTurn turn, AVRational time_base) : turn_(std::move(turn)) {
    input_.time_base = time_base;
}

FramePtr FrameTurner::turn(FramePtr frame) {
    if (turn_.upright() || !frame) {
        return frame;
    }
    const bool same_input = chain_.is_open() && input_.width == frame->width &&
                            input_.height == frame->height && input_.pixel_format == frame->format;
    if (!same_input) {
        input_.width = frame->width;
        input_.height = frame->height;
        input_.pixel_format = static_cast<AVPixelFormat>(frame->format);
        input_.sample_aspect = frame->sample_aspect_ratio;
        if (!chain_.open_video(input_, turn_.filters, error_text_)) {
            return frame;
        }
    }
    if (!turned_) {
        turned_ = make_frame();
    }
    if (!turned_) {
        error_text_ = "Out of memory while turning a picture";
        return frame;
    }
    if (const int ret = chain_.filter_one(*frame, turned_.get()); ret < 0) {
        error_text_ = describe_av_error("Cannot turn the picture upright", ret);
        chain_ = FilterChain();  // built afresh for the next frame
        return frame;
    }
    FramePtr upright = std::move(turned_);
    turned_ = make_frame();
    return upright;
}

}  // namespace velmora::media
