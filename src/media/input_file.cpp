/*
 * Decides whether a path can be an input and opens it through libavformat. open_input refuses the
 * path first from file-system status alone via input_file_problem, then resolves any forced
 * demuxer, opens the path as a local file with a protocol whitelist, reads stream information, and
 * refuses the file when find_main_stream finds neither a usable video nor audio stream, naming
 * what it holds through stream_kinds. is_media_codec is the shared test that keeps text-mode art
 * and non-media codec ids out of both the stream search and the refusal text. input_open_failure
 * classifies a failed open afterwards from the file's current state.
 */
#include "media/input_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "media/av_error.h"

namespace velmora::media {

namespace {

// Interrupt callback for libavformat: a nonzero return makes the blocking call in progress give
// up; flag is the atomic that open_input received.
int stop_requested(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// What the streams of an input hold, for a refusal: "text-mode art (ansi)", "subtitles", ...
std::string stream_kinds(const AVFormatContext* input) {
    // Kinds keep first-seen order without duplicates: streams subtitle, subtitle, ANSI video give
    // "subtitles, text-mode art (ansi)".
    std::vector<std::string> kinds;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        const char* codec = avcodec_get_name(par->codec_id);
        std::string kind;
        switch (par->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
            case AVMEDIA_TYPE_AUDIO:
                // Only reached when find_main_stream rejected every audio and video stream, so a
                // media codec here lacks a decoder or a usable size, rate or channel count.
                kind = !is_media_codec(par->codec_id)
                           ? std::string("text-mode art (") + codec + ")"
                           : std::string("undecodable ") +
                                 av_get_media_type_string(par->codec_type) + " (" + codec + ")";
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                kind = "subtitles";
                break;
            case AVMEDIA_TYPE_ATTACHMENT:
                kind = "attachments";
                break;
            default:
                kind = "data";
                break;
        }
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            kinds.push_back(std::move(kind));
        }
    }
    std::string text;
    for (const std::string& kind : kinds) {
        text += (text.empty() ? "" : ", ") + kind;
    }
    return text;
}

}  // namespace

std::string input_file_problem(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) {
        return "No input file name was given";
    }
    std::error_code ec;
    const fs::path file(path);
    // fs::status follows symbolic links, so a link to a regular file passes; any status error,
    // such as an unreadable parent folder, is reported as a missing file.
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status)) {
        return "The file does not exist: " + path;
    }
    switch (status.type()) {
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
            return "This is a folder, not a media file: " + path;
        case fs::file_type::fifo:
            return "This is a named pipe, not a media file: " + path;
        case fs::file_type::socket:
            return "This is a socket, not a media file: " + path;
        case fs::file_type::block:
        case fs::file_type::character:
            return "This is a device, not a media file: " + path;
        default:
            return "This is not a regular file: " + path;
    }
    // On error file_size does not return 0, so a size that cannot be read lets the file through to
    // the open, which reports its own error.
    if (fs::file_size(file, ec) == 0 && !ec) {
        return "The file is empty (0 bytes): " + path;
    }
    return {};
}

// Relies on the enum order: AV_CODEC_ID_FIRST_UNKNOWN and every id after it are the non-media
// codecs.
bool is_media_codec(AVCodecID codec_id) {
    return codec_id != AV_CODEC_ID_NONE && codec_id != AV_CODEC_ID_ANSI &&
           codec_id < AV_CODEC_ID_FIRST_UNKNOWN;
}

