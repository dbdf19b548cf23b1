// Setting up the decoder of one stream of an opened input (media::open_input), the one way
// the conversion, the preview player and its snapshots do it: the stream's parameters and time
// base, the guessed frame rate of a video, the threads, and how much work the decoder may
// leave out.
#pragma once

#include <string>

#include "media/av_holders.h"

namespace velmora::media {

// How exactly the pictures must come out.
enum class PictureDetail {
    // Every picture as coded: conversions and snapshots.
    full,
    // For a screen much smaller than the picture: the decoder leaves out its loop filter
    // (deblocking), which a picture shrunk that much cannot show, and decoders that can
    // decode at a reduced size do so down to DecoderSettings::lowres.
    shrunk,
};

// How many threads decode.
enum class DecoderThreads {
    automatic,  // as many as the machine has (frame threads where the decoder has them)
    one,        // a single thread: the least work in all, and no hand-over between threads
};

struct DecoderSettings {
    PictureDetail detail = PictureDetail::full;
    DecoderThreads threads = DecoderThreads::automatic;
    // With PictureDetail::shrunk: decode at 1/2^lowres of the size, as far as the decoder
    // can (it is lowered to the decoder's own limit).
    int lowres = 0;
};

// Why a decoder could not be set up.
enum class DecoderFailure {
    none,
    no_decoder,  // FFmpeg has no decoder for the stream's codec
    out_of_memory,
    refused,  // the decoder refused the stream's parameters
};

struct DecoderError {
    DecoderFailure failure = DecoderFailure::none;
    std::string text;  // e.g. "No decoder for \"h264\"", without the file's name
};

// The opened decoder of input->streams[stream_index]; null with error filled when it cannot
// be set up.
CodecContextPtr open_stream_decoder(AVFormatContext* input, int stream_index,
                                    const DecoderSettings& settings, DecoderError& error);

// The largest lowres factor the stream's decoder supports (0 when it has none).
int decoder_max_lowres(const AVStream& stream);

}  // namespace velmora::media
