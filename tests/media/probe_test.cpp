/*
 * Tests how probe_file and transcode treat inputs, good and bad. input_open_failure is checked to
 * tell a missing file, an unreadable one and a non-media one apart. A clip made by a fixture must
 * be described with its duration, size, codecs and picture facts. The BadInput suite builds one
 * shared folder of bad inputs in SetUpTestSuite. It covers empty, random, truncated, text,
 * header-only, special and playlist files, and both probe and conversion must fail on each with a
 * text that names the path. Cut-short and byte-damaged streams must convert or fail cleanly, never
 * crash.
 */
#include "media/probe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "media/input_file.h"
#include "media/library_check.h"
#include "media/media_readback.h"
#include "media/transcode.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

// An input that cannot be opened is told apart by what the file is now: gone, not readable by
// this user, or there but not media. Root reads everything, so the unreadable case is asked as
// an unprivileged user when the test runs as root.
TEST(InputOpenFailure, MissingUnreadableAndRefusedAreToldApart) {
    testing::TempDir dir;
    const std::string text = dir.file("notes.txt");
    testing::write_file(text, "not media");
    const std::string locked = dir.file("locked.mp4");
    testing::write_file(locked, "secret");
    // Only the owner write bit is left, so no one but root can read the file.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write);
    // The folder is opened to all users so the child can still reach locked.mp4 after dropping
    // root.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    EXPECT_EQ(input_open_failure(dir.file("gone.mp4")), FailureKind::input_missing);
    // A path under a folder that does not exist is also missing, not unreadable.
    EXPECT_EQ(input_open_failure(dir.file("gone/inside.mp4")), FailureKind::input_missing);
    EXPECT_EQ(input_open_failure(text), FailureKind::input_refused);
    // Privileges are dropped in a child process only, so the test process keeps its user. The
    // verdict comes back as the exit code: 0 means right, 1 means the wrong kind, and 3 means
    // setgid or setuid failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is set before the user, because after setuid the process may no longer change
        // its group. A non-root run skips both and is already denied reading.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(3);
        }
        ::_exit(input_open_failure(locked) == FailureKind::input_no_access ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any exit by a signal fails here, before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not told as unreadable, 3: could not drop root";
}

using velmora::testing::TempDir;

void write_random_bytes(const std::filesystem::path& path, size_t count) {
    // The fixed seed gives the same bytes on every run. Each byte is the low 8 bits of one draw.
    std::mt19937 random(7);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < count; ++i) {
        out.put(static_cast<char>(random() & 0xff));
    }
}

// Writes the first min(bytes, file size) bytes of from, replacing whatever was at to.
void write_prefix(const std::filesystem::path& from, const std::filesystem::path& to,
                  size_t bytes) {
    const auto data = velmora::testing::read_bytes(from);
    std::ofstream out(to, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(std::min(bytes, data.size())));
}

TEST(LibraryCheck, TheSystemLibrariesAreUsable) {
    // The text starts non-empty, so the later check shows that a successful check clears it.
    std::string error = "unset";
    EXPECT_TRUE(check_libraries(VELMORA_TEST_LIBAV_DIR, error)) << error;
    EXPECT_TRUE(error.empty());
}

TEST(Probe, DescribesAClip) {
    TempDir dir;
    const auto clip = dir.path() / "clip.mp4";
    ASSERT_TRUE(velmora::testing::make_av_clip(clip, 2.0, 320, 240, 25));
    const ProbeResult result = probe_file(clip.string());
    ASSERT_TRUE(result.ok) << result.error_text;
    // The duration is allowed 0.1 s either side of the 2 s clip.
    EXPECT_NEAR(result.duration_us, 2000000, 100000);
    EXPECT_EQ(result.size_bytes, static_cast<int64_t>(std::filesystem::file_size(clip)));
    EXPECT_NE(result.info_text.find("Video: h264"), std::string::npos) << result.info_text;
    EXPECT_NE(result.info_text.find("320x240"), std::string::npos);
    EXPECT_NE(result.info_text.find("25 fps"), std::string::npos);
    EXPECT_NE(result.info_text.find("Audio: aac"), std::string::npos);
    EXPECT_NE(result.info_text.find("44100 Hz"), std::string::npos);
    EXPECT_NE(result.info_text.find("Duration: 00:00:02"), std::string::npos);
}

