/*
 * Simulates a transcode whose behaviour is read from the input name, so the encoder's run control
 * can be tested without media. fake_input and held_input build that name and parse splits it back
 * into fields. fake_transcode then loops in sleeps of step_ms, honouring pause and stop through
 * TranscodeControl and reporting progress and optional preview pictures through the hooks, before
 * it writes a small output file. fake_backend puts fake_transcode together with library, input and
 * output checks into one EngineBackend.
 */
#include "fake_transcode.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace velmora::testing {
namespace {

// Skips the five-character "fake:" prefix and splits the rest on ';' into key=value pairs. Items
// with no '=' are skipped, and a repeated key keeps its last value. Example:
// "fake:ms=300;step=10;mode=ok" gives ms=300, step=10 and mode=ok.
std::map<std::string, std::string> parse(const std::string& name) {
    std::map<std::string, std::string> fields;
    std::stringstream in(name.substr(5));
    std::string item;
    while (std::getline(in, item, ';')) {
        const auto eq = item.find('=');
        if (eq != std::string::npos) {
            fields[item.substr(0, eq)] = item.substr(eq + 1);
        }
    }
    return fields;
}

}  // namespace

// With the defaults, fake_input(1500) gives "fake:ms=1500;step=100;mode=ok".
std::string fake_input(int ms, const std::string& mode, int step_ms) {
    return "fake:ms=" + std::to_string(ms) + ";step=" + std::to_string(step_ms) + ";mode=" + mode;
}

// ms=20 with step=20 means one step of conversion, after which the task holds at 20 ms until the
// gate file exists.
std::string held_input(const std::string& gate_file, const std::string& mode) {
    return fake_input(20, mode, 20) + ";gate=" + gate_file;
}

media::TranscodeResult fake_transcode(const media::TInputOptions& input,
                                      const media::TOutputOptions& output,
                                      const media::EngineEnvironment&,
                                      media::TranscodeControl& control,
                                      const media::TranscodeHooks& hooks, int task_index) {
    auto fields = parse(input.FileName);
    // operator[] yields "" for a missing key, so a missing ms reads as 0. step is raised to at
    // least 1 ms so that each pass of the loop still sleeps.
    const int total_ms = std::atoi(fields["ms"].c_str());
    const int step_ms = std::max(1, std::atoi(fields["step"].c_str()));
    const std::string mode = fields["mode"];
    const std::string gate = fields["gate"];
    // Fail mode returns before any progress, preview picture or output file.
    if (mode == "fail") {
        return media::TranscodeResult{false, false, true, "fake failure of " + input.FileName};
    }
    if (mode == "log") {
        av_log(nullptr, AV_LOG_WARNING, "fake warning %d\n", 7);
    }
    // One grey 64×48 picture at 3 bytes per pixel (9216 bytes) is reused for every preview frame,
    // with a row stride of 64 × 3.
    std::vector<uint8_t> picture(64 * 3 * 48, 128);
    int done_ms = 0;
    int frames = 0;
    for (;;) {
        // The ".paused" file, holding the media ms reached, is written before wait_while_paused
        // blocks. A test that sees the file therefore knows the task has reached its pause point.
        if (!gate.empty() && control.paused()) {
            std::ofstream(output.FileName + ".paused") << done_ms;
        }
        control.wait_while_paused();
        // Stop is checked only after any pause has ended. Deaf mode keeps converting, so it ends
        // only when it is killed.
        if (control.stop_requested() && mode != "deaf") {
            return media::TranscodeResult{false, true, false, {}};
        }
        // held means all ms are converted but the gate file is still missing, so the loop keeps
        // sleeping and reporting the same done_ms and frame count. With held_input, done_ms
        // reaches 20 after one step and then stays there.
        const bool held = done_ms >= total_ms && !gate.empty() && !std::filesystem::exists(gate);
        if (done_ms >= total_ms && !held) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
        if (!held) {
            done_ms += step_ms;
            frames += 1;
        }
        // preview_wanted is asked on every step, so switching preview on or off takes effect at
        // the next step.
        if (hooks.preview_wanted && hooks.preview_wanted() && hooks.on_preview_frame) {
            hooks.on_preview_frame(media::PreviewFrame{64, 48, 64 * 3, picture.data()});
        }
        media::TProgressInfo info;
        info.TaskIndex = task_index;
        info.FrameNumber = frames;
        info.FPS = sched_getscheduler(0);
        info.Quality = static_cast<float>(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
        // Durations are in microseconds: 300 ms gives 300000. CurrentSize simply mirrors the ms
        // done.
        info.CurrentDuration = int64_t{done_ms} * 1000;
        info.TotalDuration = int64_t{total_ms} * 1000;
        info.CurrentSize = done_ms;
        info.BitRate = static_cast<float>(getpid());
        if (hooks.on_progress) {
            hooks.on_progress(info);
        }
        if (mode == "crash") {
            // Dies with a half-written output under the core's temporary name.
            const std::filesystem::path final_file(output.FileName);
            // For output /d/out0.avi in process 1234, the file is /d/.out0.part-1234-0-1.avi.
            std::ofstream(final_file.parent_path() /
                          ("." + final_file.stem().string() + ".part-" + std::to_string(getpid()) +
                           "-0-1" + final_file.extension().string()))
                << "half";
            std::abort();
        }
        // Hang mode sleeps forever after its first progress and never checks stop or pause again.
        if (mode == "hang") {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
    }
    // Only a completed conversion writes the output file, and only when a path was given.
    if (!output.FileName.empty()) {
        std::ofstream(output.FileName) << "converted " << input.FileName;
    }
    return media::TranscodeResult{true, false, false, {}};
}

// check_libraries rejects only an empty folder. check_input accepts names that begin with "fake:"
// (rfind at position 0 is a prefix test). validate_output refuses names ending in ".bad" and
// otherwise returns an empty text, which counts as accepted.
media::EngineBackend fake_backend() {
    media::EngineBackend backend;
    backend.check_libraries = [](const std::string& dir, std::string& error) {
        if (dir.empty()) {
            error = "no LibAV folder";
            return false;
        }
        return true;
    };
    backend.check_input = [](const media::TInputOptions& input) {
        if (input.FileName.rfind("fake:", 0) == 0) {
            return media::InputCheck{true, "fake input " + input.FileName, {}};
        }
        return media::InputCheck{false, {}, "Cannot open " + input.FileName + ": not media"};
    };
    backend.validate_output = [](const media::TOutputOptions& output,
                                 const media::EngineEnvironment&) -> std::string {
        if (output.FileName.size() >= 4 &&
            output.FileName.compare(output.FileName.size() - 4, 4, ".bad") == 0) {
            return "No container writes " + output.FileName;
        }
        return {};
    };
    backend.transcode = fake_transcode;
    return backend;
}

}  // namespace velmora::testing
