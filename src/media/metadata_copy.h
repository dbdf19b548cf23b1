// What an output keeps of its input's descriptions: tags, stream languages and titles, chapters,
// as the ffmpeg command line keeps them by default. The muxers map the generic keys ("title",
// "artist", "album", "language", ...) to their own tag systems when the output is started.
#pragma once

#include <cstdint>

#include "media/av_holders.h"

namespace velmora::media {

// The input's global tags onto the output, keys the output already has left alone. As with the
// ffmpeg command line, "duration" goes when the length is limited, and the names of the
// program that made the input ("company_name", "product_name", "product_version") go; unlike
// it, "creation_time" stays: a recording keeps the time it was made. "encoder" is rewritten by
// libavformat when the output is started.
void copy_global_tags(const AVFormatContext* input, AVFormatContext* output, bool length_limited);

// A converted stream's tags (language, title, handler name, ...) and disposition onto the
// stream that carries it, keys the output stream already has left alone. The input's "encoder"
// tag is replaced by this library's name with encoder_name when one is given (as the ffmpeg
// command line names its encoders), else dropped.
void copy_stream_tags(const AVStream* input, AVStream* output, const char* encoder_name);

// The input's chapters with their titles, moved to the output's time line: start_us of input
// time becomes 0 and, when length_us > 0, nothing past length_us is kept. Chapters that end
// before the start are left out. 0, or an FFmpeg error code when memory ran out.
int copy_chapters(const AVFormatContext* input, AVFormatContext* output, int64_t start_us,
                  int64_t length_us);

}  // namespace velmora::media
