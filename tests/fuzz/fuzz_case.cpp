/*
 * Runs one damaged or odd media file through probing, conversion and playback, and aborts the
 * process if any step outlasts its bound. Each step is wrapped in a Watchdog::Stage, which logs
 * its name and registers a deadline with the Watch singleton. Watch's detached thread checks those
 * deadlines and aborts on the first one missed. Under AddressSanitizer it also prints the running
 * steps when the program dies. CaseRunner owns the player, the UI pump and a per-process output
 * folder, and its run() makes the three stage groups go in order on the same case.
 */
#include "fuzz_case.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "media/probe.h"
#include "media/transcode.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace velmora::testing::fuzz {
namespace {

using namespace std::chrono_literals;

// The steps being watched, and the thread watching them.
class Watch {
  public:
    // Created on first use. Because the watching thread is started by the constructor and captures
    // this, the object must outlive that thread, which a heap object that is never deleted does.
    static Watch& instance() {
        static Watch* watch = new Watch();  // never destroyed: steps may run until exit
        return *watch;
    }
    uint64_t begin(std::string what, std::chrono::milliseconds bound) {
        std::lock_guard lock(mutex_);
        // Ids start at 1 and only grow, so a finished step's id is never reused while another step
        // is still registered under the map.
        const uint64_t id = next_id_++;
        steps_[id] = Step{std::move(what), std::chrono::steady_clock::now() + bound, bound};
        return id;
    }
    void end(uint64_t id) {
        std::lock_guard lock(mutex_);
        steps_.erase(id);
    }
    // What runs now, for the last words of a dying program. Takes no lock: a sanitizer report
    // may come from under it.
    void print_steps_unlocked() const {
        // Reads the map without the mutex, so a report raised while a thread holds the lock can
        // still print instead of deadlocking.
        for (const auto& [id, step] : steps_) {
            std::fprintf(stderr, "fuzz: the program ended during: %s\n", step.what.c_str());
        }
    }

  private:
    struct Step {
        std::string what;
        std::chrono::steady_clock::time_point deadline;
        std::chrono::milliseconds bound;
    };
    Watch() {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer calls this as the process dies, so a crash report is followed by the names
        // of the steps that were still running.
        __sanitizer_set_death_callback([] { Watch::instance().print_steps_unlocked(); });
#endif
        // Detached: the loop never returns, and nothing joins it.
        std::thread([this] { loop(); }).detach();
    }
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            // Wakes at least every 200 ms, so a hang is caught no later than about 200 ms after
            // its deadline.
            tick_.wait_for(lock, 200ms);
            const auto now = std::chrono::steady_clock::now();
            for (const auto& [id, step] : steps_) {
                if (now > step.deadline) {
                    std::fprintf(stderr, "fuzz: HANG: %s did not end within %lld s\n",
                                 step.what.c_str(),
                                 static_cast<long long>(step.bound.count() / 1000));
                    std::fflush(stderr);
                    // Ending the whole process turns a hang into a failed fuzz run that names the
                    // step, rather than a test that never ends.
                    std::abort();
                }
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable tick_;
    std::map<uint64_t, Step> steps_;
    uint64_t next_id_ = 1;
};

// A per-thread stack of the ids of open stages: each constructor pushes and each destructor pops
// the last one, so stages on a thread must end in the reverse order they began, as nested scoped
// objects do.
thread_local std::vector<uint64_t> stage_ids;

// The outputs conversions take turns at: two containers, four encoders.
struct Output {
    // Each variant pairs a container extension with one video and one audio encoder.
    const char* extension;
    const char* video;
    const char* audio;
};
constexpr Output kOutputs[] = {
    {".avi", "mpeg4", "libmp3lame"},
    {".mp4", "libx264", "aac"},
};

}  // namespace

// The name is printed before the step begins, so the log's last line shows where a crash or hang
// happened even if nothing else is written.
Watchdog::Stage::Stage(std::string what, std::chrono::milliseconds bound) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    stage_ids.push_back(Watch::instance().begin(std::move(what), bound));
}

Watchdog::Stage::~Stage() {
    Watch::instance().end(stage_ids.back());
    stage_ids.pop_back();
}

CaseRunner::CaseRunner() {
    // What the decoders say about damaged data would bury the test's own messages.
    av_log_set_level(AV_LOG_FATAL);
    // The player gets the UI's poster, so its notifications arrive only when ui_ is pumped; that
    // is why every stage below pumps.
    player_ = std::make_unique<media::Player>(ui_.poster());
    player_->OnFileOpen = [this](int64_t duration, int, int, int& screen_width,
                                 int& screen_height) {
        opened_ = true;
        duration_ = duration;
        // A small screen, as the preview pane is: the pictures are scaled into it.
        screen_width = 80;
        screen_height = 60;
    };
    player_->OnOpenFailed = [this](const std::string& text) {
        failed_ = true;
        failure_ = text;
    };
    output_folder_ =
        std::filesystem::temp_directory_path() / ("velmora-fuzz-out-" + std::to_string(::getpid()));
    std::filesystem::create_directories(output_folder_);
}

