// How a conversion behaves: progress, pause, stop, failures, preview, AMR, volume, bitrates.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "media/conversion_check.h"
#include "media/output_file.h"
#include "support/held_control.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

using velmora::media::EngineEnvironment;
using velmora::media::TInputOptions;
using velmora::media::TOutputOptions;
using velmora::media::TProgressInfo;
using velmora::media::TranscodeControl;
using velmora::media::TranscodeHooks;
using velmora::media::TranscodeResult;

const EngineEnvironment kEnv{VELMORA_TEST_LIBAV_DIR};

// Shares two generated clips across the whole suite so each test does not have to make its own:
// clip.mp4 lasts 1 s and long.mp4 lasts 20 s, both 320x240 at 25 fps with sound. The tests rely on
// these numbers: for example, 20 s at 25 fps gives the 500 frames that the progress and preview
// tests count.
class Conversion : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Made once in SetUpTestSuite and deleted in TearDownTestSuite. clip() and long_clip()
        // dereference it, so they can only be called between those two calls.
        dir_ = new TempDir;
        // The long clip is what lets a test stop, cut or limit a conversion while it is still
        // running; the 1 s clip keeps quick conversions quick.
        ASSERT_TRUE(make_av_clip(dir_->path() / "clip.mp4", 1.0, 320, 240, 25));
        ASSERT_TRUE(make_av_clip(dir_->path() / "long.mp4", 20.0, 320, 240, 25));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Returns a path string inside the shared folder; the file there is never written to. Tests
    // that alter an input copy it first.
    static std::string clip() { return dir_->file("clip.mp4"); }
    static std::string long_clip() { return dir_->file("long.mp4"); }
    static TempDir* dir_;
};
TempDir* Conversion::dir_ = nullptr;

// Only the file name is set; every other input option keeps its default. LengthLimitAndStartOffset
// sets TimeStart_us on top of this.
TInputOptions input_of(const std::string& path) {
    TInputOptions input;
    input.FileName = path;
    return input;
}

// Converts with the control paused from the start and stops once the conversion holds.
TranscodeResult stop_while_paused(const TOutputOptions& output, const std::string& input) {
    // Pausing before the worker starts means transcode holds before it converts anything. The stop
    // therefore arrives while nothing has been written yet.
    TranscodeControl control;
    control.set_paused(true);
    TranscodeResult result;
    // The lambda captures result by reference, so the worker must be joined before result is
    // returned or goes out of scope.
    std::thread worker([&] { result = transcode(input_of(input), output, kEnv, control, {}, 0); });
    // Blocks until the engine reports that it is holding. Without this wait, the stop could come
    // before transcode has even started.
    EXPECT_TRUE(wait_until_holding(control));
    control.request_stop();
    worker.join();
    return result;
}

// Runs a shell command and returns its standard error and output.
std::string command_output(const std::string& command) {
    std::string text;
    // " 2>&1" sends standard error into the pipe, because ffmpeg prints its reports,
    // volumedetect's among them, on standard error. If popen fails, the empty text is returned.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return text;
    }
    char buffer[4096];
    size_t n = 0;
    // fread returns 0 at the end of the stream or on an error, and either one ends the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
    }
    ::pclose(pipe);
    return text;
}

// The loudest sample of a file's audio in dB, as ffmpeg's volumedetect reports it.
double max_volume_db(const std::string& path) {
    const std::string text = command_output("ffmpeg -nostdin -hide_banner -i '" + path +
                                            "' -af volumedetect -vn -f null -");
    const auto at = text.find("max_volume:");
    // 11 is the length of "max_volume:". stod skips the spaces after it and stops at " dB", so
    // "max_volume: -6.0 dB" gives -6.0. When the report is missing, the function returns 1000.0,
    // which is far from any real level, so the NEAR checks fail.
    return at == std::string::npos ? 1000.0 : std::stod(text.substr(at + 11));
}

