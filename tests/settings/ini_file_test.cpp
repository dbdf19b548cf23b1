/*
 * Tests IniFile, which reads and writes single key values in the INI file at the path it is built
 * with. Reads give the caller's fallback when the file, section or key is missing, match section
 * and key names without regard to case, and trim values. Writes change or add only the lines they
 * need and keep every other byte, and failures raise SettingsWriteError. Each call goes to the
 * file anew, so the tests mix IniFile calls with direct file edits and check the exact bytes that
 * result.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace velmora::settings {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Members are built in declaration order: tmp first, then file from tmp.path(), then ini from
// file; moving tmp below them would use it before it exists.
class IniFileTest : public ::testing::Test {
  protected:
    TempDir tmp;
    std::filesystem::path file = tmp.path() / "option.ini";
    IniFile ini{file};
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheFallback) {
    EXPECT_FALSE(ini.exists());
    // No file yet, so even a known section and key give the fallback.
    EXPECT_EQ(ini.read("Options", "Thread_Count", "Error"), "Error");
    write_file(file, "[Options]\nThread_Count=7\n");
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(ini.read("Skin", "SetSkin", "Error"), "Error");
    EXPECT_EQ(ini.read("Options", "After_Done", "fb"), "fb");
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndValuesAreExactAndTrimmed) {
    // Holds a comment line containing '=', a padded section name, CRLF endings, a blank value, a
    // line with no '=' and a second section that differs from the first only in case.
    write_file(file,
               "; comment = not a key\n"
               "[ options ]\r\n"
               "  thread_count =  7 \r\n"
               "Picture=png\r\n"
               "Blank=\r\n"
               "NoEquals\r\n"
               "[OPTIONS]\r\n"
               "After_Done=3\r\n");
    // The blanks around the key and the value are dropped, and so is the CR.
    EXPECT_EQ(ini.read("Options", "Thread_Count", "Error"), "7");
    EXPECT_EQ(ini.read("OPTIONS", "PICTURE", "Error"), "png");
    // An empty value comes back as "", not as the fallback, while a line without '=' is no key at
    // all.
    EXPECT_EQ(ini.read("Options", "Blank", "Error"), "");
    EXPECT_EQ(ini.read("Options", "NoEquals", "Error"), "Error");
    EXPECT_EQ(ini.read("Options", "; comment", "Error"), "Error");
    // Only the first section of a name is looked at.
    EXPECT_EQ(ini.read("Options", "After_Done", "Error"), "Error");
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileAndSectionsFollowInWriteOrder) {
    // With no file, the first write creates it with plain LF breaks, and each new section is
    // appended after the ones written before it.
    ini.write("OutPath", "OutPath", "/a");
    ini.write("Skin", "SetSkin", "0");
    ini.write("Options", "Thread_Count", "0");
    ini.write("Options", "After_Done", "0");
    EXPECT_EQ(
        read_file(file),
        "[OutPath]\nOutPath=/a\n[Skin]\nSetSkin=0\n[Options]\nThread_Count=0\nAfter_Done=0\n");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineByteForByte) {
    // Starts with a byte order mark, uses CRLF, and lacks a final line break, so the writes must
    // preserve each of these.
    const std::string before =
        "\xEF\xBB\xBF; settings\r\n"
        "[Options]\r\n"
        "Thread_Count = 7   \r\n"
        "Unknown=x\r\n"
        "\r\n"
        "; about the skin\r\n"
        "[skin]\r\n"
        "SetSkin=0";
    write_file(file, before);
    ini.write("OPTIONS", "thread_count", "12");  // replaced in place, spelling and spacing kept
    ini.write("Options", "Show_Preview", "1");   // appended after the section's last key
    ini.write("Skin", "SetSkin", "1");           // last line without a line break
    ini.write("SnapShot", "Picture", "PNG");     // new section at the end, file's line breaks
    // The replaced line keeps "Thread_Count = " but loses the old trailing blanks, and SetSkin=1
    // gains a CRLF before the new section.
    EXPECT_EQ(read_file(file),
              "\xEF\xBB\xBF; settings\r\n"
              "[Options]\r\n"
              "Thread_Count = 12\r\n"
              "Unknown=x\r\n"
              "Show_Preview=1\r\n"
              "\r\n"
              "; about the skin\r\n"
              "[skin]\r\n"
              "SetSkin=1\r\n"
              "[SnapShot]\r\n"
              "Picture=PNG\r\n");
    EXPECT_EQ(ini.read("Options", "Thread_Count", "Error"), "12");
}

TEST_F(IniFileTest, ChineseValuesReadBackUnchanged) {
    // The folder name holds multibyte UTF-8 and a space, and it must read back byte for byte
    // through a key looked up in lower case.
    const std::string folder = tmp.file("Velmora视频软件/输出 新建");
    ini.write("OutPath", "OutPath", folder);
    EXPECT_EQ(ini.read("outpath", "outpath", "Error"), folder);
}

TEST_F(IniFileTest, OuterBlanksAndQuotesSurviveARoundTrip) {
    // Each value has outer blanks or quotes that a trimming read would strip, so write has to
    // store them in a form that read turns back into exactly the same value.
    for (const std::string value :
         {" /tmp/前后有空格 ", "\"quoted\"", "'single'", "\"", "a \"b\" c"}) {
        ini.write("OutPath", "OutPath", value);
        EXPECT_EQ(ini.read("OutPath", "OutPath", "Error"), value) << value;
    }
    // A value quoted by hand reads back without its quotes, and rewriting it with a plain value
    // drops the quotes from the file.
    write_file(file, "[OutPath]\nOutPath=\"/by hand\"\n");
    EXPECT_EQ(ini.read("OutPath", "OutPath", "Error"), "/by hand");
    ini.write("OutPath", "OutPath", "/plain");
    EXPECT_EQ(read_file(file), "[OutPath]\nOutPath=/plain\n");
}

TEST_F(IniFileTest, ReadsAreCappedAt2047CharactersWithoutSplittingOne) {
    const std::string ascii(3000, 'a');
    ini.write("A", "Ascii", ascii);
    // 3000 ASCII characters written, and only the first 2047 read back.
    EXPECT_EQ(ini.read("A", "Ascii", ""), std::string(2047, 'a'));

    std::string chinese;
    // "视" is 3 bytes in UTF-8, so 2100 of them make 6300 bytes; the cap counts characters, giving
    // 2047 × 3 = 6141 bytes with no character cut in half.
    for (int i = 0; i < 2100; ++i) {
        chinese += "视";
    }
    ini.write("A", "Chinese", chinese);
    const std::string back = ini.read("A", "Chinese", "");
    ASSERT_EQ(back.size(), 2047u * 3);
    EXPECT_EQ(back, chinese.substr(0, 2047 * 3));
}

TEST_F(IniFileTest, EveryAccessSeesTheFileAsItIsNow) {
    ini.write("Options", "After_Done", "1");
    // Replaces the file behind ini's back; the read and the next write must both see the new text,
    // so nothing may be cached between calls.
    write_file(file, "[Options]\nAfter_Done=2\n");  // another program changes it
    EXPECT_EQ(ini.read("Options", "After_Done", "Error"), "2");
    ini.write("Options", "Thread_Count", "3");
    EXPECT_EQ(read_file(file), "[Options]\nAfter_Done=2\nThread_Count=3\n");
}

TEST_F(IniFileTest, UnwritablePathRaisesUnableToWrite) {
    // "afile" is a plain file, so no path beneath it can be created; the error names the full
    // path, and a read there still gives the fallback.
    write_file(tmp.path() / "afile", "x");
    const std::filesystem::path bad = tmp.path() / "afile" / "option.ini";
    const IniFile unwritable(bad);
    try {
        unwritable.write("Options", "After_Done", "0");
        FAIL() << "no error raised";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + bad.string());
    }
    EXPECT_EQ(unwritable.read("Options", "After_Done", "Error"), "Error");
}

TEST_F(IniFileTest, AFailedWriteLeavesTheFileAsItWas) {
    write_file(file, "[OutPath]\nOutPath=/old\n");
    // A line break would smuggle extra lines into the file.
    EXPECT_THROW(ini.write("OutPath", "OutPath", "/new\n[Options]\nAfter_Done=1"),
                 SettingsWriteError);
    EXPECT_EQ(read_file(file), "[OutPath]\nOutPath=/old\n");
    // Only option.ini is in the folder, so the write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

TEST_F(IniFileTest, AWriteKeepsTheFilePermissionsAndLeavesNoTemporaryFile) {
    namespace fs = std::filesystem;
    write_file(file, "[Skin]\nSetSkin=0\n");
    // Mode 0640 is set here and must still be in place after the write.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ini.write("Skin", "SetSkin", "1");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

// A read-only option.ini is the user's choice: the write fails instead of a new file being renamed
// over it (which the writable folder would allow). Root may write any file, so the check runs in
// a child process as an unprivileged user when the test runs as root.
TEST_F(IniFileTest, AReadOnlyFileIsNotReplaced) {
    namespace fs = std::filesystem;
    write_file(file, "[Skin]\nSetSkin=0\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Makes the folder writable by anyone, so only the file's own read-only mode can stop the
    // write.
    fs::permissions(tmp.path(), fs::perms::all);  // the folder itself stays writable to anyone
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As root, the child first switches to group and user 65534; exit code 3 reports that the
        // switch failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        // Any path out of the child ends in _exit, so it never returns into the test framework,
        // which would carry on running tests and tearing down the shared TempDir inside the child.
        try {
            ini.write("Skin", "SetSkin", "1");
        } catch (const SettingsWriteError& error) {
            ::_exit(std::string(error.what()) == "Unable to write to " + file.string() ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    // Waits for the child before the file is checked, so its write attempt has finished.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: other text, 3: could not drop root";
    EXPECT_EQ(read_file(file), "[Skin]\nSetSkin=0\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, WritingThroughASymbolicLinkKeepsTheLink) {
    const auto real = tmp.path() / "real.ini";
    write_file(real, "[Skin]\nSetSkin=0\n");
    // option.ini becomes a link to real.ini; the write must change the target and leave the link a
    // link, not replace it with a regular file.
    std::filesystem::create_symlink(real, file);
    ini.write("Skin", "SetSkin", "1");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(read_file(real), "[Skin]\nSetSkin=1\n");
}

}  // namespace
}  // namespace velmora::settings