CaseRunner::~CaseRunner() {
    // The player is released first, then the queue is pumped once, so anything it posted is
    // handled before the output folder goes.
    player_.reset();
    ui_.pump();
    std::error_code ignored;
    // Errors are ignored: a folder that cannot be removed must not fail the run.
    std::filesystem::remove_all(output_folder_, ignored);
}

// Probe, conversion and playback each run even when an earlier one reported a failure for the
// damaged file.
void CaseRunner::run(const Case& c, int variant) {
    SCOPED_TRACE(c.name);
    probe(c);
    convert(c, variant);
    play(c);
}

void CaseRunner::probe(const Case& c) {
    const Watchdog::Stage stage(c.name + ": probe", 20s);
    const media::ProbeResult result = media::probe_file(c.path);
    if (result.ok) {
        EXPECT_FALSE(result.info_text.empty()) << c.name;
    } else {
        EXPECT_FALSE(result.error_text.empty()) << c.name;
    }
}

media::TranscodeResult CaseRunner::convert(const Case& c, int variant) {
    // The variant picks the output by modulo: variant 0 gives .avi with mpeg4 and libmp3lame,
    // variant 3 gives 3 % 2 = 1, the .mp4 row.
    const Output& output = kOutputs[static_cast<size_t>(variant) % std::size(kOutputs)];
    const Watchdog::Stage stage(c.name + ": conversion to " + output.extension, 60s);
    media::TInputOptions in;
    in.FileName = c.path;
    media::TOutputOptions out;
    out.FileExt = output.extension;
    out.VideoCodec = output.video;
    out.AudioCodec = output.audio;
    // Every conversion writes to the same name per extension; the file is removed afterwards, so
    // cases never see each other's output.
    out.FileName = output_folder_ + "/out" + output.extension;
    const media::EngineEnvironment env{VELMORA_TEST_LIBAV_DIR};
    media::TranscodeControl control;
    const media::TranscodeResult result = media::transcode(in, out, env, control, {}, 0);
    // Each conversion must end in exactly one of finished or failed, and a failure must carry a
    // text.
    EXPECT_TRUE(result.finished || result.failed) << c.name;
    EXPECT_FALSE(result.finished && result.failed) << c.name;
    if (result.failed) {
        EXPECT_FALSE(result.error_text.empty()) << c.name;
    }
    std::error_code ignored;
    std::filesystem::remove(out.FileName, ignored);
    return result;
}

void CaseRunner::play(const Case& c) {
    // The open callbacks only ever set these flags, so they are cleared before each case.
    opened_ = failed_ = false;
    failure_.clear();
    {
        const Watchdog::Stage stage(c.name + ": player open", 20s);
        // A false return is a failure found at once and must leave a message; otherwise the
        // outcome arrives later through OnFileOpen or OnOpenFailed.
        if (!player_->Open(c.path, &sink_, media::OpenStart::playing)) {
            EXPECT_FALSE(player_->LastErrMsg().empty()) << c.name;
            return;
        }
        // The 15 s wait is inside the stage's 20 s bound, so a slow open fails this assertion
        // before the watchdog would abort.
        ASSERT_TRUE(ui_.pump_until([&] { return opened_ || failed_; }, 15s))
            << c.name << ": the player neither opened the file nor failed within 15 s";
    }
    if (failed_) {
        EXPECT_FALSE(failure_.empty()) << c.name;
        // The text passed to OnOpenFailed must match what LastErrMsg reports afterwards.
        EXPECT_EQ(player_->LastErrMsg(), failure_) << c.name;
        const Watchdog::Stage stage(c.name + ": player stop after a failed open", 20s);
        player_->Stop(media::StopMode::wait_for_stop);
        return;
    }
    {
        const Watchdog::Stage stage(c.name + ": player playing", 20s);
        // Plays for a moment, whatever it shows meanwhile.
        ui_.pump_for(100ms);
    }
    {
        const Watchdog::Stage stage(c.name + ": player seek", 20s);
        // First a waited seek to the middle, or to 0 when the length is unknown or zero, then an
        // unwaited seek to the start followed at once by a pause, which puts a pause right after a
        // seek that has not finished.
        player_->Seek(duration_ > 0 ? duration_ / 2 : 0, media::SeekFlags::sfAny,
                      media::SeekWait::wait_for_seek_end);
        ui_.pump();
        player_->Seek(0, media::SeekFlags::none, media::SeekWait::no_wait);
        player_->Pause();
        ui_.pump();
    }
    {
        const Watchdog::Stage stage(c.name + ": player picture", 20s);
        const media::RgbPicture picture = player_->CurrentFrame();
        // The picture is packed RGB, three bytes per pixel: an 80 by 60 picture must hold 14400
        // bytes, and a 0 by 0 picture none.
        EXPECT_EQ(picture.rgb.size(),
                  static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3)
            << c.name;
        // The size may differ from the one the open reported: a damaged header may claim a
        // size other than the pictures decoded have.
        EXPECT_EQ(picture.width > 0, picture.height > 0) << c.name;
        player_->Resume();
        ui_.pump();
    }
    {
        const Watchdog::Stage stage(c.name + ": player stop", 20s);
        // Waits for the stop, so the next case's open starts from a stopped player.
        player_->Stop(media::StopMode::wait_for_stop);
        ui_.pump();
    }
}

}  // namespace velmora::testing::fuzz
