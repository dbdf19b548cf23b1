#include "media/transcode.h"

#include <stdlib.h>

#include <filesystem>

#include "media/log_format.h"
#include "media/output_plan.h"
#include "media/rate_control.h"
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

// Both runs of a conversion to a target size, shown as one: the measuring run fills the first
// half of the progress, the final run the second.
TranscodeResult transcode_measuring_first(const TInputOptions& input, const TOutputOptions& output,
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

    TranscodeHooks measuring_hooks = hooks;
    measuring_hooks.on_log = [&hooks](int level, const std::string& line) {
        if (hooks.on_log && level <= static_cast<int>(LogLevel::error)) {
            hooks.on_log(level, line);
        }
    };
    if (hooks.on_progress) {
        measuring_hooks.on_progress = [&hooks](const TProgressInfo& progress) {
            TProgressInfo half = progress;
            half.CurrentDuration = progress.CurrentDuration / 2;
            half.CurrentSize = 0;
            half.BitRate = 0.0f;
            hooks.on_progress(half);
        };
    }
    TOutputOptions measuring_output = output;
    measuring_output.FileName =
        (folder.path() /
         ("measuring" + std::filesystem::path(output.FileName).extension().string()))
            .string();
    measuring_output.ExistingFile = ExistingOutputFile::take_numbered_name;
    measuring_output.ReplaceableDevice = 0;
    measuring_output.ReplaceableInode = 0;
    PassSetup final_pass{VideoPass::final, stats_path};
    {
        // Closed before the final run: the encoder completes its statistics file on closing.
        TranscodeSession measuring(input, measuring_output, env, control, measuring_hooks,
                                   task_index, PassSetup{VideoPass::measuring, stats_path});
        const TranscodeResult measured = measuring.run();
        if (measuring.nothing_to_measure()) {
            TranscodeSession only(input, output, env, control, hooks, task_index);
            return only.run();
        }
        if (!measured.finished) {
            return measured;
        }
        const double planned = static_cast<double>(measuring.planned_video_bytes());
        const double spent = static_cast<double>(measuring.measured_video_bytes());
        if (!keeps_statistics(measuring.video_encoder_name()) && planned > 0 && spent > 0) {
            // These encoders answer a correction only part of the way: aim a little under.
            final_pass.bitrate_scale = std::clamp(0.97 * planned / spent, 0.5, 2.0);
        }
    }

    TranscodeHooks final_hooks = hooks;
    if (hooks.on_progress) {
        final_hooks.on_progress = [&hooks](const TProgressInfo& progress) {
            TProgressInfo second = progress;
            second.CurrentDuration = (progress.TotalDuration + progress.CurrentDuration) / 2;
            hooks.on_progress(second);
        };
    }
    TranscodeSession final_run(input, output, env, control, final_hooks, task_index, final_pass);
    return final_run.run();
}

}  // namespace

TranscodeResult transcode(const TInputOptions& input, const TOutputOptions& output,
                          const EngineEnvironment& env, TranscodeControl& control,
                          const TranscodeHooks& hooks, int task_index) {
    try {
        if (video_rate_of(output.VideoBitrate).mode == RateMode::target_size &&
            !output.DisableVideo) {
            return transcode_measuring_first(input, output, env, control, hooks, task_index);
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
