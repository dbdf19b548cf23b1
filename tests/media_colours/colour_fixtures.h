// Sources as today's phones, cameras and screen recorders make them, and the pictures a correct
// conversion to SDR gives of them, made with the ffmpeg command at test time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::testing {

struct ColourSource {
    const char* name;
    const char* file;  // its name in the fixture folder
    int width;
    int height;
    std::string make;  // ffmpeg arguments that make it from a still test picture
    bool high_dynamic_range;
    const char* matrix;  // the matrix its SDR output is tagged with
    bool full_range;
};

// Names the source in test names and messages.
inline void PrintTo(const ColourSource& source, std::ostream* os) {
    *os << source.name;
}

// HDR10 (PQ), HLG, 10-bit H.264, ProRes 422, a 4:4:4 screen recording, BT.709-tagged HD and a
// full-range clip: 10 pictures of one still test picture each.
const std::vector<ColourSource>& colour_sources();

// Makes source in folder; false when the ffmpeg command failed.
bool make_colour_source(const ColourSource& source, const std::filesystem::path& folder);

// The first picture of a video file as raw planes of pixel_format ("yuv420p", "rgb24") at
// width x height, converted by the ffmpeg command after the filters (may be empty), scaled with
// the scale filter's flags.
std::vector<uint8_t> first_picture(const std::filesystem::path& file, const std::string& filters,
                                   int width, int height, const std::string& pixel_format,
                                   const std::string& scale_flags = "bicubic");

// The filters the ffmpeg command's users turn HDR into BT.709 SDR with, at the source's size.
extern const char* const kToneMapRecipe;

// The means of the block x block squares of a picture of packed samples (channels a pixel):
// its colours, without the fine detail an encoder loses.
std::vector<uint8_t> block_means(const std::vector<uint8_t>& picture, int width, int height,
                                 int channels, int block);

// Peak signal-to-noise ratio of two pictures of 8-bit samples, in dB (99 when equal).
double psnr_db(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace velmora::testing
