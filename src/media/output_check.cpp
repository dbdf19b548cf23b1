#include "media/output_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// A stream counts when reading it told what it holds, down to the sample or pixel format that
// only decoding a frame gives: a demuxer told which format to read makes a stream of garbage
// too, and a container's header declares a stream that may hold no frame at all.
bool known_audio(const AVCodecParameters& par) {
    return par.codec_type == AVMEDIA_TYPE_AUDIO && par.codec_id != AV_CODEC_ID_NONE &&
           par.sample_rate > 0 && par.ch_layout.nb_channels > 0 && par.format >= 0;
}

bool known_video(const AVStream& stream) {
    const AVCodecParameters& par = *stream.codecpar;
    return par.codec_type == AVMEDIA_TYPE_VIDEO && par.codec_id != AV_CODEC_ID_NONE &&
           par.width > 0 && par.height > 0 && par.format >= 0 &&
           !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// What a written file holds, as read back.
struct FileContents {
    bool video = false;
    bool audio = false;
    int64_t duration_us = 0;  // 0: not known
};

// Reads the streams of the file at path with demuxer (null: guessed). Empty, or the problem.
std::string read_streams(const std::string& path, const AVInputFormat* demuxer,
                         FileContents& contents) {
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
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        contents.video = contents.video || known_video(*stream);
        contents.audio = contents.audio || known_audio(*stream->codecpar);
    }
    // A length guessed from the bit rate is no measure of what the file holds.
    if (file->duration != AV_NOPTS_VALUE && file->duration > 0 &&
        file->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        contents.duration_us = file->duration;
    }
    return {};
}

struct ParserClose {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};

// Reads a raw MPEG audio stream frame by frame with libavcodec's parser. libavformat's MPEG
// audio demuxer opens no file of a single frame (it looks for a second frame header after the
// first), and a sound shorter than a frame (1152 samples) as MP2 is such a file. Empty when
// frames of sound were found, else the problem.
std::string parse_mpeg_audio(const std::string& path, FileContents& contents) {
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<AVCodecParserContext, ParserClose> parser(av_parser_init(AV_CODEC_ID_MP2));
    CodecContextPtr codec(avcodec_alloc_context3(nullptr));
    if (!in || !parser || !codec) {
        return "The converted file cannot be read back as MPEG audio frames";
    }
    constexpr int kChunk = 64 * 1024;
    std::vector<uint8_t> chunk(kChunk + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    int64_t samples = 0;
    int sample_rate = 0;
    for (bool end = false; !end;) {
        in.read(reinterpret_cast<char*>(chunk.data()), kChunk);
        int left = static_cast<int>(in.gcount());
        end = left == 0;  // an empty call flushes the parser
        std::fill_n(chunk.begin() + left, AV_INPUT_BUFFER_PADDING_SIZE, uint8_t{0});
        const uint8_t* data = chunk.data();
        do {
            uint8_t* frame = nullptr;
            int frame_size = 0;
            const int used = av_parser_parse2(parser.get(), codec.get(), &frame, &frame_size, data,
                                              left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) {
                return describe_av_error("The converted file cannot be read back", used);
            }
            if (used == 0 && frame_size == 0) {
                break;  // no progress: the rest is no frame
            }
            data += used;
            left -= used;
            if (frame_size > 0 && parser->duration > 0 && codec->sample_rate > 0) {
                samples += parser->duration;
                sample_rate = codec->sample_rate;
            }
        } while (left > 0);
    }
    if (samples == 0 || codec->ch_layout.nb_channels <= 0) {
        return "The converted file holds no MPEG audio frames";
    }
    contents.audio = true;
    contents.duration_us = av_rescale(samples, AV_TIME_BASE, sample_rate);
    return {};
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
    FileContents contents;
    std::string problem = read_streams(path, demuxer_for_muxer(expected.format), contents);
    if (!problem.empty() && (expected.format == "mp2" || expected.format == "mp3")) {
        FileContents parsed;
        if (parse_mpeg_audio(path, parsed).empty()) {
            contents = parsed;
            problem.clear();
        }
    }
    if (!problem.empty()) {
        return problem;
    }
    if (expected.video && !contents.video) {
        return "The converted file holds no video stream";
    }
    if (expected.audio && !contents.audio) {
        return "The converted file holds no audio stream";
    }
    if (contents.duration_us > 0 &&
        !durations_agree(expected.duration_us, contents.duration_us, expected.frame_us)) {
        return "The converted file lasts " + seconds_text(contents.duration_us) + " instead of " +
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
