/*
 * Picks the encoders and stream settings of an output file so that both the linked FFmpeg and the
 * container accept them. resolve_encoder maps a requested name through aliases to an encoder and
 * falls back to the container's default codec when the container refuses it. The choose_ functions
 * pick formats, rates and layouts from what an encoder lists. The fit_ functions test settings by
 * opening a throwaway encoder (try_audio_encoder) or writing a throwaway header
 * (container_takes_rate), nearest values first, adding a note for the user when a value changes
 * and error text when nothing fits.
 */
#include "media/codec_resolution.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "media/av_error.h"
#include "media/av_holders.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace velmora::media {
namespace {

// Encoder names the catalogue uses that this FFmpeg lacks, and what stands in for them.
struct Alias {
    const char* name;
    const char* replacement;
};
// Entries chain: resolve_encoder follows up to four steps, so "xvid" can reach "libxvid" and then
// "mpeg4".
constexpr Alias kAliases[] = {
    {"libfaac", "aac"},         {"libfdk_aac", "aac"}, {"libvo_aacenc", "aac"},
    {"msmpeg4v1", "msmpeg4v2"}, {"xvid", "libxvid"},   {"libxvid", "mpeg4"},
    {"x264", "libx264"},        {"libx264", "mpeg4"},  {"libmp3lame", "libshine"},
    {"wmv3", "wmv2"},           {"wmav3", "wmav2"},
};

// These names resolve to the program's own AMR-NB encoder when libavcodec has no encoder for them.
bool is_amrnb_name(const std::string& name) {
    return name == "libopencore_amrnb" || name == "amr_nb" || name == "amrnb";
}

bool in_list(AVCodecID id, std::initializer_list<AVCodecID> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The MPEG program-stream muxers, whose audio container_takes limits to one list.
bool is_mpeg_ps(const AVOutputFormat* format) {
    for (const char* name : {"mpeg", "vcd", "svcd", "dvd", "vob"}) {
        if (std::strcmp(format->name, name) == 0) {
            return true;
        }
    }
    return false;
}

bool format_is(const AVOutputFormat* format, const char* name) {
    return std::strcmp(format->name, name) == 0;
}

// The standard sampling rates, tried in turn for an encoder that lists none.
constexpr int kStandardRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                  32000, 44100, 48000, 64000, 88200, 96000};

// Bitrates tried in turn when an encoder refuses the asked one: multiples of this step up to
// the highest below, nearest to the asked one first.
constexpr int64_t kBitrateStep = 8000;
constexpr int64_t kHighestTriedBitrate = 1536000;

// 128000 gives "128 kbit/s", 7350 gives "7350 bit/s".
std::string kbit_text(int64_t bitrate) {
    if (bitrate % 1000 == 0) {
        return std::to_string(bitrate / 1000) + " kbit/s";
    }
    return std::to_string(bitrate) + " bit/s";
}

// Looks a name up as an encoder, or as a codec whose default encoder exists.
ResolvedEncoder find_by_name(const std::string& name, AVMediaType type) {
    ResolvedEncoder found;
    if (name.empty()) {
        return found;
    }
    // Tries the name as an encoder first, then as a codec name whose default encoder is used.
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str())) {
            codec = avcodec_find_encoder(d->id);
        }
    }
    // A match of the wrong media type counts as not found, so a video encoder's name asked for
    // audio fails.
    if (codec && codec->type == type) {
        found.codec = codec;
        found.id = codec->id;
        found.name = codec->name;
        return found;
    }
    // AMR-NB names resolve with no AVCodec, only the id and the own_amrnb mark.
    if (type == AVMEDIA_TYPE_AUDIO && is_amrnb_name(name)) {
        found.id = AV_CODEC_ID_AMR_NB;
        found.own_amrnb = true;
        found.name = "libopencore_amrnb";
    }
    return found;
}

// The encoder of a codec id: libavcodec's, or ours for AMR-NB.
ResolvedEncoder find_by_id(AVCodecID id) {
    ResolvedEncoder found;
    // The id is kept even when no encoder exists, so a caller can still name the codec in a
    // message.
    found.id = id;
    if (id == AV_CODEC_ID_NONE) {
        return found;
    }
    if (const AVCodec* codec = avcodec_find_encoder(id)) {
        found.codec = codec;
        found.name = codec->name;
    } else if (id == AV_CODEC_ID_AMR_NB) {
        found.own_amrnb = true;
        found.name = "libopencore_amrnb";
    }
    return found;
}

}  // namespace

