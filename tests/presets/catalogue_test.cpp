// The catalogue: sizes, codes and their decoding, and the extension rule.
#include <gtest/gtest.h>

#include "presets/catalogue.h"

namespace velmora::presets {
namespace {

// The expected array holds one format count for each of the 29 category indices, in order. Their
// sum must equal kPresetCount, so a format added without updating both the table and the constant
// fails here. Indices just outside the range, 29 and -1, must give an empty list rather than fail.
TEST(Catalogue, CategoriesHoldTheListedNumberOfFormats) {
    const int expected[kCategoryCount] = {15, 13, 10, 14, 15, 5, 14, 5,  10, 8,  5,  4,  11, 11, 7,
                                          7,  7,  7,  7,  12, 6, 13, 13, 15, 16, 13, 12, 13, 10};
    int total = 0;
    ASSERT_EQ(categories().size(), static_cast<size_t>(kCategoryCount));
    for (int k = 0; k < kCategoryCount; ++k) {
        EXPECT_EQ(static_cast<int>(formats_of(k).size()), expected[k]) << k;
        total += static_cast<int>(formats_of(k).size());
    }
    EXPECT_EQ(total, kPresetCount);
    EXPECT_EQ(categories()[0].caption, "常用视频");
    EXPECT_EQ(categories()[27].caption, "网络机顶盒");
    EXPECT_EQ(categories()[28].caption, "新一代格式");
    EXPECT_TRUE(formats_of(29).empty());
    EXPECT_TRUE(formats_of(-1).empty());
}

// Codes follow (category + 1) * 100 + format, as the assertions show. Category 27 with format 12
// gives 28 * 100 + 12 = 2812. decode_preset_code turns the code back into the pair, so 2515 gives
// category 24 and format 15.
TEST(Catalogue, CodesAndTheirDecoding) {
    EXPECT_EQ(preset_code(0, 0), 100);
    EXPECT_EQ(preset_code(27, 12), 2812);
    EXPECT_EQ(preset_code(24, 15), 2515);
    const auto d = decode_preset_code(2515);
    EXPECT_EQ(d.category, 24);
    EXPECT_EQ(d.format, 15);
    EXPECT_EQ(decode_preset_code(100).category, 0);
    EXPECT_EQ(decode_preset_code(100).format, 0);
    EXPECT_TRUE(is_preset_code(2812));
    // Each number here lies in a gap between valid codes. Category 0 has 15 formats (100 to 114),
    // so 115 and 199 are gaps, and category 1 stops at 212, so 213 and 299 are too. 2813 is past
    // category 27's 13 formats, 2910 is past category 28's 10 formats, and 99, 0 and 3000 lie
    // below or above every category.
    for (int gap : {115, 199, 213, 299, 2813, 99, 0, 2910, 3000}) {
        EXPECT_FALSE(is_preset_code(gap)) << gap;
        EXPECT_FALSE(format_caption(gap).has_value()) << gap;
    }
    int codes = 0;
    // Counting every valid number below 3100 must give exactly kPresetCount, so no code outside
    // the catalogue passes is_preset_code.
    for (int code = 0; code < 3100; ++code) {
        codes += is_preset_code(code) ? 1 : 0;
    }
    EXPECT_EQ(codes, kPresetCount);
    EXPECT_EQ(*format_caption(101), "MP4 - MPEG-4视频格式(*.mp4)");
    EXPECT_EQ(*format_caption(2812), "高清晰MPG格式视频(*.mpg)");
    EXPECT_EQ(preset_code(28, 9), 2909);
    EXPECT_EQ(*format_caption(2900), "HEVC - H.265高效视频(*.mp4)");
}

// The extension is the part of the "(*.ext)" tail from the dot up to, but not including, the
// closing parenthesis. The cases vary the text before it: a dash with no spaces, doubled spaces,
// and a bare "x" with nothing else.
TEST(Catalogue, ExtensionRule) {
    struct Case {
        const char* caption;
        const char* extension;
    };
    const Case cases[] = {
        {"FLAC-音频格式(*.flac)", ".flac"},
        {"AIFF - 音频交换文件格式(*.aiff)", ".aiff"},
        {"RM - REAL视频格式(*.rm)", ".rm"},
        {"RA - RealAudio音频格式(*.ra)", ".ra"},
        {"3GPP2 -  第三代合作项目2-3G2视频+AMR音频(*.3g2)", ".3g2"},
        {"MP4 - MPEG-4视频格式(*.mp4)", ".mp4"},
        {"x(*.mpeg)", ".mpeg"},
        {"VP9 - 网络开放视频(*.webm)", ".webm"},
        {"Opus - 高效音频格式(*.opus)", ".opus"},
        {"ALAC - 苹果无损音频(*.m4a)", ".m4a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_extension(c.caption), c.extension) << c.caption;
    }
    // Every caption ends in its output pattern.
    for (int k = 0; k < kCategoryCount; ++k) {
        // The check runs over every caption of every category, so any caption lacking a "(*." tail
        // that ends in ')' is caught.
        for (std::string_view caption : formats_of(k)) {
            EXPECT_EQ(caption.back(), ')');
            EXPECT_NE(caption.rfind("(*."), std::string_view::npos) << caption;
            EXPECT_EQ(format_extension(caption).front(), '.') << caption;
        }
    }
}

}  // namespace
}  // namespace velmora::presets
