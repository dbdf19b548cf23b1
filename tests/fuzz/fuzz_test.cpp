// Damaged files against the engine: every mutant of every container is probed, converted in
// this process and played (open, play, seek, picture, stop); some are converted through worker
// processes of the program itself. Nothing may crash (under the sanitizers any report ends
// the program), nothing may hang (every wait has a bound, and the watchdog names the mutant
// that outlasts it), and every failure comes with a text.
//
// VELMORA_FUZZ_SEED (default 1) and VELMORA_FUZZ_CASES (mutants per container, default 16)
// widen a local run; VELMORA_FUZZ_WORKER_CASES (default 13) counts the worker conversions;
// VELMORA_FUZZ_ONLY=kind:index runs one mutant; VELMORA_FUZZ_KEEP=folder keeps the mutants.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_case.h"
#include "media/encoder.h"
#include "media/worker.h"
#include "mutation.h"
#include "support/temp_dir.h"

namespace velmora::testing::fuzz {
namespace {

using namespace std::chrono_literals;

int env_int(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

uint64_t seed() {
    const char* text = std::getenv("VELMORA_FUZZ_SEED");
    return text && *text ? std::strtoull(text, nullptr, 10) : 1;
}

// VELMORA_FUZZ_ONLY=kind:index: whether this mutant is the one asked for (or all are).
bool wanted(const std::string& kind, int index) {
    const char* only = std::getenv("VELMORA_FUZZ_ONLY");
    return !only || !*only || std::string(only) == kind + ":" + std::to_string(index);
}

// The clip of each container, made once per program.
class Clips {
  public:
    static const Bytes& of(const std::string& kind) {
        static Clips clips;
        std::lock_guard lock(clips.mutex_);
        Bytes& bytes = clips.bytes_[kind];
        if (bytes.empty()) {
            const auto file = make_clip(clip_kind(kind), clips.dir_.path());
            if (!file.empty()) {
                bytes = read_bytes(file);
            }
        }
        return bytes;
    }

  private:
    TempDir dir_;
    std::mutex mutex_;
    std::map<std::string, Bytes> bytes_;
};

std::vector<std::string> kind_names() {
    std::vector<std::string> names;
    for (const ClipKind& kind : clip_kinds()) {
        names.push_back(kind.name);
    }
    return names;
}

// Where a mutant is written: the test's folder, or the one VELMORA_FUZZ_KEEP names.
std::filesystem::path mutant_folder(const TempDir& dir) {
    const char* keep = std::getenv("VELMORA_FUZZ_KEEP");
    if (keep && *keep) {
        std::filesystem::create_directories(keep);
        return keep;
    }
    return dir.path();
}

class EveryMutant : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryMutant, IsProbedConvertedAndPlayedWithoutACrashOrAHang) {
    const std::string kind = GetParam();
    const Bytes& clip = Clips::of(kind);
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the " << kind << " clip";
    const int cases = env_int("VELMORA_FUZZ_CASES", 16);
    TempDir dir;
    const auto folder = mutant_folder(dir);
    CaseRunner runner;
    // The undamaged clip first: the checks themselves must pass on a good file.
    {
        const Case clean{kind + " clip", (folder / ("clip" + clip_kind(kind).extension)).string()};
        ASSERT_TRUE(write_bytes(clean.path, clip));
        runner.run(clean, 0);
    }
    for (int index = 0; index < cases; ++index) {
        if (!wanted(kind, index)) {
            continue;
        }
        const Mutant mutant = mutate(kind, clip, seed(), index);
        const Case mutant_case{
            kind + ":" + std::to_string(index) + " (seed " + std::to_string(seed()) + ", " +
                mutant.description + ")",
            (folder / (kind + "-" + std::to_string(index) + clip_kind(kind).extension)).string()};
        ASSERT_TRUE(write_bytes(mutant_case.path, mutant.bytes));
        runner.run(mutant_case, index);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, EveryMutant, ::testing::ValuesIn(kind_names()),
                         [](const auto& param_info) { return param_info.param; });

// Mutants converted by worker processes of the program: the caller survives each of them and
// converts a good file afterwards.
TEST(WorkerMutants, EndWithATextAndTheCallerGoesOn) {
    const int cases = env_int("VELMORA_FUZZ_WORKER_CASES", 13);
    const std::vector<std::string> kinds = kind_names();
    TempDir dir;
    const auto folder = mutant_folder(dir);
    media::NotificationQueue queue;
    media::Encoder encoder(queue, media::core_engine_backend(),
                           media::WorkerCommand{VELMORA_WORKER, {media::kWorkerSwitch}});
    media::WorkerLimits limits;
    limits.hang_timeout_ms = 20000;
    encoder.set_worker_limits(limits);
    std::vector<media::TTerminateInfo> ends;
    encoder.on_terminate([&](const media::TTerminateInfo& info) { ends.push_back(info); });
    std::string error;
    ASSERT_TRUE(encoder.load_libraries(VELMORA_TEST_LIBAV_DIR, error)) << error;

    std::vector<std::string> names;  // by task
    for (int i = 0; i < cases; ++i) {
        const std::string& kind = kinds[static_cast<size_t>(i) % kinds.size()];
        // Past the in-process cases, so the workers see other mutants.
        const int index = 1000 + i;
        const Bytes& clip = Clips::of(kind);
        ASSERT_FALSE(clip.empty()) << kind;
        const Mutant mutant = mutate(kind, clip, seed(), index);
        const std::string name = kind + ":" + std::to_string(index) + " (seed " +
                                 std::to_string(seed()) + ", " + mutant.description + ")";
        const auto path = folder / ("worker-" + std::to_string(i) + clip_kind(kind).extension);
        ASSERT_TRUE(write_bytes(path, mutant.bytes));
        Watchdog::Stage stage(name + ": adding the task", 30s);
        media::TInputOptions in;
        error.clear();
        const int task = encoder.add_task(path.string(), in, error);
        if (task < 0) {
            EXPECT_FALSE(error.empty()) << name;
            continue;
        }
        media::TOutputOptions out;
        out.FileExt = ".avi";
        out.VideoCodec = "mpeg4";
        out.AudioCodec = "libmp3lame";
        if (!encoder.set_output_file(
                task, (folder / ("out-" + std::to_string(i) + ".avi")).string(), out, error)) {
            EXPECT_FALSE(error.empty()) << name;
            encoder.remove_task(task);
            continue;
        }
        names.push_back(name);
    }
    // A good file last: converted after every mutant, by the same encoder.
    const auto good = folder / "good.mp4";
    ASSERT_TRUE(write_bytes(good, Clips::of("mp4")));
    {
        media::TInputOptions in;
        const int task = encoder.add_task(good.string(), in, error);
        ASSERT_GE(task, 0) << error;
        media::TOutputOptions out;
        out.FileExt = ".avi";
        out.VideoCodec = "mpeg4";
        out.AudioCodec = "libmp3lame";
        ASSERT_TRUE(encoder.set_output_file(task, (folder / "good.avi").string(), out, error))
            << error;
        names.push_back("the undamaged mp4 clip");
    }

    encoder.start(2);
    const auto bound = std::chrono::seconds(60 + 20 * static_cast<int>(names.size()));
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (ends.empty() || ends.back().TaskIndex != -1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "the worker run did not end within " << bound.count()
            << " s; tasks ended: " << ends.size();
        queue.wait_for_notifications(20);
        queue.pump();
    }
    ASSERT_EQ(ends.size(), names.size() + 1);
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        const media::TTerminateInfo& end = ends[i];
        ASSERT_GE(end.TaskIndex, 0);
        ASSERT_LT(static_cast<size_t>(end.TaskIndex), names.size());
        const std::string& name = names[static_cast<size_t>(end.TaskIndex)];
        EXPECT_TRUE(end.Finished || end.Exception) << name;
        if (end.Exception) {
            EXPECT_FALSE(end.ExceptionMsg.empty()) << name;
            // A worker that crashed, hung or ended without a result is a fault of ours, even
            // though the caller survives it.
            for (const char* broken : {"crashed its worker", "ended without a result",
                                       "stopped responding", "damaged reports"}) {
                EXPECT_EQ(end.ExceptionMsg.find(broken), std::string::npos)
                    << name << ": " << end.ExceptionMsg;
            }
        }
    }
    const auto last_good = std::find_if(ends.begin(), ends.end(), [&](const auto& end) {
        return end.TaskIndex == static_cast<int>(names.size()) - 1;
    });
    ASSERT_NE(last_good, ends.end());
    EXPECT_TRUE(last_good->Finished) << last_good->ExceptionMsg;
}

}  // namespace
}  // namespace velmora::testing::fuzz
