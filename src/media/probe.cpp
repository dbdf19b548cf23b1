/*
 * Builds a text summary of a media file. probe_file opens the input, takes its size and duration,
 * and writes one format line followed by one line per stream, built by stream_line. stream_line
 * formats a stream's codec, its picture or sound parameters, its bit rate and its language, using
 * rational_text for frame rates. format_duration_us renders the duration.
 */
#include "media/probe.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "media/input_file.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace velmora::media {
namespace {

// Returns "?" when either part is zero. Otherwise it prints up to six significant digits, so
// 30000/1001 gives "29.97".
std::string rational_text(AVRational q) {
    if (q.den == 0 || q.num == 0) {
        return "?";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", av_q2d(q));
    return buffer;
}

std::string stream_line(const AVStream* stream, unsigned index) {
    const AVCodecParameters* par = stream->codecpar;
    std::string line = "Stream #" + std::to_string(index) + ": ";
    // The media type string may be null, in which case "unknown" is used. The first letter is
    // capitalised, so "video" becomes "Video".
    std::string type = av_get_media_type_string(par->codec_type)
                           ? av_get_media_type_string(par->codec_type)
                           : "unknown";
    type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    line += type;
    line += ": ";
    line += avcodec_get_name(par->codec_id);
    if (const char* profile = avcodec_profile_name(par->codec_id, par->profile)) {
        line += std::string(" (") + profile + ")";
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (const char* pix = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format))) {
            line += std::string(", ") + pix;
        }
        line += ", " + std::to_string(par->width) + "x" + std::to_string(par->height);
        // The display aspect is width*SAR.num : height*SAR.den, reduced with both terms bounded by
        // 1<<20. For example, 720x576 at SAR 16:15 gives 11520:8640, which reduces to 4:3.
        if (par->sample_aspect_ratio.num > 0 && par->sample_aspect_ratio.den > 0) {
            AVRational dar;
            av_reduce(&dar.num, &dar.den, int64_t{par->width} * par->sample_aspect_ratio.num,
                      int64_t{par->height} * par->sample_aspect_ratio.den, 1 << 20);
            line += " [SAR " + std::to_string(par->sample_aspect_ratio.num) + ":" +
                    std::to_string(par->sample_aspect_ratio.den) + " DAR " +
                    std::to_string(dar.num) + ":" + std::to_string(dar.den) + "]";
        }
        // Uses the average frame rate when its numerator is nonzero, and falls back to
        // r_frame_rate otherwise.
        const AVRational rate =
            stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        line += ", " + rational_text(rate) + " fps";
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            line += " (attached picture)";
        }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        line += ", " + std::to_string(par->sample_rate) + " Hz";
        char layout[64] = {};
        if (av_channel_layout_describe(&par->ch_layout, layout, sizeof layout) > 0) {
            line += std::string(", ") + layout;
        }
        if (const char* fmt = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par->format))) {
            line += std::string(", ") + fmt;
        }
    }
    if (par->bit_rate > 0) {
        line += ", " + std::to_string(par->bit_rate / 1000) + " kb/s";
    }
    if (const AVDictionaryEntry* lang = av_dict_get(stream->metadata, "language", nullptr, 0)) {
        line += std::string(" [") + lang->value + "]";
    }
    return line;
}

}  // namespace

std::string format_duration_us(int64_t duration_us) {
    if (duration_us <= 0) {
        return "N/A";
    }
    // Works in whole centiseconds, truncated. For example, 3723450000 us is 372345 centis, which
    // prints as 01:02:03.45. The hours field widens past two digits as needed.
    const int64_t centis = duration_us / 10000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02d:%02d.%02d", centis / 360000,
                  static_cast<int>(centis / 6000 % 60), static_cast<int>(centis / 100 % 60),
                  static_cast<int>(centis % 100));
    return buffer;
}

ProbeResult probe_file(const std::string& path, const std::string& format_name,
                       const std::atomic<bool>* stop) {
    ProbeResult result;
    // If the open fails, the result keeps ok false and carries the error_text that open_input
    // wrote.
    InputContextPtr input = open_input(path, format_name, result.error_text, stop);
    if (!input) {
        return result;
    }
    std::error_code ec;
    // The filesystem size is preferred. On error it falls back to avio_size, or to 0 when there is
    // no I/O context. A negative result is clamped to 0 below.
    const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
    result.size_bytes = ec ? (input->pb ? avio_size(input->pb) : 0) : static_cast<int64_t>(size);
    if (result.size_bytes < 0) {
        result.size_bytes = 0;
    }
    // An unknown duration becomes 0, which format_duration_us prints as "N/A".
    result.duration_us = input->duration != AV_NOPTS_VALUE ? input->duration : 0;

    std::string& text = result.info_text;
    text = "Input: " + path + "\n";
    text += "Format: " + std::string(input->iformat->name);
    if (input->iformat->long_name) {
        text += std::string(" (") + input->iformat->long_name + ")";
    }
    text += "\nDuration: " + format_duration_us(result.duration_us);
    if (input->bit_rate > 0) {
        text += ", bitrate: " + std::to_string(input->bit_rate / 1000) + " kb/s";
    }
    text += ", size: " + std::to_string(result.size_bytes) + " bytes";
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        text += "\n" + stream_line(input->streams[i], i);
    }
    // ok is set only once the whole summary text is built.
    result.ok = true;
    return result;
}

}  // namespace velmora::media
