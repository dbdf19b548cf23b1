#include "media/output_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "media/av_error.h"
#include "media/av_holders.h"

namespace velmora::media {
namespace {

std::function<void(const std::string&)>& check_hook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Muxers whose files a demuxer of another name reads. The rest have a demuxer of their own name
// (or among its names: "mp4", "3gp" and "mov" find "mov,mp4,m4a,3gp,3g2,mj2").
constexpr std::pair<std::string_view, const char*> kReadBy[] = {
    {"adts", "aac"},
    {"latm", "loas"},
    {"mp2", "mp3"},
    {"ipod", "mov"},
    {"ismv", "mov"},
    {"psp", "mov"},
    {"f4v", "mov"},
    {"dvd", "mpeg"},
    {"svcd", "mpeg"},
    {"vcd", "mpeg"},
    {"vob", "mpeg"},
    {"asf_stream", "asf"},
    {"amv", "avi"},
    {"avm2", "swf"},
    {"mpeg1video", "mpegvideo"},
    {"mpeg2video", "mpegvideo"},
    {"mxf_d10", "mxf"},
    {"mxf_opatom", "mxf"},
    {"oga", "ogg"},
    {"ogv", "ogg"},
    {"opus", "ogg"},
    {"spx", "ogg"},
};

// A stream counts when the demuxer learnt what it holds: a demuxer told which format to read
// makes a stream of garbage too, without a sample rate or a picture size.
bool known_audio(const AVCodecParameters& par) {
    return par.codec_type == AVMEDIA_TYPE_AUDIO && par.codec_id != AV_CODEC_ID_NONE &&
           par.sample_rate > 0 && par.ch_layout.nb_channels > 0;
}

bool known_video(const AVStream& stream) {
    const AVCodecParameters& par = *stream.codecpar;
    return par.codec_type == AVMEDIA_TYPE_VIDEO && par.codec_id != AV_CODEC_ID_NONE &&
           par.width > 0 && par.height > 0 && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

std::string seconds_text(int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(us) / AV_TIME_BASE);
    return text;
}

}  // namespace

const AVInputFormat* demuxer_for_muxer(const std::string& muxer) {
    if (muxer.empty()) {
        return nullptr;
    }
    if (const AVInputFormat* same = av_find_input_format(muxer.c_str())) {
        return same;
    }
    for (const auto& [name, demuxer] : kReadBy) {
        if (name == muxer) {
            return av_find_input_format(demuxer);
        }
    }
    return nullptr;
}

bool durations_agree(int64_t expected_us, int64_t actual_us, int64_t frame_us) {
    if (expected_us <= 0 || actual_us <= 0) {
        return true;
    }
    const int64_t allowed =
        std::max<int64_t>(AV_TIME_BASE, expected_us / 10) + std::max<int64_t>(0, frame_us);
    return std::abs(actual_us - expected_us) <= allowed;
}

std::string check_output_file(const std::string& path, const OutputExpectation& expected) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        return "The converted file is missing: " + ec.message();
    }
    if (size == 0) {
        return "The converted file is empty";
    }
    // Read in the format it was written in: a guess from the first bytes fails for a raw stream
    // of a few frames (a short sound as ADTS or AC-3 is a few hundred bytes).
    const AVInputFormat* demuxer = demuxer_for_muxer(expected.format);
    AVFormatContext* raw = nullptr;
    const std::string url = "file:" + path;
    int ret = avformat_open_input(&raw, url.c_str(), demuxer, nullptr);
    if (ret < 0) {
        return describe_av_error("The converted file cannot be read back", ret);
    }
    InputContextPtr file(raw);
    ret = avformat_find_stream_info(file.get(), nullptr);
    if (ret < 0) {
        return describe_av_error("The streams of the converted file cannot be read back", ret);
    }
    bool has_video = false;
    bool has_audio = false;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        has_video = has_video || known_video(*stream);
        has_audio = has_audio || known_audio(*stream->codecpar);
    }
    if (expected.video && !has_video) {
        return "The converted file holds no video stream";
    }
    if (expected.audio && !has_audio) {
        return "The converted file holds no audio stream";
    }
    // A length guessed from the bit rate is no measure of what the file holds.
    const bool duration_known = file->duration != AV_NOPTS_VALUE && file->duration > 0 &&
                                file->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    if (duration_known &&
        !durations_agree(expected.duration_us, file->duration, expected.frame_us)) {
        return "The converted file lasts " + seconds_text(file->duration) + " instead of " +
               seconds_text(expected.duration_us);
    }
    return {};
}

void set_output_check_hook(std::function<void(const std::string& path)> hook) {
    check_hook() = std::move(hook);
}

void run_output_check_hook(const std::string& path) {
    if (check_hook()) {
        check_hook()(path);
    }
}

}  // namespace velmora::media
