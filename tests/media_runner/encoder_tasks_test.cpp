// The encoder object's task list, its preview switch and its logger.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "media/logger.h"
#include "media/preview_window.h"
#include "run_harness.h"

extern "C" {
#include <libavutil/log.h>
}

namespace velmora::testing {
namespace {

using Type = RunEvent::Type;

// The harness begins with libraries already loaded. The fake backend's library check fails only
// for an empty folder, giving the text "no LibAV folder", and the failed load leaves the encoder
// reporting no libraries loaded rather than keeping the earlier ones.
TEST(EncoderTasks, LoadLibrariesReportsTheBackendsText) {
    RunHarness h;
    EXPECT_TRUE(h.encoder.libraries_loaded());
    std::string error;
    EXPECT_FALSE(h.encoder.load_libraries("", error));
    EXPECT_EQ(error, "no LibAV folder");
    EXPECT_FALSE(h.encoder.libraries_loaded());
}

// A successful add returns the new task's index (0 for the first), copies the path into the input
// record and keeps the backend's description as the task's info text. A refused input returns -1,
// keeps the record's FileName empty and adds no task, so the count stays at 1.
TEST(EncoderTasks, AddFillsTheFileNameOrFailsWithTheText) {
    RunHarness h;
    media::TInputOptions in;
    std::string error;
    EXPECT_EQ(h.encoder.add_task(fake_input(100), in, error), 0);
    EXPECT_EQ(in.FileName, fake_input(100));
    EXPECT_EQ(h.encoder.task_info_text(0), "fake input " + fake_input(100));

    media::TInputOptions bad;
    EXPECT_EQ(h.encoder.add_task("/no/such.mp4", bad, error), -1);
    EXPECT_EQ(error, "Cannot open /no/such.mp4: not media");
    EXPECT_EQ(bad.FileName, "");
    EXPECT_EQ(h.encoder.task_count(), 1);
}

// set_output_file writes the path into the record only when the record's FileName is empty, but it
// validates during the call. A ".bad" name is refused with the fake validator's text, and an index
// with no task fails with some non-empty error.
TEST(EncoderTasks, SetOutputFillsAnEmptyFileNameOnlyAndValidatesAtOnce) {
    RunHarness h;
    media::TInputOptions in;
    std::string error;
    const int task = h.encoder.add_task(fake_input(100), in, error);

    media::TOutputOptions fresh;
    EXPECT_TRUE(h.encoder.set_output_file(task, "/out/a.avi", fresh, error));
    EXPECT_EQ(fresh.FileName, "/out/a.avi");

    media::TOutputOptions named;
    named.FileName = "/old/a.avi";
    EXPECT_TRUE(h.encoder.set_output_file(task, "/new/a.avi", named, error));
    EXPECT_EQ(named.FileName, "/old/a.avi");

    media::TOutputOptions refused;
    EXPECT_FALSE(h.encoder.set_output_file(task, "/out/a.bad", refused, error));
    EXPECT_EQ(error, "No container writes /out/a.bad");
    EXPECT_FALSE(h.encoder.set_output_file(5, "/out/b.avi", refused, error));
    EXPECT_FALSE(error.empty());
}

// Every task is attached again when a run starts: an output validated with the same options
// and libraries is not validated again (it may open an encoder on trial), any change is.
TEST(EncoderTasks, AnOutputIsValidatedAgainOnlyWhenSomethingChanged) {
    auto validations = std::make_shared<std::vector<std::string>>();
    media::EngineBackend backend = fake_backend();
    backend.validate_output = [validations](const media::TOutputOptions& output,
                                            const media::EngineEnvironment&) {
        validations->push_back(output.FileName + " " + std::to_string(output.AudioBitrate));
        return output.AudioBitrate == 1 ? std::string("No encoder takes 1 bit/s") : std::string();
    };
    media::NotificationQueue queue;
    media::Encoder encoder(queue, backend, fake_worker_command());
    std::string error;
    // Each call adds a fresh fake task and attaches an output that differs only in path and audio
    // bitrate, returning whether the attach was accepted.
    auto attach = [&](const std::string& path, int bitrate) {
        media::TInputOptions in;
        const int task = encoder.add_task(fake_input(100), in, error);
        media::TOutputOptions out;
        out.AudioBitrate = bitrate;
        return encoder.set_output_file(task, path, out, error);
    };
    EXPECT_TRUE(attach("/out/a.avi", 128000));
    EXPECT_FALSE(attach("/out/b.avi", 1));
    encoder.clear_tasks();
    // After clear_tasks the same two attaches repeat. Neither reaches the validator again, yet the
    // refusal of bitrate 1 still comes back with the validator's text, so a refused result is kept
    // as well as an accepted one.
    EXPECT_TRUE(attach("/out/a.avi", 128000));
    EXPECT_FALSE(attach("/out/b.avi", 1));
    EXPECT_EQ(error, "No encoder takes 1 bit/s");
    EXPECT_EQ(*validations, (std::vector<std::string>{"/out/a.avi 128000", "/out/b.avi 1"}));

    // A new bitrate (192000) on the same path and a new path (c.avi) are each validated once.
    // After libraries are loaded from another folder, the identical a.avi 192000 attach is
    // validated a second time, giving five entries in all.
    EXPECT_TRUE(attach("/out/a.avi", 192000));
    EXPECT_TRUE(attach("/out/c.avi", 128000));
    ASSERT_TRUE(encoder.load_libraries("/other/LibAV", error)) << error;
    EXPECT_TRUE(attach("/out/a.avi", 192000));
    EXPECT_EQ(*validations,
              (std::vector<std::string>{"/out/a.avi 128000", "/out/b.avi 1", "/out/a.avi 192000",
                                        "/out/c.avi 128000", "/out/a.avi 192000"}));
}

// The record already names old.avi, which set_output_file leaves unchanged. The fake transcode
// writes its file at the path the worker receives, so finding new.avi and no old.avi shows that
// the task uses the path passed to set_output_file.
TEST(EncoderTasks, OutputGoesToTheAttachedPathNotTheRecordsOldName) {
    RunHarness h;
    media::TInputOptions in;
    media::TOutputOptions out;
    out.FileName = h.dir.file("old.avi");
    std::string error;
    const int task = h.encoder.add_task(fake_input(100), in, error);
    ASSERT_TRUE(h.encoder.set_output_file(task, h.dir.file("new.avi"), out, error));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_FALSE(std::filesystem::exists(h.dir.path() / "old.avi"));
    EXPECT_TRUE(std::filesystem::exists(h.dir.path() / "new.avi"));
}

// Three tasks of 100, 200 and 300 ms are added. Removing index 1 moves the 300 ms task down to
// index 1, and index 7 is ignored. The run then ends two tasks, and task 1's first progress
// reports the fake's TotalDuration of 300 ms × 1000 = 300000.
TEST(EncoderTasks, RemoveMovesLaterTasksDownAndClearEmpties) {
    RunHarness h;
    h.add(fake_input(100, "ok", 10));
    h.add(fake_input(200, "ok", 10));
    h.add(fake_input(300, "ok", 10));
    h.encoder.remove_task(1);
    h.encoder.remove_task(7);  // no such task: nothing
    ASSERT_EQ(h.encoder.task_count(), 2);
    EXPECT_EQ(h.encoder.task_info_text(1), "fake input " + fake_input(300, "ok", 10));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_EQ(h.count(Type::task_end), 2);
    const RunEvent& second = h.events[static_cast<size_t>(h.first(Type::progress, 1))];
    EXPECT_EQ(second.progress.TotalDuration, 300000);

    h.encoder.clear_tasks();
    EXPECT_EQ(h.encoder.task_count(), 0);
}

// A task added without set_output_file still starts, and it ends with Exception set and a message
// quoting its input name.
TEST(EncoderTasks, TaskWithoutAnOutputEndsWithAText) {
    RunHarness h;
    media::TInputOptions in;
    std::string error;
    h.encoder.add_task(fake_input(100), in, error);
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    EXPECT_TRUE(h.end_of(0)->Exception);
    EXPECT_EQ(h.end_of(0)->ExceptionMsg, "No output file was set for \"" + fake_input(100) + "\".");
}

// A 20000 ms fake input is still converting when remove_task and clear_tasks are called, so both
// are ignored while the run goes on. stop_and_wait ends the run before the harness is destroyed.
TEST(EncoderTasks, ListCannotChangeDuringARun) {
    RunHarness h;
    h.add(fake_input(20000));
    h.encoder.start(1);
    h.encoder.remove_task(0);
    h.encoder.clear_tasks();
    EXPECT_EQ(h.encoder.task_count(), 1);
    EXPECT_TRUE(h.encoder.running());
    h.encoder.stop_and_wait();
}

// A preview sink that counts show and hide calls and records the width and task index of every
// picture in arrival order.
class RecordingSink : public media::PreviewSink {
  public:
    void show(const media::PreviewPicture& picture) override {
        ++shown;
        last_width = picture.width;
        tasks.push_back(picture.task_index);
    }
    void hide() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
    int last_width = 0;
    std::vector<int> tasks;
};

// Each preview test runs once with workers as processes and once with workers as threads.
class EncoderPreview : public ::testing::TestWithParam<media::WorkerMode> {};

// The fake sends a 64-pixel-wide picture on each 50 ms step only while preview is wanted. It is
// off at the start, so no picture arrives during the first progress records. Once on, pictures
// arrive and stay few over a further second of about 20 steps while progress keeps coming.
// Switching off calls hide once, and no picture follows in the next 600 ms.
TEST_P(EncoderPreview, SwitchingDuringARunTakesEffectAtOnce) {
    RunHarness h(GetParam());
    RecordingSink sink;
    h.encoder.set_preview_sink(&sink);
    h.add(fake_input(3000, "ok", 50));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.count(Type::progress) > 2; }));
    EXPECT_EQ(sink.shown, 0) << "preview is off";

    h.encoder.set_preview(true);
    ASSERT_TRUE(h.pump_until([&] { return sink.shown >= 2; }, 5000));
    EXPECT_EQ(sink.last_width, 64);
    const int progress_before = h.count(Type::progress);
    h.pump_for(1000);
    const int pictures_per_progress_window = sink.shown;
    EXPECT_LE(pictures_per_progress_window, 2 + 6);  // throttled to about 5 a second
    EXPECT_GT(h.count(Type::progress), progress_before);

    h.encoder.set_preview(false);
    EXPECT_EQ(sink.hidden, 1);
    const int shown = sink.shown;
    h.pump_for(600);
    EXPECT_EQ(sink.shown, shown) << "pictures after the switch went off";
    h.encoder.stop_and_wait();
}

