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

}  // namespace

FramePtr make_rgb_frame(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    FramePtr frame = make_frame();
    if (!frame) {
        return nullptr;
    }
    frame->format = AV_PIX_FMT_RGB24;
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

VideoPicture DisplayScaler::scale(const AVFrame& frame, int display_width, int display_height) {
    const FitRect fit = fit_into(frame.width, frame.height, frame.sample_aspect_ratio.num,
                                 frame.sample_aspect_ratio.den, display_width, display_height);
    if (fit.width <= 0 || frame.format < 0) {
        return {};
    }
    // The cached call frees the old scaler itself when it needs a new one.
    scaler_.reset(sws_getCachedContext(
        scaler_.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        fit.width, fit.height, AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) {
        return {};
    }
    if (!scaled_ || scaled_->width != fit.width || scaled_->height != fit.height) {
        scaled_ = make_rgb_frame(fit.width, fit.height);
    }
    if (!scaled_ || !scale_frame(scaler_.get(), frame, *scaled_)) {
        return {};
    }
    const int display_stride = display_width * 3;
    const bool same_layout = display_width == display_width_ && display_height == display_height_ &&
                             fit.x == last_fit_.x && fit.y == last_fit_.y &&
                             fit.width == last_fit_.width && fit.height == last_fit_.height;
    if (!same_layout) {
        // Black bars around the picture; they stay black while the layout holds.
        display_.assign(static_cast<size_t>(display_stride) * display_height, 0);
        display_width_ = display_width;
        display_height_ = display_height;
        last_fit_ = fit;
    }
    const size_t line_bytes = static_cast<size_t>(fit.width) * 3;
    for (int y = 0; y < fit.height; ++y) {
        std::memcpy(&display_[static_cast<size_t>(fit.y + y) * display_stride + fit.x * 3],
                    scaled_->data[0] + static_cast<ptrdiff_t>(y) * scaled_->linesize[0],
                    line_bytes);
    }
    return {display_.data(), display_width, display_height, display_stride};
}

RgbPicture frame_to_rgb(const AVFrame& frame) {
    RgbPicture picture;
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0) {
        return picture;
    }
    const ShownSize size = shown_size(frame.width, frame.height, frame.sample_aspect_ratio, {});
    SwsContextPtr scaler(sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), size.width,
        size.height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler) {
        return picture;
    }
    const FramePtr scaled = make_rgb_frame(size.width, size.height);
    if (!scaled || !scale_frame(scaler.get(), frame, *scaled)) {
        return picture;
    }
    const size_t line_bytes = static_cast<size_t>(size.width) * 3;
    picture.rgb.resize(line_bytes * size.height);
    for (int y = 0; y < size.height; ++y) {
        std::memcpy(&picture.rgb[line_bytes * y],
                    scaled->data[0] + static_cast<ptrdiff_t>(y) * scaled->linesize[0], line_bytes);
    }
    picture.width = size.width;
    picture.height = size.height;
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
    // The chain gets a new reference, so the frame stays whole when the filters fail.
    FramePtr reference(av_frame_clone(frame.get()));
    if (!turned_ || !reference) {
        error_text_ = "Out of memory while turning a picture";
        return frame;
    }
    int ret = chain_.push(reference.get());
    if (ret >= 0) {
        ret = chain_.pull(turned_.get());
    }
    if (ret < 0) {
        error_text_ = describe_av_error("Cannot turn the picture upright", ret);
        chain_ = FilterChain();  // built afresh for the next frame
        return frame;
    }
    FramePtr upright = std::move(turned_);
    turned_ = make_frame();
    return upright;
}

}  // namespace velmora::media