// The 20 s clip at 25 fps is 500 frames, so the last report must count 500 frames and about
// 20,000,000 µs. Its CurrentSize must equal the final file size, which means the last report comes
// after the file is complete.
TEST_F(Conversion, ProgressCarriesEveryField) {
    TempDir out;
    TOutputOptions o = preset_like(".avi", "mpeg4", "libmp3lame");
    o.FileName = out.file("p.avi");
    const ConversionOutcome outcome = convert_file(long_clip(), o);
    ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
    // At least two reports are needed so that the loop below has a pair to compare.
    ASSERT_GE(outcome.progress.size(), 2u);
    const TProgressInfo& last = outcome.progress.back();
    EXPECT_EQ(last.TaskIndex, 3);
    EXPECT_EQ(last.FileIndex, 0);
    EXPECT_EQ(last.FrameNumber, 500);
    EXPECT_GT(last.FPS, 0);
    EXPECT_GT(last.Quality, 0.0f);
    EXPECT_GT(last.BitRate, 0.0f);
    EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(std::filesystem::file_size(o.FileName)));
    EXPECT_NEAR(last.CurrentDuration, 20000000, 200000);
    EXPECT_NEAR(last.TotalDuration, 20000000, 100000);
    // Successive reports must never go backwards in converted duration or in frame number.
    for (size_t i = 1; i < outcome.progress.size(); ++i) {
        EXPECT_GE(outcome.progress[i].CurrentDuration, outcome.progress[i - 1].CurrentDuration);
        EXPECT_GE(outcome.progress[i].FrameNumber, outcome.progress[i - 1].FrameNumber);
    }
}

// Progress is reported every millisecond. Once more than 2 s has been converted, the test takes a
// snapshot of the folder and asks the engine to stop.
TEST_F(Conversion, StopLeavesNoFileThatLooksFinished) {
    TempDir out;
    TOutputOptions o = preset_like(".mp4", "libx264", "libfaac");
    o.FileName = out.file("stopped.mp4");
    TranscodeControl control;
    TranscodeHooks hooks;
    hooks.progress_interval_ms = 1;
    std::vector<std::string> while_writing;
    hooks.on_progress = [&](const TProgressInfo& p) {
        // The stop_requested() check makes the snapshot and the stop happen only once, even though
        // more reports can arrive before the engine ends.
        if (p.CurrentDuration > 2000000 && !control.stop_requested()) {
            // Nothing a user or another program could take for a result while it grows.
            while_writing = folder_entries(out.path());
            control.request_stop();
        }
    };
    const TranscodeResult result = transcode(input_of(long_clip()), o, kEnv, control, hooks, 0);
    EXPECT_TRUE(result.stopped) << result.error_text;
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(result.failed);
    // Even mid-write, the folder lists no entry. The output being written is not visible under any
    // name that folder_entries returns.
    EXPECT_EQ(while_writing, std::vector<std::string>{});
    EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{});
}

TEST_F(Conversion, PauseHoldsTheWorkUntilResumed) {
    TempDir out;
    TOutputOptions o = preset_like(".avi", "mpeg4", "libmp3lame");
    o.FileName = out.file("paused.avi");
    TranscodeControl control;
    control.set_paused(true);
    // This value is atomic because the worker thread writes it from on_progress while the test
    // thread reads it.
    std::atomic<int64_t> converted{0};
    TranscodeHooks hooks;
    hooks.progress_interval_ms = 1;
    hooks.on_progress = [&](const TProgressInfo& p) { converted = p.CurrentDuration; };
    TranscodeResult result;
    std::thread worker([&] { result = transcode(input_of(clip()), o, kEnv, control, hooks, 0); });
    EXPECT_TRUE(wait_until_holding(control));
    // Still 0 while the engine is holding, which shows that a pause from the start lets nothing
    // convert.
    EXPECT_EQ(converted.load(), 0);
    control.set_paused(false);
    worker.join();
    EXPECT_TRUE(result.finished) << result.error_text;
    // After resuming, the 1 s clip must run to the end: more than 900,000 µs reported.
    EXPECT_GT(converted.load(), 900000);
}

TEST_F(Conversion, StopBeforeAnythingConvertedLeavesNoFile) {
    TempDir out;
    TOutputOptions o = preset_like(".mkv", "mpeg4", "libmp3lame");
    o.FileName = out.file("paused_stop.mkv");
    // A file already sits at the output name, so the test can check that a stop leaves that file
    // alone.
    write_file(o.FileName, "kept");
    const TranscodeResult result = stop_while_paused(o, clip());
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.failed);
    // An empty container would not play; the file of that name stays as it was.
    EXPECT_EQ(read_file(o.FileName), "kept");
    // Beside the untouched file, nothing else is left: no empty container and no numbered name.
    EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"paused_stop.mkv"});
}

