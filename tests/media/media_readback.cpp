/*
 * Reads converted files back through libavformat and libavcodec, so tests can compare what was
 * written with what was asked. read_media opens a container, probes its streams and copies stream,
 * container and chapter facts into plain structs before closing it, so callers hold no FFmpeg
 * state. decode_stream and decode_elementary_stream decode one stream to its end, the first
 * through a demuxer and the second through a codec parser for raw frame data. Both count frames
 * and samples through the shared drain helper and free what they allocated before returning.
 */
#include "media/media_readback.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace velmora::testing {
namespace {

Tags tags_of(const AVDictionary* dictionary) {
    Tags tags;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps to the next, so the loop walks the whole dictionary and ends when av_dict_get returns
    // null.
    for (const AVDictionaryEntry* e = nullptr;
         (e = av_dict_get(dictionary, "", e, AV_DICT_IGNORE_SUFFIX));) {
        // If a key occurs twice, the later value replaces the earlier one in the map.
        tags[e->key] = e->value;
    }
    return tags;
}

bool same_key(const std::string& a, const std::string& b) {
    // The size test comes first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A linear scan, because the map orders keys case-sensitively and cannot look them up ignoring
// case. When both "Title" and "title" exist, "Title" sorts first and is the one returned.
std::string tag_value(const Tags& tags, const std::string& key) {
    for (const auto& [name, value] : tags) {
        if (same_key(name, key)) {
            return value;
        }
    }
    return {};
}

const StreamFacts* MediaFacts::first(const std::string& type) const {
    for (const StreamFacts& s : streams) {
        if (s.type == type) {
            return &s;
        }
    }
    return nullptr;
}

int MediaFacts::count(const std::string& type) const {
    return static_cast<int>(std::count_if(streams.begin(), streams.end(),
                                          [&](const StreamFacts& s) { return s.type == type; }));
}

MediaFacts read_media(const std::filesystem::path& path) {
    MediaFacts facts;
    AVFormatContext* context = nullptr;
    // On failure nothing is left open, so the facts return with readable false and only the error
    // set.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
        facts.error = "cannot open " + path.string();
        return facts;
    }
    // The input is open at this point, so it must be closed before returning.
    if (avformat_find_stream_info(context, nullptr) < 0) {
        facts.error = "cannot read the streams of " + path.string();
        avformat_close_input(&context);
        return facts;
    }
    facts.readable = true;
    facts.format = context->iformat->name;
    // The container duration is in microseconds, so 1500000 gives 1.5 s. A missing or negative
    // duration gives 0.
    facts.duration_s = context->duration > 0 ? context->duration / 1e6 : 0.0;
    facts.bit_rate = context->bit_rate;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        StreamFacts s;
        const char* type = av_get_media_type_string(par->codec_type);
        s.type = type ? type : "unknown";
        s.codec = avcodec_get_name(par->codec_id);
        if (par->codec_tag) {
            // codec_tag holds the FourCC with its first character in the low byte, so taking bytes
            // from low to high yields text in reading order, such as "avc1".
            for (int b = 0; b < 4; ++b) {
                s.tag += static_cast<char>((par->codec_tag >> (8 * b)) & 0xff);
            }
        }
        s.width = par->width;
        s.height = par->height;
        // Audio streams have height 0, so their display_aspect stays 0 and there is no division by
        // zero.
        if (par->height > 0) {
            const AVRational sar =
                av_guess_sample_aspect_ratio(context, const_cast<AVStream*>(stream), nullptr);
            // An unknown sample aspect (0/1) counts as square. A 720x576 picture with SAR 16:15
            // gives 720 * 16 / 15 / 576 = 1.333.
            const double sar_value = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
            s.display_aspect = par->width * sar_value / par->height;
        }
        // avg_frame_rate is 0/0 when unknown; the stream's r_frame_rate is then used, and a zero
        // denominator yields 0.
        const AVRational rate =
            stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        s.frame_rate = rate.den > 0 ? av_q2d(rate) : 0.0;
        s.sample_rate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
        s.bit_rate = par->bit_rate;
        s.attached_picture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        s.tags = tags_of(stream->metadata);
        facts.streams.push_back(s);
    }
    facts.tags = tags_of(context->metadata);
    for (unsigned i = 0; i < context->nb_chapters; ++i) {
        const AVChapter* chapter = context->chapters[i];
        ChapterFacts c;
        // Chapter bounds are in the chapter's own time base, so a start of 90000 in 1/90000 is 1.0
        // s.
        c.start_s = chapter->start * av_q2d(chapter->time_base);
        c.end_s = chapter->end * av_q2d(chapter->time_base);
        c.title = tag_value(tags_of(chapter->metadata), "title");
        facts.chapters.push_back(c);
    }
    avformat_close_input(&context);
    return facts;
}

