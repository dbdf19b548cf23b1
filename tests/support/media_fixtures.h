// Short media files generated at test time with the ffmpeg command.
#pragma once

#include <filesystem>
#include <string>

namespace velmora::testing {

// Runs `ffmpeg -y -hide_banner -loglevel error <args> <output>`; true when it succeeded.
bool run_ffmpeg(const std::string& args, const std::filesystem::path& output);

// A clip of test pattern video with a sine tone: seconds long, width x height at fps.
bool make_av_clip(const std::filesystem::path& output, double seconds = 1.0, int width = 320,
                  int height = 240, int fps = 25);

// A sine tone without video.
bool make_audio_clip(const std::filesystem::path& output, double seconds = 1.0);

// A silent H.264 MP4 clip of blue pictures with a red top-left corner (a quarter of the width
// and of the height), tagged with ffmpeg's rotate metadata of rotate degrees (0: untagged).
bool make_corner_clip(const std::filesystem::path& output, int width, int height, int rotate = 0,
                      double seconds = 0.4);

// Rewrites the track header matrix of an MP4 with one track to a b / c d (whole numbers, no
// translation): the mirrored turns that ffmpeg's rotate metadata cannot tag.
bool set_mp4_track_matrix(const std::filesystem::path& file, int a, int b, int c, int d);

// A red picture of width x height in pixel_format (any the rawvideo coder takes: yuv420p, gray,
// pal8, ...) as a NUT file of frames raw pictures at 25 fps; a still picture file (PNG, JPEG,
// BMP by the output's extension) when frames is 0.
bool make_red_picture(const std::filesystem::path& output, int width, int height,
                      const std::string& pixel_format, int frames);

// A 3 s MPEG-TS clip, 64 x 48 red pictures at 25 fps with sound, one of whose pictures in the
// middle is stamped about 5376 s late (as a damaged file can be).
bool make_wild_timestamp_clip(const std::filesystem::path& output);

}  // namespace velmora::testing
