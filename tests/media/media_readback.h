// Reading converted files back with libavformat, for checking what the core wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The bytes of a file.
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// Every file name in a folder, hidden ones included.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

}  // namespace velmora::testing