std::string encoder_alias(const std::string& name) {
    for (const Alias& alias : kAliases) {
        if (name == alias.name) {
            return alias.replacement;
        }
    }
    return {};
}

// A few muxers get fixed rules first; otherwise avformat_query_codec decides, and since it returns
// a negative number when it has no answer, an unknown case counts as taken.
bool container_takes(const AVOutputFormat* format, AVCodecID id) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    // An id without a descriptor has an unknown type, so the audio-only and video-only rules pass
    // it by.
    const AVMediaType type = descriptor ? descriptor->type : AVMEDIA_TYPE_UNKNOWN;
    if (is_mpeg_ps(format) && type == AVMEDIA_TYPE_AUDIO) {
        return in_list(id, {AV_CODEC_ID_MP1, AV_CODEC_ID_MP2, AV_CODEC_ID_MP3, AV_CODEC_ID_AC3,
                            AV_CODEC_ID_DTS, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_DVD});
    }
    if (format_is(format, "swf")) {
        return type == AVMEDIA_TYPE_AUDIO ? id == AV_CODEC_ID_MP3
                                          : in_list(id, {AV_CODEC_ID_FLV1, AV_CODEC_ID_MJPEG});
    }
    if (format_is(format, "amr")) {
        return id == AV_CODEC_ID_AMR_NB;
    }
    if (format_is(format, "rm") && type == AVMEDIA_TYPE_VIDEO) {
        return in_list(id, {AV_CODEC_ID_RV10, AV_CODEC_ID_RV20});
    }
    return avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL) != 0;
}

ResolvedEncoder resolve_encoder(const std::string& requested, AVMediaType type,
                                const AVOutputFormat* format, std::vector<std::string>& notes,
                                std::string& error_text) {
    // kind only fills the messages.
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    const AVCodecID default_id =
        type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec;
    ResolvedEncoder encoder;
    if (!requested.empty()) {
        encoder = find_by_name(requested, type);
        // Follow the alias chain (libxvid -> mpeg4, ...) until an encoder exists.
        std::string name = requested;
        // Each step looks the previous alias up again; a note is added only when an alias produced
        // the encoder, naming both the asked and the used one.
        for (int step = 0; !encoder.exists() && step < 4; ++step) {
            name = encoder_alias(name);
            if (name.empty()) {
                break;
            }
            encoder = find_by_name(name, type);
            if (encoder.exists()) {
                notes.push_back(std::string("The ") + kind + " encoder \"" + requested +
                                "\" is not available; using \"" + encoder.name + "\" instead");
            }
        }
        if (!encoder.exists()) {
            error_text =
                std::string("The ") + kind + " encoder \"" + requested + "\" does not exist";
            return {};
        }
        // Even an encoder that exists is replaced when the container cannot carry its codec, by
        // the container's default, if that one exists and is carried.
        if (container_takes(format, encoder.id)) {
            return encoder;
        }
        const ResolvedEncoder fallback = find_by_id(default_id);
        if (!fallback.exists() || !container_takes(format, fallback.id)) {
            error_text = std::string("The container \"") + format->name + "\" cannot carry the " +
                         kind + " codec \"" + encoder.name + "\"";
            return {};
        }
        notes.push_back(std::string("The container \"") + format->name + "\" cannot carry the " +
                        kind + " codec \"" + encoder.name + "\"; using its default \"" +
                        fallback.name + "\" instead");
        return fallback;
    }
    // With nothing requested the container's default is used; a container without a default codec
    // of this kind returns an encoder with id none and no error text.
    encoder = find_by_id(default_id);
    if (default_id != AV_CODEC_ID_NONE && !encoder.exists()) {
        error_text = std::string("No encoder exists for the container's default ") + kind +
                     " codec \"" + avcodec_get_name(default_id) + "\"";
        return {};
    }
    return encoder;
}

