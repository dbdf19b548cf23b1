#include "media/picture_orientation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavutil/display.h>
}

namespace velmora::media {
namespace {

// Within this many degrees of a quarter turn counts as that turn.
constexpr double kTurnTolerance = 1.0;
// The widest picture a sample aspect may stretch to.
constexpr int64_t kMaxShownWidth = 16384;

bool near_angle(double theta, double angle) {
    return std::fabs(theta - angle) < kTurnTolerance;
}

}  // namespace

PictureTurn turn_for_matrix(const int32_t* matrix) {
    PictureTurn turn;
    if (!matrix) {
        return turn;
    }
    // The clockwise turn in whole degrees, in [0, 360); NaN for a matrix that scales to
    // nothing, which is then left alone.
    double theta = -std::round(av_display_rotation_get(matrix));
    if (!std::isfinite(theta)) {
        return turn;
    }
    theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
    // The matrix's signs tell a turn from a turn with a mirror: [3] for the quarter turns,
    // [0] and [4] for the half turn and for no turn at all.
    if (near_angle(theta, 90.0)) {
        turn.filters = matrix[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
        turn.swaps_size = true;
    } else if (near_angle(theta, 180.0)) {
        if (matrix[0] < 0) {
            turn.filters = "hflip";
        }
        if (matrix[4] < 0) {
            turn.filters += turn.filters.empty() ? "vflip" : ",vflip";
        }
    } else if (near_angle(theta, 270.0)) {
        turn.filters = matrix[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
        turn.swaps_size = true;
    } else if (std::fabs(theta) > kTurnTolerance) {
        // Odd angles turn inside the same frame size, the corners cut off.
        char text[64];
        std::snprintf(text, sizeof text, "rotate=%f*PI/180", theta);
        turn.filters = text;
    } else if (matrix[4] < 0) {
        turn.filters = "vflip";
    }
    return turn;
}

PictureTurn turn_for_stream(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) {
        return {};
    }
    return turn_for_matrix(reinterpret_cast<const int32_t*>(data));
}

AVRational picture_sample_aspect(AVFormatContext* format, AVStream* stream, const AVFrame* frame) {
    // The library's rule; it does not change the frame despite taking it non-const.
    return av_guess_sample_aspect_ratio(format, stream, const_cast<AVFrame*>(frame));
}

AVRational turned_sample_aspect(AVRational sample_aspect, const PictureTurn& turn) {
    if (!turn.swaps_size || sample_aspect.num <= 0 || sample_aspect.den <= 0) {
        return sample_aspect;
    }
    return AVRational{sample_aspect.den, sample_aspect.num};
}

ShownSize shown_size(int width, int height, AVRational sample_aspect, const PictureTurn& turn) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    ShownSize size{turn.swaps_size ? height : width, turn.swaps_size ? width : height};
    const AVRational sar = turned_sample_aspect(sample_aspect, turn);
    if (sar.num > 0 && sar.den > 0) {
        // Bounded, so that a damaged aspect cannot ask for an enormous picture.
        const int64_t shown = av_rescale(size.width, sar.num, sar.den);
        size.width = static_cast<int>(std::clamp<int64_t>(shown, 1, kMaxShownWidth));
    }
    return size;
}

}  // namespace velmora::media
