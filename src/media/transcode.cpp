#include "media/transcode.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "media/log_format.h"
#include "media/output_file.h"
#include "media/output_plan.h"
#include "media/rate_control.h"
#include "media/size_search.h"
#include "media/transcode_session.h"

namespace velmora::media {

void TranscodeControl::request_stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true, std::memory_order_relaxed);
    }
    resumed_.notify_all();
}

void TranscodeControl::set_paused(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        paused_ = paused;
    }
    resumed_.notify_all();
}

bool TranscodeControl::paused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

void TranscodeControl::wait_while_paused() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    resumed_.wait(lock, [this] { return !paused_ || stop_.load(std::memory_order_relaxed); });
    --waiting_;
}

bool TranscodeControl::holding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_ > 0 && paused_ && !stop_.load(std::memory_order_relaxed);
}

std::string validate_output(const TOutputOptions& output, const EngineEnvironment& env) {
    OutputPlan plan;
    std::string error_text;
    if (!plan_output(output, env, nullptr, plan, error_text)) {
        return error_text;
    }
    return {};
}

namespace {

// A folder of its own for one conversion's encoder statistics, removed with the object.
class StatsFolder {
  public:
    StatsFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "velmora-passes-XXXXXX").string();
        if (!ec && mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    StatsFolder(const StatsFolder&) = delete;
    StatsFolder& operator=(const StatsFolder&) = delete;
    ~StatsFolder() {
        std::error_code ec;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ec);
        }
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The runs of a conversion to a target size, shown as one progress from 0 to 100 %. Each run
// fills a share of what the runs before it left: an equal share while more runs are expected,
// and the run expected to be the last nine tenths of it, so that a run nobody expected still
// moves the progress. 100 % is reported when the file has its name.
class RunsProgress {
  public:
    RunsProgress(const TranscodeHooks& hooks, int expected_runs)
        : hooks_(hooks), runs_left_(expected_runs) {}

    // Expects this many runs from now on.
    void expect_runs(int runs) { runs_left_ = runs; }

    // The hooks of the next run: its progress within its share, its log as `log` says. A
    // measuring run reports no size and no bitrate: it writes no file.
    enum class RunLog { all, errors_only };
    TranscodeHooks next_run(VideoPass pass, RunLog log) {
        from_ = shown_;
        const double share = runs_left_ > 1 ? 1.0 / runs_left_ : 0.9;
        to_ = from_ + (1.0 - from_) * share;
        runs_left_ = std::max(1, runs_left_ - 1);
        TranscodeHooks run_hooks = hooks_;
        if (log == RunLog::errors_only) {
            run_hooks.on_log = [this](int level, const std::string& line) {
                if (hooks_.on_log && level <= static_cast<int>(LogLevel::error)) {
                    hooks_.on_log(level, line);
                }
            };
        }
        if (hooks_.on_progress) {
            run_hooks.on_progress = [this, pass](const TProgressInfo& progress) {
                TProgressInfo shown = progress;
                if (pass == VideoPass::measuring) {
                    shown.CurrentSize = 0;
                    shown.BitRate = 0.0f;
                }
                show(shown);
            };
        }
        return run_hooks;
    }

    // The last report once more, at 100 % and with the size of the file that was kept.
    void finish(int64_t file_bytes) {
        if (!hooks_.on_progress) {
            return;
        }
        TProgressInfo info = last_;
        info.CurrentSize = file_bytes;
        info.CurrentDuration = std::max<int64_t>(0, info.TotalDuration);
        hooks_.on_progress(info);
    }

  private:
    void show(TProgressInfo info) {
        const int64_t total = info.TotalDuration;
        if (total > 0) {
            const double done =
                std::clamp(static_cast<double>(info.CurrentDuration) / total, 0.0, 1.0);
            shown_ = std::max(shown_, from_ + (to_ - from_) * done);
            info.CurrentDuration = std::min<int64_t>(total - 1, std::llround(shown_ * total));
        }
        // Without a known length only what was converted so far can be shown, never less
        // than before.
        info.CurrentDuration = std::max(info.CurrentDuration, last_.CurrentDuration);
        last_ = info;
        hooks_.on_progress(info);
    }

