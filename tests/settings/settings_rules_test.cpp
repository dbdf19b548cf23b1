/*
 * Tests the settings readers and writers against a real file in a temporary folder. One
 * parameterised suite writes a single key, runs the matching reader through run_reader, and checks
 * both the value returned and the exact file afterwards, for valid, out-of-range, malformed and
 * missing values. A fixture for the output and snapshot folders checks which folder is used, that
 * it is created, what is stored, and that an unwritable file throws SettingsWriteError. A last
 * test round-trips every picture type.
 */
#include "settings/settings_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "support/temp_dir.h"

namespace velmora::settings {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// One key's read: what the file holds before (nullopt: no such key), what the reader returns
// (as text) and what the file holds afterwards.
struct ReadCase {
    const char* section;
    const char* key;
    // nullopt leaves the section with no line for the key at all, unlike "", which writes "Key="
    // with nothing after it.
    std::optional<std::string> stored;
    std::string returned;
    // The value the file must hold for the key afterwards. It can differ from returned, as with
    // Thread_Count "0", which shows as 1 but stays 0.
    std::string stored_after;
};

// Maps a key to its reader and turns the typed result into text, so one table can describe every
// key. An unknown key is a test failure and yields an empty string.
std::string run_reader(const IniFile& ini, std::string_view key) {
    if (key == "Thread_Count")
        return std::to_string(read_thread_count_item(ini));
    if (key == "After_Done")
        return std::string(after_done_text(read_after_done(ini)));
    if (key == "Thread_Priority")
        return std::string(thread_priority_text(read_thread_priority(ini)));
    if (key == "Overwrite_File")
        return std::string(overwrite_file_text(read_overwrite_file(ini)));
    if (key == "Show_Preview")
        return read_show_preview(ini) ? "on" : "off";
    if (key == "SetSkin")
        return std::to_string(read_skin_index(ini));
    if (key == "Picture")
        return std::string(picture_type_text(read_picture_type(ini)));
    ADD_FAILURE() << "no reader for " << key;
    return {};
}

// Lets GoogleTest print a failing case as, for example, Options/Thread_Count = "25" instead of raw
// bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.section << "/" << c.key << " = " << (c.stored ? "\"" + *c.stored + "\"" : "(none)");
}

// Keys repeat across cases, so names such as Thread_Count_4 join the key and the case index.
std::string case_name(const ::testing::TestParamInfo<ReadCase>& info) {
    return std::string(info.param.key) + "_" + std::to_string(info.index);
}

class ReadRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRule, ReturnsTheValueInUseAndWritesTheDefaultBackWhenNeeded) {
    const ReadCase& c = GetParam();
    TempDir tmp;
    const auto file = tmp.path() / "option.ini";
    const std::string other = "[Other]\nKeep=me\n";
    // The Other section in front checks that a reader rewrites only its own line, because the
    // expected file keeps that section unchanged.
    std::string before = other + "[" + c.section + "]\n";
    if (c.stored) {
        before += std::string(c.key) + "=" + *c.stored + "\n";
    }
    write_file(file, before);
    const IniFile ini(file);

    EXPECT_EQ(run_reader(ini, c.key), c.returned);
    // The file must end with exactly one line for the key. A reader therefore appends the default
    // when the key is missing and replaces a bad value in place.
    EXPECT_EQ(read_file(file),
              other + "[" + c.section + "]\n" + c.key + "=" + c.stored_after + "\n");
}

