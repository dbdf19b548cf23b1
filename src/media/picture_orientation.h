// How a video stream's pictures are turned upright and given their shape, the way the ffmpeg
// command line does it: the stream's display matrix chooses transpose, flip or rotate filters,
// and a sample aspect set by the container wins over the one in the coded pictures. Shared by
// the conversion and the preview player.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmora::media {

// The filters that turn a decoded picture upright.
struct PictureTurn {
    std::string filters;      // a libavfilter chain such as "transpose=clock"; "" when upright
    bool swaps_size = false;  // a quarter turn: width and height trade places

    bool upright() const { return filters.empty(); }
};

// What a display matrix (nine 16.16 / 2.30 fixed-point numbers, as in the display matrix side
// data) asks for; null or a matrix that describes no picture at all: nothing.
PictureTurn turn_for_matrix(const int32_t* matrix);

// What the stream's display matrix side data asks for; nothing when it has none.
PictureTurn turn_for_stream(const AVStream& stream);

// The sample aspect a decoded picture of the stream is shown with: the stream's (set by the
// container) when it has a valid one, else the frame's (from the coded picture); with a null
// frame, the codec parameters'. {0, 1} when unknown.
AVRational picture_sample_aspect(AVFormatContext* format, AVStream* stream, const AVFrame* frame);

// The sample aspect after the turn: a quarter turn inverts it, as the transpose filter does.
AVRational turned_sample_aspect(AVRational sample_aspect, const PictureTurn& turn);

// The size width x height pixels of sample aspect sample_aspect are seen at once turned
// upright: the upright size with its width stretched or narrowed to the display aspect.
struct ShownSize {
    int width = 0;
    int height = 0;
};
ShownSize shown_size(int width, int height, AVRational sample_aspect, const PictureTurn& turn);

}  // namespace velmora::media