    const TranscodeHooks& hooks_;
    int runs_left_;
    double from_ = 0.0;
    double to_ = 0.0;
    double shown_ = 0.0;  // the share of the whole reported so far
    TProgressInfo last_;
};

std::string percent_text(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100.0);
    return text;
}

// A final run's file that did not take its name yet, and its figures.
struct SizedFile {
    std::unique_ptr<PendingOutput> file;
    SizedRun run;
};

// Names the file of the run whose size was found right.
TranscodeResult name_sized_file(SizedFile& sized, RunsProgress& progress) {
    TranscodeResult result;
    std::string error;
    std::error_code ec;
    if (!sized.file->commit(error)) {
        result.failed = true;
        result.error_text = error;
        result.kind = FailureKind::output_unwritable;
        return result;
    }
    if (std::filesystem::file_size(sized.file->final_path(), ec) == 0 || ec) {
        result.failed = true;
        result.error_text = "The converted file is not at " + sized.file->final_path() +
                            (ec ? ": " + ec.message() : " (it is empty)");
        result.kind = FailureKind::output_unwritable;
        return result;
    }
    progress.finish(sized.run.file_bytes);
    result.finished = true;
    result.output_path = sized.file->final_path();
    return result;
}

// Final runs an encoder with statistics makes at most (after its measuring run), and one
// without.
constexpr int kMostFinalRunsWithStatistics = 4;
constexpr int kMostFinalRunsWithout = 5;
// The share of the searched bitrate the last run gets when every run so far was too large.
constexpr double kLastRunAim = 0.9;

