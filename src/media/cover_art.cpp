/*
 * Finds an input's attached cover picture and turns it into the packet an audio output's container
 * stores as its cover. find_cover_stream picks the stream, and takes_cover and takes_cover_codec
 * judge the muxer by its short name. prepare_cover then does one of two things, filling the
 * caller's CoverPicture and error_text. It references the picture's own bytes when the muxer's
 * cover holds that codec. Otherwise it runs decode_picture and then encode_png.
 */
#include "media/cover_art.h"

#include <cstring>

#include "media/av_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// An exact match on the muxer's short name, so a muxer with any other name gets no cover.
bool named(const AVOutputFormat* format, const char* name) {
    return std::strcmp(format->name, name) == 0;
}

// Decodes the picture of packet with stream's decoder into frame.
bool decode_picture(const AVStream& stream, const AVPacket& packet, AVFrame* frame,
                    std::string& error_text) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
        error_text = std::string("No decoder for the cover picture's \"") +
                     avcodec_get_name(stream.codecpar->codec_id) + "\"";
        return false;
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        error_text = "Out of memory";
        return false;
    }
    // Each step runs only when the earlier ones succeeded, so the code of the first failure is the
    // one reported.
    int ret = avcodec_parameters_to_context(decoder.get(), stream.codecpar);
    if (ret >= 0) {
        ret = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (ret >= 0) {
        ret = avcodec_send_packet(decoder.get(), &packet);
    }
    if (ret >= 0) {
        // Sending a null packet puts the decoder in draining mode, so it gives up the single
        // picture even if it would normally hold frames back; only the first frame is received.
        ret = avcodec_send_packet(decoder.get(), nullptr);
    }
    if (ret >= 0) {
        ret = avcodec_receive_frame(decoder.get(), frame);
    }
    if (ret < 0) {
        error_text = describe_av_error("Cannot decode the cover picture", ret);
        return false;
    }
    return true;
}

// Encodes picture as PNG into cover.
bool encode_png(const AVFrame* picture, CoverPicture& cover, std::string& error_text) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) {
        error_text = "No PNG encoder for the cover picture";
        return false;
    }
    const auto source_format = static_cast<AVPixelFormat>(picture->format);
    // The has-alpha flag of 1 lets the choice count alpha loss, so a source with transparency gets
    // a PNG format that keeps it.
    const AVPixelFormat format =
        avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source_format, 1, nullptr);
    FramePtr converted = make_frame();
    CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!converted || !encoder) {
        error_text = "Out of memory";
        return false;
    }
    converted->format = format;
    converted->width = picture->width;
    converted->height = picture->height;
    // Alignment 0 lets libavutil pick the buffer alignment for the current CPU.
    int ret = av_frame_get_buffer(converted.get(), 0);
    if (ret < 0) {
        error_text = describe_av_error("Cannot convert the cover picture", ret);
        return false;
    }
    // Source and target sizes are equal: only the pixel format changes.
    SwsContextPtr scaler(sws_getContext(picture->width, picture->height, source_format,
                                        picture->width, picture->height, format, SWS_BICUBIC,
                                        nullptr, nullptr, nullptr));
    // sws_scale returns the height of the slice it wrote, so 0 or less means nothing was
    // converted.
    if (!scaler || sws_scale(scaler.get(), picture->data, picture->linesize, 0, picture->height,
                             converted->data, converted->linesize) <= 0) {
        error_text = std::string("Cannot convert the cover picture from ") +
                     av_get_pix_fmt_name(source_format) + " to " + av_get_pix_fmt_name(format);
        return false;
    }
    encoder->width = picture->width;
    encoder->height = picture->height;
    encoder->pix_fmt = format;
    // avcodec_open2 needs a valid time base for a video encoder; a single picture makes its value
    // otherwise irrelevant.
    encoder->time_base = AVRational{1, 25};
    ret = avcodec_open2(encoder.get(), codec, nullptr);
    if (ret >= 0) {
        ret = avcodec_send_frame(encoder.get(), converted.get());
    }
    if (ret >= 0) {
        ret = avcodec_send_frame(encoder.get(), nullptr);
    }
    // The packet is allocated into cover before the earlier steps' result is checked, so a failed
    // encode still leaves cover with an empty packet.
    cover.packet = make_packet();
    if (!cover.packet) {
        error_text = "Out of memory";
        return false;
    }
    if (ret >= 0) {
        ret = avcodec_receive_packet(encoder.get(), cover.packet.get());
    }
    // One message covers the open, send, flush and receive steps.
    if (ret < 0) {
        error_text = describe_av_error("Cannot encode the cover picture as PNG", ret);
        return false;
    }
    cover.codec_id = AV_CODEC_ID_PNG;
    cover.width = picture->width;
    cover.height = picture->height;
    return true;
}

}  // namespace

int find_cover_stream(const AVFormatContext* input) {
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        // A flagged stream whose attached packet is empty is skipped, so a later stream with bytes
        // can still be chosen.
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
            stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->attached_pic.size > 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool takes_cover(const AVOutputFormat* format) {
    return named(format, "mp3") || named(format, "flac") || named(format, "mp4") ||
           named(format, "ipod");
}

bool takes_cover_codec(const AVOutputFormat* format, AVCodecID codec_id) {
    switch (codec_id) {
        case AV_CODEC_ID_MJPEG:
        case AV_CODEC_ID_PNG:
        case AV_CODEC_ID_BMP:
            // MJPEG, PNG and BMP go as they are into every muxer takes_cover accepts.
            return takes_cover(format);
        case AV_CODEC_ID_GIF:
        case AV_CODEC_ID_TIFF:
            // The picture frames of ID3v2 and FLAC name any image type; MP4's covr does not.
            return named(format, "mp3") || named(format, "flac");
        default:
            return false;
    }
}

bool prepare_cover(const AVStream& stream, const AVOutputFormat* format, CoverPicture& cover,
                   std::string& error_text) {
    const AVCodecParameters* par = stream.codecpar;
    if (takes_cover_codec(format, par->codec_id)) {
        cover.packet = make_packet();
        if (!cover.packet) {
            error_text = "Out of memory";
            return false;
        }
        // Takes a reference to the attached picture's data instead of re-encoding it; codec and
        // size come from the stream's parameters.
        const int ret = av_packet_ref(cover.packet.get(), &stream.attached_pic);
        if (ret < 0) {
            error_text = describe_av_error("Cannot copy the cover picture", ret);
            return false;
        }
        cover.codec_id = par->codec_id;
        cover.width = par->width;
        cover.height = par->height;
        return true;
    }
    FramePtr picture = make_frame();
    if (!picture) {
        error_text = "Out of memory";
        return false;
    }
    // Short-circuit: PNG encoding runs only after a frame was decoded. The frame is freed when
    // picture leaves scope, after encode_png has copied it.
    return decode_picture(stream, stream.attached_pic, picture.get(), error_text) &&
           encode_png(picture.get(), cover, error_text);
}

}  // namespace velmora::media
