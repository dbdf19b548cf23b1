#include "media/player_full_picture.h"

#include <atomic>

#include "media/decoder_setup.h"
#include "media/picture_orientation.h"
#include "media/player_picture.h"

namespace velmora::media {
namespace {

// Enough pictures for the longest distance between key frames the preview is used with; a
// file whose timestamps never reach the picture is given up on after that many.
constexpr int kMostPicturesDecoded = 1200;

// Gives the picture its display aspect and turns it upright, as the player does.
FramePtr as_shown(FramePtr frame, AVFormatContext* input, AVStream* stream) {
    frame->sample_aspect_ratio = picture_sample_aspect(input, stream, frame.get());
    FrameTurner turner(turn_for_stream(*stream), stream->time_base);
    return turner.turn(std::move(frame));
}

}  // namespace

FramePtr decode_full_picture(const std::string& path, const InputOpener& opener, int stream_index,
                             int64_t timestamp, std::string& error_text) {
    if (timestamp == AV_NOPTS_VALUE) {
        error_text = "The picture has no timestamp to find it again by";
        return nullptr;
    }
    const std::atomic<bool> stop{false};
    InputContextPtr input = opener(path, error_text, &stop);
    if (!input) {
        return nullptr;
    }
    if (stream_index < 0 || static_cast<unsigned>(stream_index) >= input->nb_streams ||
        input->streams[stream_index]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        error_text = "The file's video stream changed";
        return nullptr;
    }
    AVStream* stream = input->streams[stream_index];
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != stream_index) {
            input->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    DecoderError decoder_error;
    CodecContextPtr decoder = open_stream_decoder(input.get(), stream_index, {}, decoder_error);
    if (!decoder) {
        error_text = decoder_error.text;
        return nullptr;
    }
    // The key frame at or before the picture; a file that cannot seek is read from its start.
    avformat_seek_file(input.get(), stream_index, INT64_MIN, timestamp, timestamp, 0);
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    FramePtr before;  // the last picture before the timestamp
    if (!packet || !frame) {
        error_text = "Out of memory";
        return nullptr;
    }
    bool draining = false;
    int decoded = 0;
    while (decoded < kMostPicturesDecoded) {
        if (!draining) {
            if (av_read_frame(input.get(), packet.get()) < 0) {
                // The end of the file (or damage that ends it): what the decoder holds.
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
            } else if (packet->stream_index == stream_index) {
                // A damaged packet is skipped, as the player does.
                avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            } else {
                av_packet_unref(packet.get());
                continue;
            }
        }
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            ++decoded;
            const int64_t at = frame->best_effort_timestamp;
            if (at == timestamp) {
                return as_shown(std::move(frame), input.get(), stream);
            }
            if (at != AV_NOPTS_VALUE && at > timestamp) {
                // Passed: the picture has no exact twin; the nearest one before it.
                return as_shown(before ? std::move(before) : std::move(frame), input.get(), stream);
            }
            before = std::move(frame);
            frame = make_frame();
            if (!frame) {
                error_text = "Out of memory";
                return nullptr;
            }
        }
        if (draining) {
            if (before) {
                return as_shown(std::move(before), input.get(), stream);
            }
            break;
        }
    }
    error_text = "The picture was not found again in " + path;
    return nullptr;
}

}  // namespace velmora::media