// Thread_Count keeps 1 to 19 as written. "0" shows as 1 but stays 0, while "25", "07", text, empty
// or no key show 1 and store 0. SetSkin keeps any whole number, negatives too; "Error" or no key
// become 0, but "abc", "1x" or a number too large return -1 and leave the file as it was. Picture
// names must be upper case, so "png" is replaced by BMP.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadRule,
    ::testing::Values(ReadCase{"Options", "Thread_Count", "7", "7", "7"},
                      ReadCase{"Options", "Thread_Count", "19", "19", "19"},
                      ReadCase{"Options", "Thread_Count", "1", "1", "1"},
                      ReadCase{"Options", "Thread_Count", "0", "1", "0"},
                      ReadCase{"Options", "Thread_Count", "25", "1", "0"},
                      ReadCase{"Options", "Thread_Count", "07", "1", "0"},
                      ReadCase{"Options", "Thread_Count", "Error", "1", "0"},
                      ReadCase{"Options", "Thread_Count", "", "1", "0"},
                      ReadCase{"Options", "Thread_Count", std::nullopt, "1", "0"},
                      ReadCase{"Options", "After_Done", "2", "2", "2"},
                      ReadCase{"Options", "After_Done", "7", "0", "0"},
                      ReadCase{"Options", "After_Done", std::nullopt, "0", "0"},
                      ReadCase{"Options", "Thread_Priority", "1", "1", "1"},
                      ReadCase{"Options", "Thread_Priority", "x", "3", "3"},
                      ReadCase{"Options", "Thread_Priority", "", "3", "3"},
                      ReadCase{"Options", "Overwrite_File", "0", "0", "0"},
                      ReadCase{"Options", "Overwrite_File", "2", "1", "1"},
                      ReadCase{"Options", "Show_Preview", "1", "on", "1"},
                      ReadCase{"Options", "Show_Preview", "yes", "off", "0"},
                      ReadCase{"Options", "Show_Preview", "Error", "off", "0"},
                      ReadCase{"Skin", "SetSkin", "0", "0", "0"},
                      ReadCase{"Skin", "SetSkin", "5", "5", "5"},
                      ReadCase{"Skin", "SetSkin", "-2", "-2", "-2"},
                      ReadCase{"Skin", "SetSkin", "Error", "0", "0"},
                      ReadCase{"Skin", "SetSkin", std::nullopt, "0", "0"},
                      ReadCase{"Skin", "SetSkin", "abc", "-1", "abc"},
                      ReadCase{"Skin", "SetSkin", "1x", "-1", "1x"},
                      ReadCase{"Skin", "SetSkin", "99999999999", "-1", "99999999999"},
                      ReadCase{"SnapShot", "Picture", "PNG", "PNG", "PNG"},
                      ReadCase{"SnapShot", "Picture", "png", "BMP", "BMP"},
                      ReadCase{"SnapShot", "Picture", "", "BMP", "BMP"}),
    case_name);

class FolderRules : public ::testing::Test {
  protected:
    TempDir tmp;
    std::filesystem::path file = tmp.path() / "option.ini";
    IniFile ini{file};
    // The default lies two levels below the temporary folder, so creating it needs its parent too.
    std::string default_folder = tmp.file("Velmora视频软件/输出");
};

TEST_F(FolderRules, WithoutAFileTheDefaultFolderIsCreatedStoredAndUsed) {
    EXPECT_EQ(read_output_folder(ini, default_folder), default_folder);
    EXPECT_TRUE(std::filesystem::is_directory(default_folder));
    EXPECT_EQ(read_file(file), "[OutPath]\nOutPath=" + default_folder + "\n");
}

// A folder that is not an absolute path (an old Windows path, a relative one) is no usable value:
// it would be made inside whatever the current folder is.
TEST_F(FolderRules, AnAbsentOrNotAbsoluteOutPathFallsBackToTheDefault) {
    for (const std::string stored :
         {"OutPath=Error\n", "OutPath=\n", "", "OutPath=C:\\Documents and Settings\\输出\n",
          "OutPath=输出\n", "OutPath=./out\n"}) {
        // Removing the default folder on each round shows that every fallback creates it again.
        std::filesystem::remove_all(tmp.path() / "Velmora视频软件");
        write_file(file, "[OutPath]\n" + stored);
        EXPECT_EQ(read_output_folder(ini, default_folder), default_folder) << stored;
        EXPECT_TRUE(std::filesystem::is_directory(default_folder)) << stored;
        EXPECT_EQ(ini.read("OutPath", "OutPath", ""), default_folder) << stored;
    }
}

