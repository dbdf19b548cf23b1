// The open-file filter list and the top-level directory listing.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <filesystem>

#include "jobs/open_file_filter.h"
#include "support/temp_dir.h"

namespace velmora::jobs {
namespace {

// The joined text is each entry's description then its patterns, each followed by '|', so it
// starts with the first entry's pair and ends with the last entry's pair. rfind(prefix, 0) == 0 is
// a starts-with check, and substr of the last size() characters is an ends-with check. Entry 1
// keeps its patterns in upper case, joined by ';' with no space.
TEST(OpenFileFilter, EntriesAndTheirText) {
    const auto entries = open_file_filter_entries();
    ASSERT_EQ(entries.size(), 42u);
    EXPECT_EQ(entries[0].description, "所有文件格式 (*.*)");
    EXPECT_EQ(entries[37].description, "Flac无损压缩音频格式\u3000(*.flac)");
    EXPECT_EQ(entries[41].patterns, "*.aif; *.aiff");
    EXPECT_NE(entries[1].patterns.find("*.SWF;*.FLAC;"), std::string_view::npos);
    const std::string text = open_file_filter_text();
    EXPECT_EQ(text.rfind("所有文件格式 (*.*)|*.*|", 0), 0u);
    const std::string last = "|AIFF音频编码格式(*.aif; *.aiff)|*.aif; *.aiff|";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

// Each Qt filter is "description (globs)". "*.*" becomes "*". Each letter of an extension becomes
// a bracket pair of both cases, and digits stay as they are. Patterns separated by "; " become
// globs separated by a space. For example, entry 41's "*.aif; *.aiff" becomes "*.[aA][iI][fF]
// *.[aA][iI][fF][fF]".
TEST(OpenFileFilter, QtFiltersMatchRegardlessOfCase) {
    const QStringList filters = qt_name_filters();
    ASSERT_EQ(filters.size(), 42);
    EXPECT_EQ(filters[0], QStringLiteral("所有文件格式 (*.*) (*)"));
    EXPECT_EQ(filters[4], QStringLiteral("AVI文件 (*.avi) (*.[aA][vV][iI])"));
    EXPECT_EQ(
        filters[41],
        QStringLiteral("AIFF音频编码格式(*.aif; *.aiff) (*.[aA][iI][fF] *.[aA][iI][fF][fF])"));
    // The glob of "*.AVI" accepts every spelling of the extension.
    const QString glob = case_insensitive_glob(u"*.AVI");
    // The regular expression built from a wildcard must match the whole name, so the extra letter
    // in "clip.avix" makes it fail.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(glob));
    for (const char* name : {"clip.avi", "clip.AVI", "clip.Avi"}) {
        EXPECT_TRUE(re.match(QString::fromLatin1(name)).hasMatch()) << name;
    }
    EXPECT_FALSE(re.match(QStringLiteral("clip.avix")).hasMatch());
    EXPECT_EQ(case_insensitive_glob(u"*.3gp2"), QStringLiteral("*.3[gG][pP]2"));
}

// Only files directly in the folder are listed, as the full paths dir.file builds. "*.*" also
// takes a dot file and a name with no dot, and the subfolder and the file inside it are left out.
// "*.MP4" finds the lower-case a.mp4. A path that is a file, or that does not exist, gives an
// empty list.
TEST(GetFilenames, TopLevelFilesOnly) {
    velmora::testing::TempDir dir;
    velmora::testing::write_file(dir.path() / "a.mp4", "x");
    velmora::testing::write_file(dir.path() / ".hidden", "x");
    velmora::testing::write_file(dir.path() / "noext", "x");
    std::filesystem::create_directory(dir.path() / "sub");
    velmora::testing::write_file(dir.path() / "sub" / "b.mp4", "x");
    auto names = GetFilenames(dir.path().string(), "*.*");
    // Sorting makes this comparison independent of the order GetFilenames returns; that order is
    // checked in the next test.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {dir.file(".hidden"), dir.file("a.mp4"),
                                               dir.file("noext")};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(GetFilenames(dir.path().string(), "*.MP4"),
              std::vector<std::string>{dir.file("a.mp4")});
    EXPECT_TRUE(GetFilenames(dir.file("a.mp4"), "*.*").empty());
    EXPECT_TRUE(GetFilenames(dir.file("missing"), "*.*").empty());
}

// Each series is listed in the order expected back. Digit runs compare by value, so ep2 comes
// before ep10. Case is ignored, so Ep2 falls between ep1 and ep10. The rule also holds after a
// non-ASCII prefix.
TEST(GetFilenames, NaturalOrderOfTheNames) {
    const std::vector<std::vector<std::string>> series = {
        {"ep1.mp4", "Ep2.mp4", "ep10.mp4", "ep11.mp4", "ep100.mp4"},
        {"第1集.mkv", "第2集.mkv", "第10集.mkv"},
    };
    for (const std::vector<std::string>& natural : series) {
        velmora::testing::TempDir dir;
        // Created in another order than the names', as a copy leaves them on disk.
        for (auto name = natural.rbegin(); name != natural.rend(); ++name) {
            velmora::testing::write_file(dir.path() / *name, "x");
        }
        std::vector<std::string> expected;
        for (const std::string& name : natural) {
            expected.push_back(dir.file(name));
        }
        EXPECT_EQ(GetFilenames(dir.path().string(), "*.*"), expected);
    }
}

}  // namespace
}  // namespace velmora::jobs