InputContextPtr open_input(const std::string& path, const std::string& format_name,
                           std::string& error_text, const std::atomic<bool>* stop) {
    // Refused before libavformat touches the path, so a named pipe or device never blocks the
    // open.
    error_text = input_file_problem(path);
    if (!error_text.empty()) {
        return {};
    }
    const AVInputFormat* forced = nullptr;
    if (!format_name.empty()) {
        forced = av_find_input_format(format_name.c_str());
        if (!forced) {
            error_text = "Unknown input format \"" + format_name + "\" for " + path;
            return {};
        }
    }
    // Read the path as a local file only: a name such as "concat:a|b" is not a protocol, and
    // playlists inside a file may not reach the network or other protocols.
    const std::string url = "file:" + path;
    AVDictionary* options = nullptr;
    // avformat_open_input takes the whitelist from the options, so nested opens from playlists are
    // held to these protocols too.
    av_dict_set(&options, "protocol_whitelist", "file,crypto,data", 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        error_text = "Out of memory opening " + path;
        return {};
    }
    // Set before avformat_open_input because the callback is consulted during the open itself; the
    // const_cast only fits the void* opaque, the callback only loads the flag.
    if (stop != nullptr) {
        raw->interrupt_callback.callback = stop_requested;
        raw->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(stop);
    }
    // On failure avformat_open_input frees the context itself.
    int ret = avformat_open_input(&raw, url.c_str(), forced, &options);
    // Freed whatever the outcome: entries the open did not consume stay in the dictionary.
    av_dict_free(&options);
    if (ret < 0) {
        error_text = describe_av_error("Not a readable media file: " + path, ret);
        return {};
    }
    // Ownership passes to the holder only after a successful open, so every later return closes
    // the input.
    InputContextPtr input(raw);
    ret = avformat_find_stream_info(input.get(), nullptr);
    if (ret < 0) {
        error_text = describe_av_error("Cannot read the streams of " + path, ret);
        return {};
    }
    // A file with only audio or only video is accepted; both must be missing to refuse.
    if (find_main_stream(input.get(), AVMEDIA_TYPE_VIDEO) < 0 &&
        find_main_stream(input.get(), AVMEDIA_TYPE_AUDIO) < 0) {
        // No streams at all gets its own text, since stream_kinds would give an empty list.
        error_text = input->nb_streams == 0
                         ? "The file holds no streams: " + path
                         : "The file holds no audio or video stream that can be decoded, only " +
                               stream_kinds(input.get()) + ": " + path;
        return {};
    }
    error_text.clear();
    return input;
}

int find_main_stream(const AVFormatContext* input, AVMediaType type) {
    int best = -1;
    int64_t best_score = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type != type || !is_media_codec(par->codec_id) ||
            !avcodec_find_decoder(par->codec_id)) {
            continue;
        }
        // Cover pictures and streams without a known size are not candidates for the main video.
        if (type == AVMEDIA_TYPE_VIDEO && ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ||
                                           par->width <= 0 || par->height <= 0)) {
            continue;
        }
        if (type == AVMEDIA_TYPE_AUDIO &&
            (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)) {
            continue;
        }
        // Prefer the default stream, then the one with the most pixels or channels.
        int64_t score = (stream->disposition & AV_DISPOSITION_DEFAULT) ? (int64_t{1} << 40) : 0;
        // The default bonus of 2^40 (about 1.1e12) exceeds any real pixel count, so a default
        // 640x480 stream beats a non-default 1920x1080 one.
        score += type == AVMEDIA_TYPE_VIDEO ? int64_t{par->width} * par->height
                                            : par->ch_layout.nb_channels;
        // Strictly greater, so on equal scores the lower stream index wins.
        if (score > best_score) {
            best_score = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

FailureKind input_open_failure(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Missing is decided from the status type, which fs::status reports without setting error for
    // a path that is not there.
    if (status.type() == std::filesystem::file_type::not_found) {
        return FailureKind::input_missing;
    }
    // Permission denied from status (e.g. an unsearchable folder), or, when status succeeded, a
    // failed read-access check for the real user.
    if (error == std::errc::permission_denied || (!error && ::access(path.c_str(), R_OK) != 0)) {
        return FailureKind::input_no_access;
    }
    // Every other case, including other status errors, counts as the content being refused.
    return FailureKind::input_refused;
}

}  // namespace velmora::media