AVRational nearest_frame_rate(const AVCodec* codec, AVRational wanted, bool& needs_unofficial) {
    needs_unofficial = false;
    if (!codec || !codec->supported_framerates || wanted.num <= 0 || wanted.den <= 0) {
        return wanted;
    }
    // supported_framerates ends with a {0, 0} entry; av_find_nearest_q_idx returns the index of
    // the nearest listed rate.
    const int index = av_find_nearest_q_idx(wanted, codec->supported_framerates);
    const AVRational chosen = codec->supported_framerates[index];
    // mpeg1video lists 8 standard rates followed by ones only Xing-style players take.
    needs_unofficial = codec->id == AV_CODEC_ID_MPEG1VIDEO && index >= 8;
    return chosen;
}

AVPixelFormat choose_pixel_format(const AVCodec* codec, AVPixelFormat source) {
    // An encoder that lists no formats gets the source's format, or yuv420p when the source has
    // none.
    if (!codec || !codec->pix_fmts) {
        return source == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : source;
    }
    if (source == AV_PIX_FMT_NONE) {
        return codec->pix_fmts[0];
    }
    // The source format is kept when listed; otherwise libavcodec's pick of least loss from the
    // list, and the first listed as a last resort.
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == source) {
            return source;
        }
    }
    const AVPixelFormat best =
        avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, source, 0, nullptr);
    return best == AV_PIX_FMT_NONE ? codec->pix_fmts[0] : best;
}

// Takes the first listed format with three 8-bit components, chroma halved both ways and no RGB,
// palette or hardware flag, such as yuv420p or nv12; when none qualifies, choose_pixel_format
// picks for yuv420p.
AVPixelFormat output_pixel_format(const AVCodec* codec) {
    if (codec && codec->pix_fmts) {
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(*p);
            const bool planar_or_semi = desc && desc->nb_components == 3 &&
                                        !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                                         AV_PIX_FMT_FLAG_HWACCEL));
            if (planar_or_semi && desc->comp[0].depth == 8 && desc->log2_chroma_w == 1 &&
                desc->log2_chroma_h == 1) {
                return *p;
            }
        }
    }
    return choose_pixel_format(codec, AV_PIX_FMT_YUV420P);
}

AVSampleFormat choose_sample_format(const AVCodec* codec, AVSampleFormat source) {
    if (!codec || !codec->sample_fmts) {
        return source == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : source;
    }
    // For a fltp source and an encoder listing only flt, the packed variant wins. With
    // AV_SAMPLE_FMT_NONE as source both variants are none as well, so the first listed format is
    // taken.
    const AVSampleFormat packed = av_get_packed_sample_fmt(source);
    const AVSampleFormat planar = av_get_planar_sample_fmt(source);
    for (AVSampleFormat preferred : {source, planar, packed}) {
        for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
            if (*p == preferred) {
                return preferred;
            }
        }
    }
    return codec->sample_fmts[0];
}

int choose_sample_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted) {
    // AMR-NB gets 8000 Hz whatever is asked.
    if (encoder.own_amrnb || encoder.id == AV_CODEC_ID_AMR_NB) {
        return 8000;
    }
    std::vector<int> allowed;
    if (encoder.codec && encoder.codec->supported_samplerates) {
        for (const int* r = encoder.codec->supported_samplerates; *r; ++r) {
            allowed.push_back(*r);
        }
    }
    // Flash containers store MP3 only at these rates.
    if (encoder.id == AV_CODEC_ID_MP3 && (format_is(format, "swf") || format_is(format, "flv"))) {
        const std::vector<int> flash = {44100, 22050, 11025};
        if (allowed.empty()) {
            allowed = flash;
        } else {
            // Keeps only the encoder's rates that are also Flash rates; if none is left, the list
            // is empty and wanted comes back unchanged.
            std::erase_if(allowed, [&](int r) {
                return std::find(flash.begin(), flash.end(), r) == flash.end();
            });
        }
    }
    if (allowed.empty()) {
        return wanted;
    }
    // The nearest listed rate wins, the earlier one on a tie. For an MP3 encoder in FLV listing
    // 44100, 48000 and 32000, only 44100 survives the filter, so a wanted 48000 becomes 44100.
    int best = allowed.front();
    for (int r : allowed) {
        if (std::abs(r - wanted) < std::abs(best - wanted)) {
            best = r;
        }
    }
    return best;
}