// A conversion to a target size. Encoders with statistics measure first and usually land
// in the first final run; SVT-AV1 usually needs two or three final runs.
TranscodeResult transcode_to_size(const TInputOptions& input, const TOutputOptions& output,
                                  const EngineEnvironment& env, TranscodeControl& control,
                                  const TranscodeHooks& hooks, int task_index) {
    StatsFolder folder;
    if (folder.path().empty()) {
        TranscodeResult result;
        result.failed = true;
        result.error_text = "Cannot make a folder for the encoder's statistics in " +
                            std::filesystem::temp_directory_path().string();
        result.kind = FailureKind::output_unwritable;
        return result;
    }
    const std::string stats_path = (folder.path() / "video-stats.log").string();

    // Encoders with statistics: a measuring run and a final one; the others three final runs.
    constexpr int kRunsWithStatistics = 2;
    constexpr int kRunsWithout = 3;
    RunsProgress progress(hooks, kRunsWithStatistics);
    TOutputOptions measuring_output = output;
    measuring_output.FileName =
        (folder.path() /
         ("measuring" + std::filesystem::path(output.FileName).extension().string()))
            .string();
    measuring_output.ExistingFile = ExistingOutputFile::take_numbered_name;
    measuring_output.ReplaceableDevice = 0;
    measuring_output.ReplaceableInode = 0;
    bool measured = false;
    {
        // Closed before the final run: the encoder completes its statistics file on closing.
        const TranscodeHooks measuring_hooks =
            progress.next_run(VideoPass::measuring, RunsProgress::RunLog::errors_only);
        TranscodeSession measuring(input, measuring_output, env, control, measuring_hooks,
                                   task_index, PassSetup{VideoPass::measuring, stats_path});
        const TranscodeResult result = measuring.run();
        if (!result.finished) {
            return result;
        }
        if (!measuring.converts_to_size()) {
            TranscodeSession only(input, output, env, control, hooks, task_index);
            return only.run();
        }
        measured = !measuring.nothing_to_measure();
        if (!measured) {
            // The run only planned: the final runs fill the whole progress.
            progress.expect_runs(kRunsWithout);
        }
    }

    PassSetup final_pass{VideoPass::final, measured ? stats_path : std::string()};
    const int most_runs = measured ? kMostFinalRunsWithStatistics : kMostFinalRunsWithout;
    SizeSearch search(video_rate_of(output.VideoBitrate).target_size_bytes);
    SizedFile below;  // the largest file below the window so far
    SizedFile above;  // the smallest file above it, kept only while none is below
    std::string encoder;
    for (int run = 0; run < most_runs; ++run) {
        const TranscodeHooks run_hooks =
            progress.next_run(VideoPass::final, run == 0 ? RunsProgress::RunLog::all
                                                         : RunsProgress::RunLog::errors_only);
        TranscodeSession session(input, output, env, control, run_hooks, task_index, final_pass);
        const TranscodeResult result = session.run();
        if (!result.finished || !session.size_checked()) {
            return result;
        }
        encoder = session.video_encoder_name();
        const SizedRun figures{session.video_bitrate(), session.video_bytes(),
                               session.file_bytes()};
        SizedFile sized{session.take_output(), figures};
        search.record(figures);
        const SizeVerdict verdict = search.verdict(figures.file_bytes);
        if (verdict == SizeVerdict::within) {
            return name_sized_file(sized, progress);
        }
        if (verdict == SizeVerdict::below &&
            (!below.file || figures.file_bytes > below.run.file_bytes)) {
            below = std::move(sized);
            above = SizedFile{};
        } else if (verdict == SizeVerdict::above && !below.file &&
                   (!above.file || figures.file_bytes < above.run.file_bytes)) {
            above = std::move(sized);
        }
        if (search.encoder_saturated()) {
            if (hooks.on_log) {
                hooks.on_log(static_cast<int>(LogLevel::warning),
                             "\"" + encoder +
                                 "\" spends no more bits on this source however many it gets; "
                                 "keeping the largest file it made, at " +
                                 percent_text(static_cast<double>(below.run.file_bytes) /
                                              search.target_bytes()) +
                                 " of the target size");
            }
            return name_sized_file(below, progress);
        }
        if (run + 1 == most_runs) {
            break;
        }
        final_pass.video_bitrate = search.next_bitrate();
        if (run + 2 == most_runs && !below.file) {
            // The last run aims well under the size, so that some file fits in it.
            final_pass.video_bitrate = std::llround(final_pass.video_bitrate * kLastRunAim);
        }
        if (hooks.on_log) {
            hooks.on_log(
                static_cast<int>(LogLevel::info),
                "The file came out at " +
                    percent_text(static_cast<double>(figures.file_bytes) / search.target_bytes()) +
                    " of the target size (" + std::to_string(figures.video_bitrate / 1000) +
                    " kbit/s of video); converting again at " +
                    std::to_string(final_pass.video_bitrate / 1000) + " kbit/s");
        }
    }
    // No run landed within the size: the nearest file below it; when the encoder made none that
    // small, the smallest it made.
    SizedFile& kept = below.file ? below : above;
    if (hooks.on_log) {
        const std::string kept_text =
            percent_text(static_cast<double>(kept.run.file_bytes) / search.target_bytes());
        hooks.on_log(static_cast<int>(LogLevel::warning),
                     below.file ? "No run landed between 93 % and 100 % of the target size; "
                                  "keeping the nearest file below it, at " +
                                      kept_text
                                : "\"" + encoder +
                                      "\" made no file of this source as small as the target "
                                      "size; keeping the smallest, at " +
                                      kept_text);
    }
    return name_sized_file(kept, progress);
}

}  // namespace

TranscodeResult transcode(const TInputOptions& input, const TOutputOptions& output,
                          const EngineEnvironment& env, TranscodeControl& control,
                          const TranscodeHooks& hooks, int task_index) {
    try {
        if (video_rate_of(output.VideoBitrate).mode == RateMode::target_size &&
            !output.DisableVideo) {
            return transcode_to_size(input, output, env, control, hooks, task_index);
        }
        TranscodeSession session(input, output, env, control, hooks, task_index);
        return session.run();
    } catch (const std::exception& e) {
        TranscodeResult result;
        result.failed = true;
        result.error_text = std::string("The conversion failed: ") + e.what();
        return result;
    }
}

}  // namespace velmora::media
