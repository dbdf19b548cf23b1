// The presets listing against the expected one, field by field for all 298 presets.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "presets/presets_listing.h"

namespace velmora::presets {
namespace {

// Every separator starts a new part, so empty fields survive: "a\t\tb" gives "a", "", "b", and a
// trailing tab gives a trailing empty part. Text without the separator, the empty string included,
// comes back as one part. On the last piece end is npos, and substr clamps the length to the rest
// of the text.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// std::getline drops each '\n', and a final newline adds no empty last line, so a listing ending
// in '\n' gives one entry per row.
std::vector<std::string> lines_of(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// VELMORA_PRESETS_TEST_DATA names the data folder. A file that fails to open is reported as a
// non-fatal failure and yields no lines, which then shows up in the later size checks.
std::vector<std::string> data_file_lines(const std::string& name) {
    std::ifstream in(std::string(VELMORA_PRESETS_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    return lines_of(in);
}

// The expected listing names each option list ("3:V1"); the list file gives its entries.
std::vector<std::vector<std::string>> expected_listing() {
    // Maps each option list name to its text of '|'-separated entries. A repeated name overwrites
    // the earlier one, so the 97 checked below is the number of distinct names.
    std::map<std::string, std::string> entries;
    for (const std::string& line : data_file_lines("option_lists.tsv")) {
        const auto parts = split(line, '\t');
        EXPECT_EQ(parts.size(), 2u) << line;
        entries[parts[0]] = parts[1];
    }
    EXPECT_EQ(entries.size(), 97u);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : data_file_lines("presets_listing.tsv")) {
        auto fields = split(line, '\t');
        EXPECT_EQ(fields.size(), 24u) << line;
        // Fields 18 to 23 are the six option list columns, each written "position:name".
        // Everything after the first colon is replaced by that list's entries, while the number
        // and the colon stay. This gives the same form write_presets_listing produces, for example
        // "3:128 kbps|288 kbps|...".
        for (size_t i = 18; i < fields.size(); ++i) {
            const size_t colon = fields[i].find(':');
            const std::string name = fields[i].substr(colon + 1);
            EXPECT_EQ(entries.count(name), 1u) << name;
            fields[i] = fields[i].substr(0, colon + 1) + entries[name];
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

TEST(PresetsListing, MatchesTheExpectedListingFieldByField) {
    // Labels the 24 tab-separated columns by index, so a mismatch message names the column as well
    // as the preset code.
    static const char* const kFieldNames[] = {
        "code",
        "category",
        "format",
        "Ext",
        "Video_FileExt",
        "Video_VideoCodec",
        "Video_VideoTag",
        "Video_FrameSize",
        "Video_VideoBitrate",
        "Video_FrameRate",
        "Video_FrameAspectRatio",
        "Video_AudioCodec",
        "Video_AudioChannels",
        "Video_AudioSampleRate",
        "Video_AudioBitrate",
        "Video_DisableVideo",
        "Video_TargetType",
        "Video_NormType",
        "resolution list",
        "video bitrate list",
        "frame rate list",
        "audio bitrate list",
        "sample rate list",
        "aspect list",
    };
    // The listing goes to a string stream and is read back line by line, so the check runs on
    // exactly the written text.
    std::ostringstream out;
    write_presets_listing(out);
    std::istringstream in(out.str());
    const std::vector<std::string> actual = lines_of(in);
    const auto expected = expected_listing();
    // 298 rows, one per preset. The line count must match before the field loop indexes
    // expected[r].
    ASSERT_EQ(expected.size(), 298u);
    ASSERT_EQ(actual.size(), expected.size());
    // The last row must also end in a newline.
    EXPECT_EQ(out.str().back(), '\n');
    for (size_t r = 0; r < actual.size(); ++r) {
        const auto fields = split(actual[r], '\t');
        ASSERT_EQ(fields.size(), expected[r].size()) << actual[r];
        for (size_t f = 0; f < fields.size(); ++f) {
            // Fields are compared one by one, so a single wrong value is reported on its own
            // instead of as a whole differing line.
            EXPECT_EQ(fields[f], expected[r][f])
                << "preset " << expected[r][0] << ", field " << kFieldNames[f];
        }
    }
}

TEST(PresetsListing, OneLineWrittenOut) {
    std::ostringstream out;
    write_presets_listing(out);
    const std::string text = out.str();
    // The first row is preset 100. Its empty fields are FrameSize, FrameAspectRatio, TargetType
    // and NormType. The position numbers 0, 3, 9, 10, 4 and 0 point at the preselected entries,
    // for example "816 kbps" at position 3 and "25.00" at position 9. R1 lists "1920*1200" twice.
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_EQ(
        first,
        "100\t常用视频\tAVI - 音频视频交错格式(*.avi)\t.avi\t.avi\tmpeg4\tXVID\t\t816000\t25\t"
        "\tlibmp3lame\t2\t44100\t128000\tFalse\t\t\t"
        "0:保持原分辨率|128*96|176*144|240*176|320*240|352*240|352*288|384*288|480*480|"
        "480*576|640*368|640*480|704*480|704*576|720*480|720*576|800*600|852*480|1024*768|"
        "1280*720|1280*1024|1600*1024|1600*1200|1920*1080|1920*1200|1920*1200|2048*1536|"
        "2560*1600\t"
        "3:128 kbps|288 kbps|528 kbps|816 kbps|1200 kbps|1600 kbps|1800 kbps|2000 kbps\t"
        "9:保持原帧速率|10.00|13.00|15.00|18.00|20.00|23.00|23.97|24.00|25.00|29.97|30.00\t"
        "10:16 kbps|24 kbps|32 kbps|40 kbps|48 kbps|56 kbps|64 kbps|80 kbps|96 kbps|112 kbps|"
        "128 kbps|144 kbps|160 kbps|192 kbps|224 kbps|256 kbps|320 kbps\t"
        "4:11025|16000|22050|32000|44100|48000\t"
        "0:保持原视频模式|普通视频4:3模式|宽屏视频16:9模式|宽屏视频37:20模式|宽屏视频47:20模式");
}

}  // namespace
}  // namespace velmora::presets