TEST(Probe, FormatsDurations) {
    EXPECT_EQ(format_duration_us(0), "N/A");
    // 3723450000 µs is 3723.45 s, which is 1 h, 2 min and 3.45 s.
    EXPECT_EQ(format_duration_us(3723450000), "01:02:03.45");
}

// Files that are not readable media: the probe and a conversion both explain why, and the
// conversion leaves nothing behind.
class BadInput : public ::testing::Test {
  protected:
    // Runs once for all BadInput tests, so every test shares these files. dir_ lives on the heap
    // until TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const auto& d = dir_->path();
        velmora::testing::write_file(d / "zero.mp4", "");
        write_random_bytes(d / "random.mp4", 64 * 1024);
        // A folder carrying a media extension.
        std::filesystem::create_directory(d / "folder.mp4");
        ASSERT_TRUE(velmora::testing::make_av_clip(d / "whole.mp4", 2.0));
        // Without its index (stored at the end), an MP4 cannot be read.
        write_prefix(d / "whole.mp4", d / "truncated.mp4",
                     std::filesystem::file_size(d / "whole.mp4") / 3);
        velmora::testing::write_file(d / "subtitles.srt",
                                     "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
        // The length of 12 is given so the embedded zero bytes are written instead of ending the
        // string.
        velmora::testing::write_file(d / "header_only.wav", std::string("RIFF\x24\0\0\0WAVE", 12));
        // Text that FFmpeg's tty demuxer would show as a 640x400 "video" of ASCII art.
        std::string notes;
        // Forty CRLF lines of plain text.
        for (int line = 1; line <= 40; ++line) {
            notes += "Release notes, line " + std::to_string(line) + ": fixed things.\r\n";
        }
        velmora::testing::write_file(d / "notes.txt", notes);
        velmora::testing::write_file(d / "readme.nfo", std::string(400, '#') + "\n");
        // Special files: opening a named pipe blocks until a writer comes, forever.
        ASSERT_EQ(mkfifo((d / "pipe.mp4").c_str(), 0600), 0);
        // The descriptor stays open in socket_fd_ until TearDownTestSuite closes it.
        socket_fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = (d / "socket.mp4").string();
        // sun_path must also hold the terminating zero. The address was zeroed, so copying size
        // bytes leaves it in place.
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
        // Binding is what creates socket.mp4 in the folder.
        ASSERT_EQ(bind(socket_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A playlist may not make the engine reach out to the network.
        velmora::testing::write_file(d / "remote.m3u8",
                                     "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n"
                                     "http://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n");
    }
    static void TearDownTestSuite() {
        close(socket_fd_);
        delete dir_;
        dir_ = nullptr;
    }
    static TempDir* dir_;
    static int socket_fd_;
};
TempDir* BadInput::dir_ = nullptr;
int BadInput::socket_fd_ = -1;

TEST_F(BadInput, ProbeAndConversionGiveClearTexts) {
    struct Case {
        const char* name;
        const char* expected;  // part of the error text
    };
    // missing.mp4 is never created. Names that start with '/' are used as they stand, and the
    // others are taken inside the suite folder.
    const Case cases[] = {
        {"missing.mp4", "does not exist"},
        {"folder.mp4", "folder"},
        {"zero.mp4", "empty"},
        {"random.mp4", "Not a readable media file"},
        {"truncated.mp4", "Not a readable media file"},
        {"subtitles.srt", "no audio or video stream that can be decoded, only subtitles"},
        {"notes.txt", "only text-mode art (ansi)"},
        {"readme.nfo", "only text-mode art (ansi)"},
        {"pipe.mp4", "This is a named pipe, not a media file"},
        {"socket.mp4", "This is a socket, not a media file"},
        {"/dev/null", "This is a device, not a media file"},
        {"header_only.wav", "media file"},
        {"remote.m3u8", ""},
    };
    // One output folder serves every case. Checking that it is empty after each one shows that a
    // failed conversion removes what it started.
    TempDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.name[0] == '/' ? std::string(c.name) : (dir_->path() / c.name).string();
        const ProbeResult probe = probe_file(path);
        EXPECT_FALSE(probe.ok);
        EXPECT_NE(probe.error_text.find(c.expected), std::string::npos) << probe.error_text;
        // The error text must also name the input path.
        EXPECT_NE(probe.error_text.find(path), std::string::npos) << probe.error_text;

        TInputOptions input;
        input.FileName = path;
        TOutputOptions output;
        output.FileName = out.file("out.mp4");
        TranscodeControl control;
        const TranscodeResult result =
            transcode(input, output, EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, control, {}, 0);
        // A bad input must end failed, never finished.
        EXPECT_TRUE(result.failed);
        EXPECT_FALSE(result.finished);
        EXPECT_NE(result.error_text.find(c.expected), std::string::npos) << result.error_text;
        EXPECT_TRUE(velmora::testing::folder_entries(out.path()).empty());
    }
}

// A file cut in the middle of its data converts as far as it goes, or fails cleanly.
TEST_F(BadInput, StreamCutShortConvertsWhatItHas) {
    const auto whole = dir_->path() / "whole.ts";
    // -shortest ends the 4 s clip at the shorter of its two inputs.
    ASSERT_TRUE(
        velmora::testing::run_ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 "
                                     "-f lavfi -i sine=duration=4 -shortest",
                                     whole));
    const auto cut = dir_->path() / "cut.ts";
    // Keeps about half the stream, so roughly 2 s of the 4 s source.
    write_prefix(whole, cut, std::filesystem::file_size(whole) / 2 + 77);
    TempDir out;
    TInputOptions input;
    input.FileName = cut.string();
    TOutputOptions output;
    output.FileName = out.file("cut.mp4");
    output.VideoCodec = "mpeg4";
    TranscodeControl control;
    const TranscodeResult result =
        transcode(input, output, EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, control, {}, 0);
    ASSERT_TRUE(result.finished) << result.error_text;
    const auto facts = velmora::testing::read_media(output.FileName);
    ASSERT_TRUE(facts.readable);
    // The bounds of 1 s to 3.5 s accept what lies before the cut, not the whole 4 s.
    EXPECT_GT(facts.duration_s, 1.0);
    EXPECT_LT(facts.duration_s, 3.5);
}