// Two tasks of 1500 and 4000 ms run at once with preview on from the start. At least four pictures
// are required so that the order check below has something to judge.
TEST_P(EncoderPreview, FollowsOneTaskWhileSeveralConvert) {
    RunHarness h(GetParam());
    RecordingSink sink;
    h.encoder.set_preview_sink(&sink);
    h.encoder.set_preview(true);
    h.add(fake_input(1500, "ok", 50));
    h.add(fake_input(4000, "ok", 50));
    h.encoder.start(2);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    ASSERT_GE(sink.tasks.size(), 4u);
    // The first task shown is kept until it ends, then the other one follows.
    const int first = sink.tasks.front();
    // switched points at the first picture from another task; every picture from there on must
    // also come from another task.
    const auto switched =
        std::find_if(sink.tasks.begin(), sink.tasks.end(), [&](int task) { return task != first; });
    EXPECT_TRUE(std::all_of(switched, sink.tasks.end(), [&](int task) { return task != first; }));
}

INSTANTIATE_TEST_SUITE_P(Modes, EncoderPreview,
                         ::testing::Values(media::WorkerMode::process, media::WorkerMode::thread));

// SDL's dummy video driver lets the window open without a display. If the window still reports an
// error, the test is skipped instead of failing.
TEST(PreviewWindow, ShowsPicturesInAnSdlWindowAndHides) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The SIGINT action is read before and after the window opens, to check that starting SDL left
    // Ctrl+C handling as it was.
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    media::PreviewWindow window;
    // A 32×24 picture needs 32 × 3 × 24 = 2304 bytes at three bytes per pixel. The later picture
    // with no bytes does not raise shown_count.
    media::PreviewPicture picture{0, 32, 24, std::vector<uint8_t>(32 * 3 * 24, 200)};
    window.show(picture);
    if (!window.error().empty()) {
        GTEST_SKIP() << window.error();
    }
    EXPECT_TRUE(window.visible());
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "SDL took over Ctrl+C";
    window.show(picture);
    EXPECT_EQ(window.shown_count(), 2);
    window.show(media::PreviewPicture{0, 32, 24, {}});  // damaged: ignored
    EXPECT_EQ(window.shown_count(), 2);
    window.hide();
    EXPECT_FALSE(window.visible());
}