// The caller releases the returned layout with av_channel_layout_uninit, as try_audio_encoder
// does.
AVChannelLayout choose_channel_layout(const ResolvedEncoder& encoder, int wanted_channels) {
    AVChannelLayout layout{};
    // A count of 0 or less is raised to 1.
    int channels = std::max(1, wanted_channels);
    if (encoder.own_amrnb || encoder.id == AV_CODEC_ID_AMR_NB) {
        channels = 1;
    }
    if (encoder.codec && encoder.codec->ch_layouts) {
        const AVChannelLayout* best = nullptr;
        // The layout list ends with an entry of zero channels; the layout nearest the asked count
        // wins, the first one on a tie.
        for (const AVChannelLayout* l = encoder.codec->ch_layouts; l->nb_channels; ++l) {
            if (!best ||
                std::abs(l->nb_channels - channels) < std::abs(best->nb_channels - channels)) {
                best = l;
            }
        }
        if (best) {
            av_channel_layout_copy(&layout, best);
            return layout;
        }
    }
    av_channel_layout_default(&layout, channels);
    return layout;
}

// Returns 0 when the encoder opens with these settings and a negative AVERROR code otherwise;
// settled_bitrate is written only on success, with the bitrate the opened encoder holds.
int try_audio_encoder(const AVCodec* codec, const AVOutputFormat* format, int sample_rate,
                      int channels, int64_t bitrate, int64_t& settled_bitrate) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return AVERROR(ENOMEM);
    }
    // Raise every message of this context above any log level: a refusal is an answer here,
    // not an error of the conversion.
    context->log_level_offset = AV_LOG_TRACE * 2;
    context->sample_rate = sample_rate;
    context->time_base = AVRational{1, sample_rate};
    // With no source format, the encoder's first listed sample format is used.
    context->sample_fmt = choose_sample_format(codec, AV_SAMPLE_FMT_NONE);
    ResolvedEncoder encoder;
    encoder.codec = codec;
    encoder.id = codec->id;
    AVChannelLayout layout = choose_channel_layout(encoder, channels);
    if (layout.nb_channels != channels) {
        // Only the encoder's own layouts are tried; any other count is not taken.
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }
    int ret = av_channel_layout_copy(&context->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    if (ret < 0) {
        return ret;
    }
    // A bitrate of 0 leaves the encoder's own default.
    if (bitrate > 0) {
        context->bit_rate = bitrate;
    }
    // A container that stores codec headers globally gets the matching flag, so the trial opens
    // the encoder in that mode.
    if (format && (format->flags & AVFMT_GLOBALHEADER)) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // No options are passed, so only the fields set above are on trial.
    ret = avcodec_open2(context.get(), codec, nullptr);
    if (ret >= 0) {
        settled_bitrate = context->bit_rate;
    }
    return ret < 0 ? ret : 0;
}

// Returns false only when writing the header fails with EINVAL; a failed setup and any other error
// count as taken, so the trial never rejects a rate it could not test.
bool container_takes_rate(const AVOutputFormat* format, AVCodecID id, int sample_rate,
                          int channels) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || !raw) {
        return true;
    }
    OutputContextPtr context(raw);
    AVStream* stream = avformat_new_stream(context.get(), nullptr);
    if (!stream) {
        return true;
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    stream->codecpar->codec_id = id;
    stream->codecpar->sample_rate = sample_rate;
    av_channel_layout_default(&stream->codecpar->ch_layout, channels);
    stream->time_base = AVRational{1, sample_rate};
    // Only the rate is on trial: a frame size keeps muxers (MP4) from warning about its absence
    // in the diagnostic log at every conversion.
    stream->codecpar->frame_size = 1024;
    // The header goes into a memory buffer, so nothing is written to disk.
    if (avio_open_dyn_buf(&context->pb) < 0) {
        return true;
    }
    const int ret = avformat_write_header(context.get(), nullptr);
    uint8_t* written = nullptr;
    avio_close_dyn_buf(context->pb, &written);
    av_free(written);
    // pb no longer points at the buffer closed just above.
    context->pb = nullptr;
    return ret != AVERROR(EINVAL);
}