// Stopped before a single picture reached it, each of today's video encoders ends (SVT-AV1,
// told the end before any picture, waited for ever).
TEST_F(Conversion, StopBeforeTheFirstPictureEndsTodaysEncoders) {
    // Each encoder gets its own TempDir, so one encoder's leftovers cannot show up in another's
    // listing.
    for (const char* encoder : {"libsvtav1", "libx265", "libvpx-vp9", "libx264"}) {
        SCOPED_TRACE(encoder);
        TempDir out;
        TOutputOptions o = preset_like(".mkv", encoder, "libopus");
        o.FileName = out.file("paused_stop.mkv");
        const TranscodeResult result = stop_while_paused(o, clip());
        EXPECT_TRUE(result.stopped) << result.error_text;
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{});
    }
}

TEST_F(Conversion, FailureKeepsAnExistingFileAndLeavesNothingElse) {
    TempDir out;
    const std::string existing = out.file("result.mp4");
    write_file(existing, "the previous conversion");
    // 5000 copies of a single filler byte, used as an input that no demuxer accepts.
    write_file(out.path() / "bad.mp4", std::string(5000, '\x17'));
    TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
    o.FileName = existing;
    TranscodeControl control;
    // Fails before writing: an input that is not media.
    TranscodeResult result = transcode(input_of(out.file("bad.mp4")), o, kEnv, control, {}, 0);
    EXPECT_TRUE(result.failed);
    // A refused input is classed as input_refused. This happens before anything is written, so the
    // existing result.mp4 cannot be touched.
    EXPECT_EQ(result.kind, velmora::media::FailureKind::input_refused);
    // Fails while writing: the file may not grow beyond 64 KiB (as on a full disk).
    {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit original{};
        ::getrlimit(RLIMIT_FSIZE, &original);
        rlimit small = original;
        // 64 KiB is far less than the 20 s clip produces, so the write fails partway through the
        // conversion.
        small.rlim_cur = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        result = transcode(input_of(long_clip()), o, kEnv, control, {}, 0);
        ::setrlimit(RLIMIT_FSIZE, &original);
        ::signal(SIGXFSZ, SIG_DFL);
    }
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.error_text.find("Cannot write"), std::string::npos) << result.error_text;
    EXPECT_EQ(result.kind, velmora::media::FailureKind::disk_full);
    EXPECT_EQ(read_file(existing), "the previous conversion");
    // After both failures the listing holds only the two files the test wrote: no partial output
    // remains.
    EXPECT_EQ(folder_entries(out.path()), (std::vector<std::string>{"bad.mp4", "result.mp4"}));

    // Success keeps it and takes the next numbered name...
    result = transcode(input_of(clip()), o, kEnv, control, {}, 0);
    EXPECT_TRUE(result.finished) << result.error_text;
    EXPECT_EQ(result.output_path, out.file("result_1.mp4"));
    EXPECT_EQ(read_file(existing), "the previous conversion");
    EXPECT_TRUE(read_media(out.file("result_1.mp4")).readable);
    // ... unless the overwrite option lets it replace the file the run planned over.
    o.ExistingFile = velmora::media::ExistingOutputFile::replace_file_of_the_plan;
    // This records the file at the planned name, which is what replace_file_of_the_plan is allowed
    // to overwrite. Without the record, the rule has nothing to replace.
    velmora::media::record_replaceable_file(o);
    result = transcode(input_of(clip()), o, kEnv, control, {}, 0);
    EXPECT_TRUE(result.finished) << result.error_text;
    EXPECT_EQ(result.output_path, existing);
    EXPECT_TRUE(read_media(existing).readable);
    // The replacement wrote over result.mp4 itself, so no further numbered file appears.
    EXPECT_EQ(folder_entries(out.path()),
              (std::vector<std::string>{"bad.mp4", "result.mp4", "result_1.mp4"}));
}

