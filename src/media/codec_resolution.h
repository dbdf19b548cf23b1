// Choosing the encoders of an output and the settings those encoders and containers accept.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace velmora::media {

// The encoder an output stream gets.
struct ResolvedEncoder {
    AVCodecID id = AV_CODEC_ID_NONE;
    const AVCodec* codec = nullptr;  // null for the engine's own AMR-NB encoder
    bool own_amrnb = false;          // encoded by AmrNbEncoder, not by libavcodec
    std::string name;                // the encoder's name as used
    bool exists() const { return codec != nullptr || own_amrnb; }
};

// Resolves the requested encoder name for a stream of `type` in `format`: the name itself
// (or a codec name whose default encoder exists), then a documented alias, then, when the
// container cannot carry the result, the container's own default codec. An empty name is the
// container's default. Each substitution is appended to notes as a log line. Returns an
// encoder with id NONE when the container has no default for this type (no such stream);
// error_text is set when a named encoder cannot be resolved at all.
ResolvedEncoder resolve_encoder(const std::string& requested, AVMediaType type,
                                const AVOutputFormat* format, std::vector<std::string>& notes,
                                std::string& error_text);

// Whether the container can carry this codec (rules of ours first, then avformat_query_codec;
// unknown counts as yes).
bool container_takes(const AVOutputFormat* format, AVCodecID id);

// The alias of an encoder name that does not exist in this FFmpeg ("" when none).
std::string encoder_alias(const std::string& name);

// Nearest frame rate the encoder supports. Sets needs_unofficial when that rate is one of
// mpeg1video's non-standard rates, which the encoder takes only with "unofficial" strictness.
AVRational nearest_frame_rate(const AVCodec* codec, AVRational wanted, bool& needs_unofficial);

// A pixel format the encoder supports, closest to the source's.
AVPixelFormat choose_pixel_format(const AVCodec* codec, AVPixelFormat source);

// The pixel format of the pictures an encoder is given, whatever the source's depth and chroma:
// 8-bit 4:2:0, as every player and device decodes it. The first such format of the encoder's
// own list, in the encoder's order (MJPEG's full-range one, for instance); for an encoder with
// none, its format closest to 8-bit 4:2:0.
AVPixelFormat output_pixel_format(const AVCodec* codec);

// A sample format the encoder supports: the source's when it can, else its first.
AVSampleFormat choose_sample_format(const AVCodec* codec, AVSampleFormat source);

// The supported sample rate nearest to wanted, under the encoder's and the container's rules.
int choose_sample_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted);

// A channel layout the encoder supports with the channel count nearest to wanted (its list's,
// else the default layout of that count).
AVChannelLayout choose_channel_layout(const ResolvedEncoder& encoder, int wanted_channels);

// Opens the audio encoder once with these settings, to learn whether it takes them; its messages
// stay out of the log. bitrate <= 0 leaves the encoder's default. Returns 0 when it opened, with
// settled_bitrate the bitrate it settled on (ac3 and aac round an asked bitrate themselves),
// else the FFmpeg error of the open.
int try_audio_encoder(const AVCodec* codec, const AVOutputFormat* format, int sample_rate,
                      int channels, int64_t bitrate, int64_t& settled_bitrate);

// Whether the container writes a header for an audio stream of this codec, rate and channel
// count (some muxers refuse rates their format does not define, such as MP3 below 16000 Hz in
// MP4). A header that fails to be written for any other reason counts as taken.
bool container_takes_rate(const AVOutputFormat* format, AVCodecID id, int sample_rate,
                          int channels);

// The rate nearest to wanted among the encoder's (its list's, else the standard rates) that the
// container takes; wanted when the container takes it, or when it takes none of them.
int fit_container_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted,
                       int channels);

// For an encoder that lists no sample rates: wanted when it opens with it, else the standard
// rate nearest to wanted that it opens with (wanted when none does).
int fit_sample_rate(const ResolvedEncoder& encoder, const AVOutputFormat* format, int wanted,
                    int channels);

// For an encoder that lists no channel layouts: wanted when it opens with that many channels at
// sample_rate, else the nearest count that opens, fewer channels first (wanted when none does).
int fit_channel_count(const ResolvedEncoder& encoder, const AVOutputFormat* format, int sample_rate,
                      int wanted);

// Adapts bitrate (> 0) to the nearest one the encoder opens with at sample_rate and channels:
// the asked one, else multiples of 8 kbit/s (the step of the MPEG audio and AC-3 bitrate tables)
// outward from it, the higher first on a tie; a bitrate the encoder settles on by itself counts
// as the one used; a lossless encoder keeps it as asked. A change goes to notes. False with
// error_text when no candidate opens.
bool fit_audio_bitrate(const ResolvedEncoder& encoder, const AVOutputFormat* format,
                       int sample_rate, int channels, int64_t& bitrate,
                       std::vector<std::string>& notes, std::string& error_text);

// Where a frame size came from: the user's choice or the source's size.
enum class SizeOrigin { user_chosen, source };

// Adapts width x height to what the encoder takes (the H.263 size nearest to it, rv10/rv20
// multiples, wmv1/wmv2 even widths, chroma subsampling of pixel_format); substitutions go to
// notes. False with error_text only for a size that is no size at all.
bool fit_frame_size(AVCodecID id, AVPixelFormat pixel_format, SizeOrigin origin, int& width,
                    int& height, std::vector<std::string>& notes, std::string& error_text);

}  // namespace velmora::media
