// The cover picture of an audio file (an attached picture: ID3v2 APIC, FLAC PICTURE, MP4 covr,
// a Matroska image attachment) carried into an audio output whose container holds one.
#pragma once

#include <string>

#include "media/av_holders.h"

namespace velmora::media {

// Index of the input's first attached picture that holds a picture, or -1.
int find_cover_stream(const AVFormatContext* input);

// Whether this muxer stores an attached picture as a cover: MP3 (ID3v2), FLAC, MP4 and M4A.
// (FFmpeg's mov, 3gp, Ogg, ASF and Matroska muxers drop it or would make it a video track.)
bool takes_cover(const AVOutputFormat* format);

// Whether this muxer's cover can hold pictures of this codec as they are.
bool takes_cover_codec(const AVOutputFormat* format, AVCodecID codec_id);

// The cover as it goes into the output: the picture's packet and what it is.
struct CoverPicture {
    PacketPtr packet;
    AVCodecID codec_id = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
};

// The cover of stream as format takes it: its own bytes when the container holds that codec,
// else decoded and encoded as PNG. False with error_text when that fails.
bool prepare_cover(const AVStream& stream, const AVOutputFormat* format, CoverPicture& cover,
                   std::string& error_text);

}  // namespace velmora::media
