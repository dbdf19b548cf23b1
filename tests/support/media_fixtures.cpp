/*
 * Builds short media fixtures for tests by composing ffmpeg command lines and running them through
 * the shell. Each maker returns true only when every ffmpeg run it starts succeeds. Rotated corner
 * clips and wild-timestamp clips take two passes through an intermediate file beside the output,
 * which is deleted whatever the outcome. set_mp4_track_matrix instead patches an existing MP4 in
 * place, byte by byte.
 */
#include "support/media_fixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::testing {

bool run_ffmpeg(const std::string& args, const std::filesystem::path& output) {
    const std::string command =
        "ffmpeg -nostdin -y -hide_banner -loglevel error " + args + " '" + output.string() + "'";
    // Any nonzero status from the shell, including ffmpeg's own error exit, counts as failure.
    return std::system(command.c_str()) == 0;
}

bool make_av_clip(const std::filesystem::path& output, double seconds, int width, int height,
                  int fps) {
    // One duration string feeds both sources, and -shortest stops at the shorter stream, so both
    // streams share a length.
    const std::string d = std::to_string(seconds);
    return run_ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                          std::to_string(height) + ":rate=" + std::to_string(fps) +
                          ":duration=" + d + " -f lavfi -i sine=frequency=440:duration=" + d +
                          " -shortest -pix_fmt yuv420p",
                      output);
}

bool make_audio_clip(const std::filesystem::path& output, double seconds) {
    return run_ffmpeg("-f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds), output);
}

bool make_corner_clip(const std::filesystem::path& output, int width, int height, int rotate,
                      double seconds) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string args = "-f lavfi -i color=c=blue:size=" + size +
                             ":rate=25:duration=" + std::to_string(seconds) +
                             " -vf drawbox=x=0:y=0:w=iw/4:h=ih/4:color=red:t=fill"
                             " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
    if (rotate == 0) {
        return run_ffmpeg(args, output);
    }
    // The tag is written only when the stream is copied.
    std::filesystem::path plain = output;
    plain += ".plain.mp4";
    // If the first pass fails, && skips the copy pass, and the intermediate file is still cleaned
    // up below.
    const bool made = run_ffmpeg(args, plain) &&
                      run_ffmpeg("-i '" + plain.string() +
                                     "' -c copy -metadata:s:v rotate=" + std::to_string(rotate),
                                 output);
    // The error_code overload keeps remove from throwing when the intermediate file was never
    // created.
    std::error_code ignored;
    std::filesystem::remove(plain, ignored);
    return made;
}

bool make_red_picture(const std::filesystem::path& output, int width, int height,
                      const std::string& pixel_format, int frames) {
    // Scaled down from a larger picture: the colour source itself keeps its sizes even.
    const std::string picture =
        "-f lavfi -i \"color=c=red:size=32x32:rate=25,scale=" + std::to_string(width) + ":" +
        std::to_string(height) + ":flags=neighbor,setsar=1,format=" + pixel_format + "\"";
    if (frames == 0) {
        // Without -update 1, a single picture would go to an image muxer expecting a numbered
        // sequence.
        return run_ffmpeg(picture + " -frames:v 1 -update 1", output);
    }
    return run_ffmpeg(picture + " -frames:v " + std::to_string(frames) + " -c:v rawvideo -f nut",
                      output);
}

bool make_wild_timestamp_clip(const std::filesystem::path& output) {
    std::filesystem::path plain = output;
    plain += ".plain.ts";
    const bool made =
        run_ffmpeg(
            "-f lavfi -i color=c=red:size=64x48:rate=25:duration=3 -f lavfi -i "
            "sine=duration=3 -c:v mpeg2video -g 1 -c:a mp2",
            plain) &&
        run_ffmpeg("-i '" + plain.string() +
                       "' -c copy -bsf:v \"setts=pts=if(eq(N\\,40)\\,PTS+5376/TB\\,PTS)\"",
                   output);
    std::error_code ignored;
    std::filesystem::remove(plain, ignored);
    return made;
}

bool set_mp4_track_matrix(const std::filesystem::path& file, int a, int b, int c, int d) {
    std::vector<char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string tag = "tkhd";
    // Takes the first occurrence of these four bytes anywhere in the file as the track header's
    // type.
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    if (at == bytes.end()) {
        return false;
    }
    // After the type: version and flags, the times, track id and duration (64-bit times in
    // version 1), reserved, layer, group, volume, reserved, then the matrix.
    const size_t version_at = static_cast<size_t>(at - bytes.begin()) + 4;
    const bool long_times = bytes[version_at] == 1;
    // Version 0: 4 + 20 + 8 + 8 puts the matrix 40 bytes past the version byte. Version 1 widens
    // the times and duration, giving 52.
    const size_t matrix_at = version_at + 4 + (long_times ? 32 : 20) + 8 + 8;
    // The matrix is nine 32-bit values, 36 bytes.
    if (matrix_at + 36 > bytes.size()) {
        return false;
    }
    // a b u / c d v / x y w, big-endian; a b c d in 16.16 fixed point.
    auto put = [&](size_t index, int value) {
        // For example, -1 becomes 0xFFFF0000, which is -1.0 in 16.16. Indices 0, 1, 3 and 4 are a,
        // b, c and d. The u, v, w, x and y entries stay as they were.
        const uint32_t fixed = static_cast<uint32_t>(value * 65536);
        for (int i = 0; i < 4; ++i) {
            bytes[matrix_at + index * 4 + i] = static_cast<char>(fixed >> (24 - 8 * i));
        }
    };
    put(0, a);
    put(1, b);
    put(3, c);
    put(4, d);
    // Rewrites the whole file. The result reflects the stream state after the write.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace velmora::testing