TEST_F(FolderRules, AStoredOutPathIsCreatedWithItsParentsAndKept) {
    const std::string stored = tmp.file("深/层/目录");
    write_file(file, "[OutPath]\nOutPath=" + stored + "\n");
    EXPECT_EQ(read_output_folder(ini, default_folder), stored);
    EXPECT_TRUE(std::filesystem::is_directory(stored));
    // Only the stored folder is created; the default is not made when a usable value exists.
    EXPECT_FALSE(std::filesystem::exists(default_folder));
    EXPECT_EQ(read_file(file), "[OutPath]\nOutPath=" + stored + "\n");
}

TEST_F(FolderRules, AnOutPathThatCannotBeCreatedIsUsedAllTheSame) {
    write_file(tmp.path() / "afile", "x");
    const std::string stored = tmp.file("afile/sub");
    write_file(file, "[OutPath]\nOutPath=" + stored + "\n");
    // Failing to create the folder is not reported, and the stored path is still returned.
    EXPECT_EQ(read_output_folder(ini, default_folder), stored);
}

TEST_F(FolderRules, AnUnwritableFileRaisesOnlyAfterTheDefaultFailedTwice) {
    write_file(tmp.path() / "afile", "x");
    const std::filesystem::path bad = tmp.path() / "afile" / "option.ini";
    // The settings path lies under a regular file, so storing the default fails and throws. The
    // default folder has already been made by then.
    EXPECT_THROW(read_output_folder(IniFile(bad), default_folder), SettingsWriteError);
    EXPECT_TRUE(std::filesystem::is_directory(default_folder));
}

TEST_F(FolderRules, SavingWritesOnlyAnExistingFolder) {
    const std::string chosen = tmp.file("选择的");
    save_output_folder(ini, chosen);
    // The folder does not exist yet, so nothing was written and the settings file was not even
    // created.
    EXPECT_FALSE(ini.exists());
    std::filesystem::create_directory(chosen);
    save_output_folder(ini, chosen);
    EXPECT_EQ(ini.read("OutPath", "OutPath", "Error"), chosen);

    // The snapshot variant returns whether the folder existed and was stored.
    EXPECT_FALSE(save_snapshot_folder(ini, tmp.file("missing")));
    EXPECT_TRUE(save_snapshot_folder(ini, chosen));
    EXPECT_EQ(ini.read("SnapShot", "Dir", "Error"), chosen);
}

TEST_F(FolderRules, SnapshotFolderDefaultsAndIsCreated) {
    const std::string snapshots = tmp.file("Velmora视频软件/快照");
    EXPECT_EQ(read_snapshot_folder(ini, snapshots), snapshots);
    EXPECT_TRUE(std::filesystem::is_directory(snapshots));
    EXPECT_EQ(read_file(file), "[SnapShot]\nDir=" + snapshots + "\n");

    const std::string stored = tmp.file("别处/快照");
    ini.write("SnapShot", "Dir", stored);
    EXPECT_EQ(read_snapshot_folder(ini, snapshots), stored);
    EXPECT_TRUE(std::filesystem::is_directory(stored));

    // A Windows drive path does not count as absolute here, so the default replaces it, in the
    // file too.
    ini.write("SnapShot", "Dir", "D:\\快照");
    EXPECT_EQ(read_snapshot_folder(ini, snapshots), snapshots);
    EXPECT_EQ(ini.read("SnapShot", "Dir", ""), snapshots);
}

TEST(PictureType, WritesTheUpperCaseName) {
    TempDir tmp;
    const IniFile ini(tmp.path() / "option.ini");
    for (PictureType type :
         {PictureType::Jpg, PictureType::Gif, PictureType::Png, PictureType::Bmp}) {
        write_picture_type(ini, type);
        EXPECT_EQ(read_picture_type(ini), type);
    }
    // After the loop, the file holds the last type written, Bmp, in upper case.
    EXPECT_EQ(ini.read("SnapShot", "Picture", ""), "BMP");
}

}  // namespace
}  // namespace velmora::settings