// Damaged data inside otherwise valid files: each conversion ends, finished or failed with a
// text, and never takes the process down.
TEST_F(BadInput, DamagedDataNeverCrashes) {
    // Each container is paired with ffmpeg codec options it accepts, and each clean file is then
    // spoiled in the same way.
    const std::pair<const char*, const char*> containers[] = {
        {"mkv", "-c:v mpeg4 -c:a mp2"},      {"avi", "-c:v mpeg4 -c:a mp2"},
        {"mpg", "-c:v mpeg2video -c:a mp2"}, {"ts", "-c:v mpeg2video -c:a mp2"},
        {"flv", "-c:v flv -c:a libmp3lame"}, {"mov", "-c:v mpeg4 -c:a aac -movflags +faststart"}};
    TempDir out;
    // The fixed seed spoils the same bytes on every run.
    std::mt19937 random(11);
    for (const auto& [ext, codecs] : containers) {
        SCOPED_TRACE(ext);
        const auto clean = out.path() / (std::string("clean.") + ext);
        ASSERT_TRUE(velmora::testing::run_ffmpeg(
            std::string("-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                        "sine=duration=2 -shortest ") +
                codecs,
            clean));
        auto bytes = velmora::testing::read_bytes(clean);
        // Keep the first kilobytes (headers) and spoil one byte in 50 after them.
        for (size_t at = 4096; at < bytes.size(); at += 1 + random() % 100) {
            bytes[at] = static_cast<uint8_t>(random());
        }
        const auto damaged = out.path() / (std::string("damaged.") + ext);
        {
            std::ofstream f(damaged, std::ios::binary);
            f.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
        }
        TInputOptions input;
        input.FileName = damaged.string();
        TOutputOptions output;
        output.FileName = (out.path() / (std::string("from_") + ext + ".mp4")).string();
        output.VideoCodec = "mpeg4";
        output.AudioCodec = "aac";
        TranscodeControl control;
        const TranscodeResult result =
            transcode(input, output, EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, control, {}, 0);
        // Exactly one of finished and failed must hold.
        EXPECT_NE(result.finished, result.failed);
        if (result.failed) {
            EXPECT_FALSE(result.error_text.empty());
            // A failed conversion leaves no output file behind.
            EXPECT_FALSE(std::filesystem::exists(output.FileName));
        } else {
            // Damaged timestamps do not blow the 2 s up into a long file.
            const auto facts = velmora::testing::read_media(output.FileName);
            EXPECT_TRUE(facts.readable);
            EXPECT_LT(facts.duration_s, 30.0);
        }
    }
}

}  // namespace
}  // namespace velmora::media
