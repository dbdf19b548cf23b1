/*
 * Opens the decoder of one input stream with the caller's thread and picture-detail settings. For
 * video it also sets a guessed frame rate and can decode at reduced resolution. A failure returns
 * null with a DecoderFailure kind and message in error.
 */
#include "media/decoder_setup.h"

#include <algorithm>

#include "media/av_error.h"

namespace velmora::media {

int decoder_max_lowres(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    // 0 when no decoder exists, the same value as a decoder that cannot shrink pictures.
    return codec ? codec->max_lowres : 0;
}

CodecContextPtr open_stream_decoder(AVFormatContext* input, int stream_index,
                                    const DecoderSettings& settings, DecoderError& error) {
    AVStream* stream = input->streams[stream_index];
    const AVCodecParameters* parameters = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        error = {DecoderFailure::no_decoder,
                 std::string("No decoder for \"") + avcodec_get_name(parameters->codec_id) + "\""};
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = {DecoderFailure::out_of_memory, "Out of memory"};
        return nullptr;
    }
    int ret = avcodec_parameters_to_context(context.get(), parameters);
    if (ret < 0) {
        error = {DecoderFailure::refused, describe_av_error("Cannot set up the decoder", ret)};
        return nullptr;
    }
    // Lets the decoder read packet timestamps in the stream's own time base.
    context->pkt_timebase = stream->time_base;
    // A count of 0 lets libavcodec choose the number of threads.
    context->thread_count = settings.threads == DecoderThreads::one ? 1 : 0;
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        context->framerate = av_guess_frame_rate(input, stream, nullptr);
        if (settings.detail == PictureDetail::shrunk) {
            context->skip_loop_filter = AVDISCARD_ALL;
            // Clamped to what this decoder supports: with max_lowres 2, a request of 3 becomes 2,
            // and a negative one becomes 0.
            context->lowres = std::clamp(settings.lowres, 0, static_cast<int>(codec->max_lowres));
        }
    }
    ret = avcodec_open2(context.get(), codec, nullptr);
    if (ret < 0) {
        error = {
            DecoderFailure::refused,
            describe_av_error(std::string("Cannot open the decoder \"") + codec->name + "\"", ret)};
        return nullptr;
    }
    return context;
}

}  // namespace velmora::media