// Returns wanted unchanged when the container takes it or an input is not positive; otherwise the
// encoder's listed rates, or the standard ones, are tried nearest first. For 44100 with the
// standard list the order starts 48000, 32000, 64000, 24000; if none is taken, wanted comes back.
int fit_container_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted,
                       int channels) {
    if (wanted <= 0 || channels <= 0 ||
        container_takes_rate(format, encoder.id, wanted, channels)) {
        return wanted;
    }
    std::vector<int> candidates;
    if (encoder.codec && encoder.codec->supported_samplerates) {
        for (const int* r = encoder.codec->supported_samplerates; *r; ++r) {
            candidates.push_back(*r);
        }
    } else {
        candidates.assign(std::begin(kStandardRates), std::end(kStandardRates));
    }
    // The wanted rate was already refused, so it is not tried again.
    std::erase(candidates, wanted);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](int a, int b) { return std::abs(a - wanted) < std::abs(b - wanted); });
    for (int rate : candidates) {
        if (container_takes_rate(format, encoder.id, rate, channels)) {
            return rate;
        }
    }
    return wanted;
}

// Only for an encoder that lists no rates: the wanted rate is tried first, then the standard rates
// by distance, each by opening the encoder.
int fit_sample_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted,
                    int channels) {
    const AVCodec* codec = encoder.codec;
    if (!codec || codec->supported_samplerates || wanted <= 0 || channels <= 0) {
        return wanted;
    }
    std::vector<int> candidates = {wanted};
    for (int rate : kStandardRates) {
        if (rate != wanted) {
            candidates.push_back(rate);
        }
    }
    // Sorting starts after the first element so wanted stays first; the stable sort keeps the
    // lower rate first on equal distance.
    std::stable_sort(candidates.begin() + 1, candidates.end(),
                     [&](int a, int b) { return std::abs(a - wanted) < std::abs(b - wanted); });
    for (int rate : candidates) {
        int64_t settled = 0;
        // A bitrate of 0 keeps the encoder's default, so only the rate and the channel count are
        // tested.
        if (try_audio_encoder(codec, format, rate, channels, 0, settled) == 0) {
            return rate;
        }
    }
    return wanted;
}

// Only for an encoder that lists no layouts: each count is tested by opening the encoder at the
// given rate.
int fit_channel_count(const ResolvedEncoder& encoder, const AVOutputFormat* format, int sample_rate,
                      int wanted) {
    const AVCodec* codec = encoder.codec;
    if (!codec || codec->ch_layouts || wanted <= 0 || sample_rate <= 0) {
        return wanted;
    }
    // Fewer channels first: mixing down loses less than inventing channels.
    std::vector<int> candidates;
    // For 6 wanted channels the order is 6, 5, 4, 3, 2, 1, 7, 8.
    for (int channels = wanted; channels >= 1; --channels) {
        candidates.push_back(channels);
    }
    for (int channels = wanted + 1; channels <= 8; ++channels) {
        candidates.push_back(channels);
    }
    for (int channels : candidates) {
        int64_t settled = 0;
        if (try_audio_encoder(codec, format, sample_rate, channels, 0, settled) == 0) {
            return channels;
        }
    }
    return wanted;
}

