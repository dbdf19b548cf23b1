// Turning decoded video frames into RGB pictures: turned upright, letterboxed at the display
// size for the screen, and at the video's own shown size for snapshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/av_holders.h"
#include "media/filter_graph.h"
#include "media/picture_colours.h"
#include "media/picture_orientation.h"
#include "media/player_types.h"

namespace velmora::media {

// Where a picture lands inside the display.
struct FitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the frame's shape (sample aspect sar_num:sar_den, 0 or negative
// meaning square pixels) that fits centred into display_width x display_height.
FitRect fit_into(int frame_width, int frame_height, int sar_num, int sar_den, int display_width,
                 int display_height);

// Scales frames straight into a letterboxed display-size VideoPicture, reusing its scaler and
// its picture.
class DisplayScaler {
  public:
    // The picture stays valid until the next call; nothing (rgb null) when the frame cannot be
    // scaled.
    VideoPicture scale(const AVFrame& frame, int display_width, int display_height);

  private:
    SwsContextPtr scaler_;
    FramePtr display_;  // the VideoPicture's pixels at the display size, lines aligned
    SdrPictureMaker sdr_;
};

// A frame of width x height (RGB24 unless told) whose lines and end have the alignment and the
// spare room the scaler writes into (it may write whole blocks of pixels past a line's end);
// null when out of memory or the size is not usable.
FramePtr make_rgb_frame(int width, int height, AVPixelFormat format = AV_PIX_FMT_RGB24);

// Scales frame into target (made by make_rgb_frame) over its whole size; false when the
// scaler cannot be set up or converts nothing.
bool scale_frame(SwsContext* scaler, const AVFrame& frame, AVFrame& target);

// The frame as RGB24 at its shown size: its height, and its width stretched or narrowed by its
// sample aspect; HDR and wide-gamut pictures in BT.709 SDR. 0 x 0 when it cannot be converted.
RgbPicture frame_to_rgb(const AVFrame& frame);
// The frame as RGB24 at width x height.
RgbPicture frame_to_rgb(const AVFrame& frame, int width, int height);

// Turns decoded frames upright with a stream's turn filters; the filter chain is rebuilt when
// the frames' size or format changes.
class FrameTurner {
  public:
    FrameTurner(PictureTurn turn, AVRational time_base);
    // The upright frame; the frame as it came when the filters cannot take it (error_text()
    // then says why).
    FramePtr turn(FramePtr frame);
    const std::string& error_text() const { return error_text_; }

  private:
    PictureTurn turn_;
    VideoInputFormat input_;
    FilterChain chain_;
    FramePtr turned_;
    std::string error_text_;
};

}  // namespace velmora::media