// Two conversions into one name, the first held until the second is done: both files stay,
// and a file that appears after the run planned is never replaced, overwrite option or not.
TEST_F(Conversion, AFinishedOutputNeverReplacesAFileThatAppearedMeanwhile) {
    // Both rules must give the same outcome, because the file that appears mid-run was not there
    // when the run recorded its plan.
    for (const auto rule : {velmora::media::ExistingOutputFile::take_numbered_name,
                            velmora::media::ExistingOutputFile::replace_file_of_the_plan}) {
        TempDir out;
        TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
        o.FileName = out.file("race.mp4");
        o.ExistingFile = rule;
        // The record is taken while race.mp4 does not exist yet, so no file is marked as
        // replaceable.
        velmora::media::record_replaceable_file(o);  // nothing there yet
        TranscodeControl held;
        held.set_paused(true);
        TranscodeResult first;
        std::thread worker([&] { first = transcode(input_of(clip()), o, kEnv, held, {}, 0); });
        ASSERT_TRUE(wait_until_holding(held));
        TranscodeControl control;
        // The first conversion is held and has made nothing visible, so the second one takes
        // race.mp4. When the first resumes, it finds a file that appeared after its plan and moves
        // to race_1.mp4.
        const TranscodeResult second = transcode(input_of(clip()), o, kEnv, control, {}, 1);
        held.set_paused(false);
        worker.join();
        ASSERT_TRUE(first.finished && second.finished) << first.error_text << second.error_text;
        EXPECT_EQ(second.output_path, out.file("race.mp4"));
        EXPECT_EQ(first.output_path, out.file("race_1.mp4"));
        EXPECT_TRUE(read_media(out.file("race.mp4")).readable);
        EXPECT_TRUE(read_media(out.file("race_1.mp4")).readable);
        EXPECT_EQ(folder_entries(out.path()), (std::vector<std::string>{"race.mp4", "race_1.mp4"}));
    }
}

// Truncates the input to half its size once more than 1 s has been converted. The engine then runs
// out of input and must fail with input_cut_short.
TEST_F(Conversion, AnInputCutShortWhileConvertingFailsTheTask) {
    TempDir out;
    const std::string input = out.file("growing.mp4");
    // The input is a copy, so truncating it cannot damage the shared long clip that other tests
    // use.
    std::filesystem::copy_file(long_clip(), input);
    TOutputOptions o = preset_like(".avi", "mpeg4", "libmp3lame");
    o.FileName = out.file("cut.avi");
    TranscodeControl control;
    TranscodeHooks hooks;
    hooks.progress_interval_ms = 1;
    bool cut = false;
    hooks.on_progress = [&](const TProgressInfo& p) {
        if (p.CurrentDuration > 1000000 && !cut) {
            cut = true;
            std::filesystem::resize_file(input, std::filesystem::file_size(input) / 2);
        }
    };
    const TranscodeResult result = transcode(input_of(input), o, kEnv, control, hooks, 0);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.kind, velmora::media::FailureKind::input_cut_short) << result.error_text;
    // Only the copied input is left: the failed task removed what it had written.
    EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"growing.mp4"});
}

// Names up to the file system's longest convert; a longer one is cut short before its
// extension, at a whole character.
TEST_F(Conversion, LongNamesConvertUpToTheLongestTheFolderHolds) {
    TempDir out;
    // The longest name in bytes that this folder allows. The name below is built from it in 3-byte
    // characters.
    const int longest = velmora::media::longest_file_name(out.path().string());
    std::string chinese;
    // The loop adds characters while the name, one more character and ".mp4" still fit. For a
    // limit of 255 it stops at 249 bytes (83 characters), so name plus ".mp4" is 253 bytes.
    while (chinese.size() + 3 + 4 <= static_cast<size_t>(longest)) {
        chinese += "视";  // three bytes
    }
    struct Case {
        std::string asked;
        std::string written;
    };
    // (255 - 4) / 3 * 3 = 249, so a name that is too long is cut to the longest run of whole
    // characters that leaves room for ".mp4".
    const std::string cut = chinese.substr(0, (longest - 4) / 3 * 3) + ".mp4";
    for (const Case& c :
         {Case{chinese + ".mp4", chinese + ".mp4"}, Case{chinese + "视视视.mp4", cut}}) {
        TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
        o.FileName = out.file(c.asked);
        TranscodeControl control;
        const TranscodeResult result = transcode(input_of(clip()), o, kEnv, control, {}, 0);
        ASSERT_TRUE(result.finished) << result.error_text;
        EXPECT_EQ(result.output_path, out.file(c.written));
        EXPECT_TRUE(read_media(result.output_path).readable);
        // Each case's output is removed so that the next case finds its name free and does not
        // take a numbered name.
        std::filesystem::remove(result.output_path);
    }
    // "ab视" is 5 bytes, and with "_1" and ".mp4" that makes 11 bytes, more than 10. Dropping the
    // whole 3-byte character gives "ab_1.mp4" at 8 bytes; the character is never split.
    EXPECT_EQ(velmora::media::fitted_file_name("ab视", "_1", ".mp4", 10), "ab_1.mp4");
}