// Sets bitrate to the first candidate the encoder opens with; returns false with error_text only
// when no candidate opens.
bool fit_audio_bitrate(const ResolvedEncoder& encoder, const AVOutputFormat* format,
                       int sample_rate, int channels, int64_t& bitrate,
                       std::vector<std::string>& notes, std::string& error_text) {
    const AVCodec* codec = encoder.codec;
    // With no encoder, or a non-positive bitrate, rate or channel count, there is nothing to try,
    // and that counts as success.
    if (!codec || bitrate <= 0 || sample_rate <= 0 || channels <= 0) {
        return true;
    }
    // A lossless encoder's bitrate follows from the signal; it takes no asked one.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec->id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS)) {
        return true;
    }
    const int64_t wanted = bitrate;
    std::vector<int64_t> candidates = {wanted};
    // Candidates are the wanted bitrate and then every multiple of 8000 up to 1536000, at most 193
    // in all.
    for (int64_t b = kBitrateStep; b <= kHighestTriedBitrate; b += kBitrateStep) {
        if (b != wanted) {
            candidates.push_back(b);
        }
    }
    std::stable_sort(candidates.begin() + 1, candidates.end(), [&](int64_t a, int64_t b) {
        const int64_t da = std::abs(a - wanted);
        const int64_t db = std::abs(b - wanted);
        // Ties go to the higher bitrate: for 100000, 104000 is tried before 96000.
        return da != db ? da < db : a > b;
    });
    int last_error = 0;
    for (int64_t candidate : candidates) {
        int64_t settled = 0;
        last_error = try_audio_encoder(codec, format, sample_rate, channels, candidate, settled);
        if (last_error == 0) {
            // The encoder may change the bitrate when it opens; the changed value is kept, and a
            // note is written whenever it differs from the asked one, even for the first
            // candidate.
            const int64_t used = settled > 0 ? settled : candidate;
            if (used != wanted) {
                notes.push_back("The encoder \"" + encoder.name + "\" cannot take " +
                                kbit_text(wanted) + " at " + std::to_string(sample_rate) +
                                " Hz with " + std::to_string(channels) + " channel" +
                                (channels == 1 ? "" : "s") + "; using " + kbit_text(used));
            }
            bitrate = used;
            return true;
        }
    }
    // last_error is the code of the last candidate tried.
    error_text =
        describe_av_error("Cannot open the audio encoder \"" + encoder.name + "\" at " +
                              std::to_string(sample_rate) + " Hz with " + std::to_string(channels) +
                              " channels at " + kbit_text(wanted) + " or any bitrate near it",
                          last_error);
    return false;
}

// Adjusts width and height in place to what the encoder takes, with a note when they change; false
// only for a size that is not positive.
bool fit_frame_size(AVCodecID id, AVPixelFormat pixel_format, SizeOrigin origin, int& width,
                    int& height, std::vector<std::string>& notes, std::string& error_text) {
    const std::string asked = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) {
        error_text = "Invalid frame size " + asked;
        return false;
    }
    // H.263 takes only these five sizes; any other size moves to the nearest by the sum of its
    // width and height differences. 320x240 is 80 from 352x288 but 240 from 176x144, so it becomes
    // 352x288.
    if (id == AV_CODEC_ID_H263) {
        static constexpr int kSizes[][2] = {
            {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
        int best = 0;
        for (int i = 0; i < 5; ++i) {
            if (kSizes[i][0] == width && kSizes[i][1] == height) {
                return true;
            }
            const auto distance = [&](int k) {
                return std::abs(kSizes[k][0] - width) + std::abs(kSizes[k][1] - height);
            };
            if (distance(i) < distance(best)) {
                best = i;
            }
        }
        width = kSizes[best][0];
        height = kSizes[best][1];
        notes.push_back(std::string("H.263 takes only fixed frame sizes; scaling ") +
                        (origin == SizeOrigin::user_chosen ? "the chosen " : "") + asked + " to " +
                        std::to_string(width) + "x" + std::to_string(height));
        return true;
    }
    int width_multiple = 1;
    int height_multiple = 1;
    // Chroma subsampling sets the multiples: both are 2 for yuv420p, so 853x480 becomes 852x480.
    if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(pixel_format)) {
        width_multiple = 1 << d->log2_chroma_w;
        height_multiple = 1 << d->log2_chroma_h;
    }
    // Codec rules replace the chroma multiples: RV10 needs 16, RV20 needs 4, and the two WMV ids
    // need at least an even width.
    if (id == AV_CODEC_ID_RV10) {
        width_multiple = height_multiple = 16;
    } else if (id == AV_CODEC_ID_RV20) {
        width_multiple = height_multiple = 4;
    } else if (id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2) {
        width_multiple = std::max(width_multiple, 2);
    }
    // Rounds down to the multiple but never below one multiple: a width of 1 with a multiple of 2
    // becomes 2.
    const int fitted_width = std::max(width_multiple, width / width_multiple * width_multiple);
    const int fitted_height = std::max(height_multiple, height / height_multiple * height_multiple);
    if (fitted_width != width || fitted_height != height) {
        width = fitted_width;
        height = fitted_height;
        notes.push_back("The " + std::string(avcodec_get_name(id)) + " encoder cannot take " +
                        asked + "; using " + std::to_string(width) + "x" + std::to_string(height));
    }
    return true;
}

}  // namespace velmora::media