// The worker runs in "log" mode and emits one av_log warning, "fake warning 7". The logger shares
// the harness queue and hands that warning to the handler as one line beginning with "#" and
// ending in the level and text. pump_for lets lines arriving after the run's end still be
// delivered.
TEST(Logger, WorkerLinesReachTheHandlerInTheLogFormat) {
    RunHarness h;
    media::Logger logger(h.queue);
    std::vector<std::string> lines;
    logger.on_line([&](const std::string& line) { lines.push_back(line); });
    h.encoder.set_logger(&logger);
    h.add(fake_input(200, "log"));
    h.encoder.start(1);
    ASSERT_TRUE(h.pump_until([&] { return h.run_ended(); }));
    h.pump_for(100);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("#")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(".4: fake warning 7")) << lines[0];
    logger.detach();
}

// With capture on, av_log calls in this process become lines. Two ERROR calls, without and then
// with a newline, join into one line; the DEBUG call is dropped at the default level; a call from
// another thread becomes its own line. The first line starts with "#" and the calling thread's id.
// Once capture is off, and again after detach, no further line reaches the handler.
TEST(Logger, CapturesThisProcessJoiningPiecesAndDroppingQuietLevels) {
    media::NotificationQueue queue;
    media::Logger logger(queue);
    std::vector<std::string> lines;
    logger.on_line([&](const std::string& line) { lines.push_back(line); });
    logger.capture_this_process(true);
    av_log(nullptr, AV_LOG_ERROR, "first %s", "half");
    av_log(nullptr, AV_LOG_ERROR, " second half\n");
    av_log(nullptr, AV_LOG_DEBUG, "not shown at the default level\n");
    std::thread other([] { av_log(nullptr, AV_LOG_INFO, "from another thread\n"); });
    other.join();
    queue.pump();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(".3: first half second half")) << lines[0];
    EXPECT_EQ(lines[0].find("#" + std::to_string(gettid()) + "."), 0u) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(".5: from another thread")) << lines[1];
    logger.capture_this_process(false);
    av_log(nullptr, AV_LOG_ERROR, "after the capture ended\n");
    queue.pump();
    EXPECT_EQ(lines.size(), 2u);
    logger.detach();
    av_log(nullptr, AV_LOG_ERROR, "after detach\n");
    queue.pump();
    EXPECT_EQ(lines.size(), 2u);
}

