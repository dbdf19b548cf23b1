// Reading converted files back with libavformat, for checking what the core wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct AVInputFormat;

namespace velmora::testing {

// Tags as libavformat reads them back, keys as the demuxer spells them.
using Tags = std::map<std::string, std::string>;

// The value of key in tags, the key's case ignored; "" when absent.
std::string tag_value(const Tags& tags, const std::string& key);

struct StreamFacts {
    std::string type;   // "video", "audio", ...
    std::string codec;  // FFmpeg codec name, e.g. "mpeg4"
    std::string tag;    // FourCC text of codec_tag ("" when 0)
    int width = 0;
    int height = 0;
    double display_aspect = 0.0;  // width * SAR / height
    double frame_rate = 0.0;
    int sample_rate = 0;
    int channels = 0;
    int64_t bit_rate = 0;
    bool attached_picture = false;  // a cover picture, not a video
    Tags tags;
};

struct ChapterFacts {
    double start_s = 0.0;
    double end_s = 0.0;
    std::string title;
};

struct MediaFacts {
    bool readable = false;
    std::string error;
    std::string format;  // demuxer name
    double duration_s = 0.0;
    int64_t bit_rate = 0;
    std::vector<StreamFacts> streams;
    Tags tags;
    std::vector<ChapterFacts> chapters;

    // The first stream of this type, or null.
    const StreamFacts* first(const std::string& type) const;
    int count(const std::string& type) const;
};

// Opens path and reads its stream information.
MediaFacts read_media(const std::filesystem::path& path);

// What the first audio or video stream of a file decodes to, read to its end.
struct DecodedStream {
    bool decoded = false;  // the file opened, the stream was there, and no packet failed
    std::string error;
    int64_t frames = 0;   // pictures, or blocks of sound
    int64_t samples = 0;  // of sound, per channel
    int sample_rate = 0;
    int channels = 0;

    // How long the decoded sound lasts.
    double audio_seconds() const { return sample_rate > 0 ? double(samples) / sample_rate : 0.0; }
};

// Decodes the first stream of type "audio" or "video" in path, read with the demuxer format
// (null: guessed from the file).
DecodedStream decode_stream(const std::filesystem::path& path, const std::string& type,
                            const AVInputFormat* format = nullptr);

// Decodes a file that is one raw stream of codec_name's frames (as "mp2"), split into frames by
// libavcodec's parser: for a stream libavformat's demuxer cannot open, such as a single MPEG
// audio frame.
DecodedStream decode_elementary_stream(const std::filesystem::path& path,
                                       const std::string& codec_name);

// The bytes of a file.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// Every file name in a folder, hidden ones included.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace velmora::testing