namespace {

// The zeroed buffer keeps the text terminated even if av_strerror writes nothing.
std::string av_text(const std::string& doing, int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return doing + ": " + text;
}

// Takes what the decoder has ready into decoded; false on a decoding error.
bool drain(AVCodecContext* decoder, AVFrame* frame, DecodedStream& decoded) {
    for (;;) {
        const int ret = avcodec_receive_frame(decoder, frame);
        // EAGAIN means the decoder wants more input, and EOF comes after a flush has emptied it;
        // neither is an error.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            return true;
        }
        if (ret < 0) {
            decoded.error = av_text("cannot decode", ret);
            return false;
        }
        ++decoded.frames;
        if (decoder->codec_type == AVMEDIA_TYPE_AUDIO) {
            // nb_samples counts per channel, so stereo or mono of the same length add up to the
            // same total.
            decoded.samples += frame->nb_samples;
            decoded.sample_rate = frame->sample_rate;
            decoded.channels = frame->ch_layout.nb_channels;
        }
        // Releasing the frame's buffers lets the same AVFrame be reused by the next receive.
        av_frame_unref(frame);
    }
}

}  // namespace

DecodedStream decode_stream(const std::filesystem::path& path, const std::string& type,
                            const AVInputFormat* format) {
    DecodedStream decoded;
    // Any type other than "video" decodes audio.
    const AVMediaType media = type == "video" ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    AVFormatContext* context = nullptr;
    int ret = avformat_open_input(&context, path.c_str(), format, nullptr);
    if (ret < 0) {
        decoded.error = av_text("cannot open " + path.string(), ret);
        return decoded;
    }
    AVCodecContext* decoder = nullptr;
    // The packet, frame and decoder are set up before any check, so the single cleanup at the end
    // covers every exit path.
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVCodec* codec = nullptr;
    int index = -1;
    if ((ret = avformat_find_stream_info(context, nullptr)) < 0) {
        decoded.error = av_text("cannot read the streams of " + path.string(), ret);
    } else if ((index = av_find_best_stream(context, media, -1, -1, &codec, 0)) < 0) {
        // A negative stream index is an FFmpeg error code, which av_text turns into text.
        decoded.error = av_text("no " + type + " stream to decode", index);
    } else if (!(decoder = avcodec_alloc_context3(codec)) || !packet || !frame) {
        decoded.error = "out of memory";
    } else if ((ret = avcodec_parameters_to_context(decoder, context->streams[index]->codecpar)) <
                   0 ||
               (ret = avcodec_open2(decoder, codec, nullptr)) < 0) {
        decoded.error = av_text("cannot open the " + std::string(codec->name) + " decoder", ret);
    } else {
        bool sound = true;
        while (sound && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index) {
                ret = avcodec_send_packet(decoder, packet);
                if (ret < 0) {
                    decoded.error = av_text("cannot decode", ret);
                    sound = false;
                }
            }
            // Every packet is released, including those of other streams, so none is held across
            // reads.
            av_packet_unref(packet);
            sound = sound && drain(decoder, frame, decoded);
        }
        if (sound) {
            // A null packet puts the decoder into draining mode, and the drain that follows
            // collects the frames it still holds until it reports EOF.
            avcodec_send_packet(decoder, nullptr);
            sound = drain(decoder, frame, decoded);
        }
        decoded.decoded = sound;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&context);
    return decoded;
}

DecodedStream decode_elementary_stream(const std::filesystem::path& path,
                                       const std::string& codec_name) {
    DecodedStream decoded;
    const std::vector<uint8_t> bytes = read_bytes(path);
    const AVCodec* codec = avcodec_find_decoder_by_name(codec_name.c_str());
    // A codec without a parser leaves parser null, and this is reported as an error below.
    AVCodecParserContext* parser = codec ? av_parser_init(codec->id) : nullptr;
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int ret = 0;
    if (!parser || !decoder || !packet || !frame) {
        decoded.error = "no parser or decoder for " + codec_name;
    } else if ((ret = avcodec_open2(decoder, codec, nullptr)) < 0) {
        decoded.error = av_text("cannot open the " + codec_name + " decoder", ret);
    } else {
        // The parser reads a little past what it is given.
        std::vector<uint8_t> padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* data = padded.data();
        // left counts only the real bytes; the padding is never handed to the parser as input.
        int left = static_cast<int>(bytes.size());
        bool sound = true;
        // The last call, with nothing left, flushes the parser.
        for (bool flushed = false; sound && !flushed;) {
            // flushed is set before the call, so exactly one more call runs with zero bytes. With
            // 1000 bytes all used in the first call, the second call passes 0 and the loop then
            // ends.
            flushed = left == 0;
            // packet->data points into the parser's buffer, so the packet is only sent to the
            // decoder and is never unreferenced here.
            const int used = av_parser_parse2(parser, decoder, &packet->data, &packet->size, data,
                                              left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) {
                decoded.error = av_text("cannot split into frames", used);
                sound = false;
                break;
            }
            data += used;
            left -= used;
            // A size of 0 means the parser has not finished a frame yet and needs more input.
            if (packet->size > 0) {
                ret = avcodec_send_packet(decoder, packet);
                if (ret < 0) {
                    decoded.error = av_text("cannot decode", ret);
                    sound = false;
                }
                sound = sound && drain(decoder, frame, decoded);
            }
        }
        if (sound) {
            avcodec_send_packet(decoder, nullptr);
            sound = drain(decoder, frame, decoded);
        }
        decoded.decoded = sound;
    }
    // The packet's data belonged to the parser.
    packet->data = nullptr;
    packet->size = 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    av_parser_close(parser);
    return decoded;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // A missing folder makes directory_iterator throw std::filesystem::filesystem_error.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to keep the results the same from
    // run to run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora::testing