// 2500 lines are delivered without pumping: the queue holds 2000 and the other 500 are only
// counted. Draining hands over 2000 lines. The next delivery is preceded by a summary line, "500
// log lines were dropped", with the same "#1.4" prefix, which makes 2002, and the dropped count
// returns to 0.
TEST(Logger, AFloodOfLinesIsCountedNotQueued) {
    media::NotificationQueue queue;
    media::Logger logger(queue);
    int delivered = 0;
    std::string last;
    std::string before_last;
    logger.on_line([&](const std::string& line) {
        ++delivered;
        before_last = last;
        last = line;
    });
    for (int i = 0; i < 2500; ++i) {
        logger.deliver(media::LogLine{1, 4, "concealing errors"});
    }
    EXPECT_EQ(queue.pending(), 2000);
    EXPECT_EQ(logger.dropped_count(), 500);
    // pump returns how many notifications it handled, so the loop repeats until it handles none.
    while (queue.pump() > 0) {
    }
    EXPECT_EQ(delivered, 2000);
    logger.deliver(media::LogLine{1, 4, "after catching up"});
    queue.pump();
    EXPECT_EQ(delivered, 2002);
    EXPECT_EQ(before_last, "#1.4: 500 log lines were dropped");
    EXPECT_EQ(last, "#1.4: after catching up");
    EXPECT_EQ(logger.dropped_count(), 0);
}

}  // namespace
}  // namespace velmora::testing
