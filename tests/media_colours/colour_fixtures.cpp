/*
 * Makes the colour test sources and measures pictures with the ffmpeg command. colour_sources
 * holds each source's recipe, and make_colour_source renders it from a still testsrc2 picture.
 * first_picture decodes the first frame of any file, through optional filters, into raw samples.
 * block_means reduces such samples to per-block, per-channel averages, and psnr_db scores two of
 * these lists, so callers compare colours rather than fine detail.
 */
#include "media_colours/colour_fixtures.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

// One still picture, ten times at 25 fps: every picture of an output shows the same thing
// whatever frame rate its preset has.
std::string still_input(int width, int height) {
    // rate=1:duration=1 gives a single source frame, and -frames:v 10 stops the output at ten
    // pictures, so each source's fps=25 repeats that one frame.
    return "-f lavfi -i testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
           ":rate=1:duration=1 -frames:v 10 ";
}
// Tagged on the pictures, which the encoders take their tags from.
const std::string kBt709Tags = ",setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709";
// The -x265-params quote is left open and ends with a colon: each user appends its transfer and
// closes the quote.
const std::string kX265 =
    " -c:v libx265 -preset ultrafast -tag:v hvc1 -x265-params 'log-level=error:colorprim=bt2020:"
    "colormatrix=bt2020nc:";
// The test picture is RGB with BT.709's primaries and curve, at 400 nits in HDR.
const std::string kFromSdr = "zscale=tin=709:pin=709:min=709:rin=tv:npl=400:";

}  // namespace

// Linearizes at a 100-nit peak, works in float planar RGB, moves the primaries to BT.709, then
// tone-maps with hable and no desaturation. It ends with BT.709's curve and matrix, limited range
// and 8-bit 4:2:0.
const char* const kToneMapRecipe =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

const std::vector<ColourSource>& colour_sources() {
    // A function-local static, built on the first call and shared afterwards; the fields run name,
    // file, width, height, make, high_dynamic_range, matrix, full_range.
    static const std::vector<ColourSource> sources = {
        {"hdr10", "hdr10.mp4", 320, 180,
         "-vf fps=25," + kFromSdr + "t=smpte2084:p=2020:m=2020_ncl:r=tv,format=yuv420p10le" +
             kX265 +
             "transfer=smpte2084:master-display=G(13250,34500)B(7500,3000)R(34000,16000)"
             "WP(15635,16450)L(10000000,50):max-cll=1000,400'",
         true, "bt709", false},
        {"hlg", "hlg.mp4", 320, 180,
         "-vf fps=25," + kFromSdr + "t=arib-std-b67:p=2020:m=2020_ncl:r=tv,format=yuv420p10le" +
             kX265 + "transfer=arib-std-b67'",
         true, "bt709", false},
        {"hi10p", "hi10p.mkv", 320, 180,
         "-vf fps=25,format=yuv420p10le" + kBt709Tags + " -c:v libx264 -preset ultrafast", false,
         "bt709", false},
        {"prores422", "prores422.mov", 320, 180,
         "-vf fps=25,format=yuv422p10le" + kBt709Tags + " -c:v prores_ks -profile:v 2", false,
         "bt709", false},
        {"screen444", "screen444.mp4", 320, 180,
         "-vf fps=25,format=yuv444p" + kBt709Tags + " -c:v libx264 -preset ultrafast", false,
         "bt709", false},
        {"tagged_hd", "tagged_hd.mp4", 1280, 720,
         "-vf fps=25,format=yuv420p" + kBt709Tags + " -c:v libx264 -preset ultrafast", false,
         "bt709", false},
        // Untagged and small: shown with the BT.601 matrix, which the output must say.
        {"full_range", "full_range.mp4", 320, 180,
         "-vf fps=25,format=yuvj420p -c:v libx264 -preset ultrafast", false, "smpte170m", true},
    };
    return sources;
}

bool make_colour_source(const ColourSource& source, const std::filesystem::path& folder) {
    // still_input ends with a space, so the source's own arguments follow it directly.
    return run_ffmpeg(still_input(source.width, source.height) + source.make, folder / source.file);
}

std::vector<uint8_t> first_picture(const std::filesystem::path& file, const std::string& filters,
                                   int width, int height, const std::string& pixel_format,
                                   const std::string& scale_flags) {
    TempDir dir;
    const std::filesystem::path raw = dir.path() / "picture.raw";
    // The caller's filters run before the scale and format conversion; an empty string adds no
    // comma.
    std::string chain = filters.empty() ? "" : filters + ",";
    chain += "scale=" + std::to_string(width) + ":" + std::to_string(height) +
             ":flags=" + scale_flags + ",format=" + pixel_format;
    // rawvideo writes bare samples with no header, so the file's bytes are the picture's planes; a
    // failed run gives an empty result.
    if (!run_ffmpeg("-i '" + file.string() + "' -vf " + chain + " -frames:v 1 -f rawvideo", raw)) {
        return {};
    }
    std::ifstream in(raw, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> block_means(const std::vector<uint8_t>& picture, int width, int height,
                                 int channels, int block) {
    std::vector<uint8_t> means;
    // A picture shorter than width x height x channels gives an empty list, which psnr_db scores
    // 0.
    if (picture.size() < size_t(width) * height * channels) {
        return means;
    }
    // Only whole blocks count: 320x180 with block 8 gives 40x22 blocks, and the last 4 rows are
    // skipped.
    for (int by = 0; by + block <= height; by += block) {
        for (int bx = 0; bx + block <= width; bx += block) {
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int y = by; y < by + block; ++y) {
                    for (int x = bx; x < bx + block; ++x) {
                        sum += picture[(size_t(y) * width + x) * channels + c];
                    }
                }
                // Rounds to nearest by adding half the block area first, e.g. sum 100 over 64
                // samples gives (100+32)/64 = 2.
                means.push_back(static_cast<uint8_t>((sum + block * block / 2) / (block * block)));
            }
        }
    }
    return means;
}

double psnr_db(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Lists of different lengths, or empty ones, score 0 dB and so fail any positive threshold.
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    double squares = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    const double mse = squares / double(a.size());
    // Equal lists have no error and score 99 rather than infinity; mse 65.025 gives 10·log10(1000)
    // = 30 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace velmora::testing