// What an ended process left of its outputs goes at the next run; a live process's stays.
TEST(PartialOutputs, WhatAnEndedProcessLeftIsRemoved) {
    // The child exits at once and waitpid collects it, so its pid belongs to a process that has
    // ended. This pid is put in the names of leftover files.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);
    const std::string alive = std::to_string(::getpid());
    TempDir out;
    // Two leftover name patterns appear once with the ended pid and once with this live process's
    // pid. Next to them are a plain output and a ".velmora-" name that holds no pid.
    const std::vector<std::string> names = {".velmora-" + ended + "-3.part",
                                            ".movie.part-" + ended + "-0-17.mp4",
                                            ".velmora-" + alive + "-1.part",
                                            ".movie.part-" + alive + "-0-17.mp4",
                                            "movie.mp4",
                                            ".velmora-notes.part"};
    for (const std::string& name : names) {
        write_file(out.path() / name, "x");
    }
    velmora::media::discard_partial_outputs(out.path().string());
    // Only the two names carrying the ended pid are gone. A live pid's files and names without a
    // pid survive.
    EXPECT_EQ(folder_entries(out.path()),
              (std::vector<std::string>{".movie.part-" + alive + "-0-17.mp4",
                                        ".velmora-" + alive + "-1.part", ".velmora-notes.part",
                                        "movie.mp4"}));
}

TEST_F(Conversion, OutputFolderMustExist) {
    TempDir out;
    write_file(out.path() / "afile", "x");
    TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
    // afile is a regular file, so "afile/out.mp4" has no folder to be written in.
    o.FileName = out.file("afile/out.mp4");
    TranscodeControl control;
    const TranscodeResult result = transcode(input_of(clip()), o, kEnv, control, {}, 0);
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.error_text.find("output folder"), std::string::npos) << result.error_text;
    EXPECT_EQ(result.kind, velmora::media::FailureKind::output_unwritable);

    // A setting no encoder can take.
    o.FileName = out.file("out.mp4");
    // A frame rate of 0 is refused as a setting; this is distinct from output_unwritable above.
    o.FrameRate = "0";
    EXPECT_EQ(transcode(input_of(clip()), o, kEnv, control, {}, 0).kind,
              velmora::media::FailureKind::setting_refused);
}

TEST_F(Conversion, PreviewFramesOnlyWhenWantedAndThrottled) {
    TempDir out;
    TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
    o.FileName = out.file("preview.mp4");
    // The source is sized up to 640x480, while preview frames must be at most 480 wide, so the
    // preview is scaled independently of the output.
    o.FrameSize = "640*480";
    for (const bool wanted : {false, true}) {
        TranscodeControl control;
        TranscodeHooks hooks;
        int frames = 0;
        bool well_formed = true;
        hooks.preview_wanted = [&] { return wanted; };
        hooks.on_preview_frame = [&](const velmora::media::PreviewFrame& f) {
            ++frames;
            // Preview pixels are packed RGB, 3 bytes each, so a row's stride cannot be less than
            // width * 3.
            well_formed = well_formed && f.width > 0 && f.width <= 480 && f.height > 0 &&
                          f.stride >= f.width * 3 && f.rgb != nullptr;
        };
        const TranscodeResult result = transcode(input_of(long_clip()), o, kEnv, control, hooks, 0);
        ASSERT_TRUE(result.finished) << result.error_text;
        if (wanted) {
            EXPECT_GE(frames, 1);
            // The preview is throttled: at least one frame, but under half of the 500 frames
            // converted.
            EXPECT_LT(frames, 250);  // far fewer than the 500 frames converted
            EXPECT_TRUE(well_formed);
        } else {
            EXPECT_EQ(frames, 0);
        }
    }
}

TEST_F(Conversion, AmrIsRealAmrNbAtTheChosenMode) {
    TempDir out;
    // Each tuple gives the bitrate asked for, the AMR-NB mode it must select and the storage frame
    // size of that mode in bytes, header byte included.
    for (const auto& [bitrate, mode, frame_bytes] :
         {std::tuple{7400, 4, 20}, std::tuple{12200, 7, 32}, std::tuple{4750, 0, 13}}) {
        TOutputOptions o = preset_like(".amr", "", "libopencore_amrnb");
        o.FileName = out.file("speech" + std::to_string(bitrate) + ".amr");
        o.DisableVideo = true;
        o.AudioChannels = 1;
        o.AudioSampleRate = 8000;
        o.AudioBitrate = bitrate;
        const ConversionOutcome outcome = convert_file(clip(), o);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
        expect_streams(
            outcome.facts,
            ExpectedStreams{.audio_codec = "amr_nb", .sample_rate = 8000, .channels = 1});
        const std::vector<uint8_t> bytes = read_bytes(o.FileName);
        ASSERT_GT(bytes.size(), 6u);
        // The file begins with the 6-byte AMR magic, and frames start right after it.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "#!AMR\n");
        // Every storage frame is of the chosen mode: header (mode << 3) | 4, fixed size.
        size_t frames = 0;
        for (size_t at = 6; at < bytes.size(); at += frame_bytes, ++frames) {
            // The header byte is the mode shifted left by 3, ORed with 4. For mode 7 that is 56 |
            // 4 = 60. The ASSERT stops at the first bad header, before later offsets drift.
            ASSERT_EQ(bytes[at], (mode << 3) | 0x04) << "frame " << frames;
        }
        // A whole number of fixed-size frames, so the file has no partial frame at its end.
        EXPECT_EQ((bytes.size() - 6) % frame_bytes, 0u);
        // The 1 s clip in 20 ms frames gives 50 frames; 2 frames either way are allowed.
        EXPECT_NEAR(frames, 50, 2);  // 1 s of 20 ms frames
    }
}

TEST_F(Conversion, AudioVolumeScales) {
    TempDir out;
    TOutputOptions o = preset_like(".wav", "", "");
    o.DisableVideo = true;
    o.FileName = out.file("same.wav");
    ASSERT_TRUE(convert_file(clip(), o).result.finished);
    o.FileName = out.file("half.wav");
    // 128 and 512 must halve and double the peak of the unscaled output. A factor of 2 in
    // amplitude is 20·log10(2) ≈ 6.02 dB, hence ±6 dB with 0.3 dB of slack.
    o.AudioVolume = 128;
    ASSERT_TRUE(convert_file(clip(), o).result.finished);
    o.FileName = out.file("double.wav");
    o.AudioVolume = 512;
    ASSERT_TRUE(convert_file(clip(), o).result.finished);
    const double same = max_volume_db(out.file("same.wav"));
    EXPECT_NEAR(max_volume_db(out.file("half.wav")) - same, -6.0, 0.3);
    EXPECT_NEAR(max_volume_db(out.file("double.wav")) - same, 6.0, 0.3);
}

TEST_F(Conversion, BitratesRoughlyAsAsked) {
    TempDir out;
    const auto still = out.path() / "smooth.mp4";
    // Content that needs fewer bits than asked would undershoot; a noisy pattern does not.
    ASSERT_TRUE(
        run_ffmpeg("-f lavfi -i testsrc2=size=640x360:rate=25:duration=4 -f lavfi -i "
                   "sine=duration=4 -shortest -pix_fmt yuv420p",
                   still));
    struct Case {
        const char* codec;
        int video_bitrate;
        int audio_bitrate;
    };
    // Video may miss the asked rate by 25% and audio by 10%. For 600,000 that accepts anything
    // from 450,000 to 750,000.
    for (const Case& c : {Case{"libx264", 600000, 96000}, Case{"mpeg4", 1500000, 192000}}) {
        SCOPED_TRACE(c.codec);
        TOutputOptions o = preset_like(".mp4", c.codec, "libmp3lame");
        o.FileName = out.file(std::string("rate_") + c.codec + ".mp4");
        o.VideoBitrate = c.video_bitrate;
        o.AudioBitrate = c.audio_bitrate;
        const ConversionOutcome outcome = convert_file(still, o);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
        const StreamFacts* v = outcome.facts.first("video");
        const StreamFacts* a = outcome.facts.first("audio");
        ASSERT_TRUE(v && a);
        EXPECT_NEAR(static_cast<double>(v->bit_rate), c.video_bitrate, c.video_bitrate * 0.25);
        EXPECT_NEAR(static_cast<double>(a->bit_rate), c.audio_bitrate, c.audio_bitrate * 0.1);
    }
}

TEST_F(Conversion, LengthLimitAndStartOffset) {
    TempDir out;
    TOutputOptions o = preset_like(".mkv", "mpeg4", "libmp3lame");
    o.FileName = out.file("part.mkv");
    // Starting at 5 s into the 20 s clip and keeping 3 s, the output must last about 3 s whatever
    // the offset.
    o.TimeLength_us = 3000000;
    TInputOptions in = input_of(long_clip());
    in.TimeStart_us = 5000000;
    TranscodeControl control;
    const TranscodeResult result = transcode(in, o, kEnv, control, {}, 0);
    ASSERT_TRUE(result.finished) << result.error_text;
    EXPECT_NEAR(read_media(o.FileName).duration_s, 3.0, 0.2);
}

}  // namespace
}  // namespace velmora::testing
