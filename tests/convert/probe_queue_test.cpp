// The probe queue of the add commands: files probed off the calling thread and handed back
// through the notification queue in the adding order, last first.
#include "convert/probe_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "support/temp_dir.h"

namespace velmora::convert {
namespace {

using velmora::testing::TempDir;

struct Batch {
    std::vector<std::string> handed;  // "name" or "name:missing", in the order they came
    std::optional<bool> completed;
};

// Pumps the queue as the window does until the batch has ended.
bool pump_until_ended(media::NotificationQueue& queue, const Batch& batch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!batch.completed) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        queue.wait_for_notifications(20);
        queue.pump();
    }
    return true;
}

TEST(ProbeQueue, HandsFilesBackLastFirstAndEndsAtAMissingOneOrARefusal) {
    TempDir dir;
    for (const char* name : {"a", "b", "c", "d"}) {
        velmora::testing::write_file(dir.path() / name, "x");
    }
    std::filesystem::create_directory(dir.path() / "folder");
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::string refuse;  // on_file answers false for this one
        std::vector<std::string> handed;
        bool completed;
        bool take_missing = false;  // on_file goes on after a missing file
    };
    const Case cases[] = {
        {"all", {"a", "b", "c"}, "", {"c", "b", "a"}, true},
        {"missing ends", {"a", "gone", "c"}, "", {"c", "gone:missing"}, false},
        {"folder ends", {"a", "folder", "c"}, "", {"c", "folder:missing"}, false},
        {"missing handed on", {"a", "gone", "c"}, "", {"c", "gone:missing", "a"}, true, true},
        {"refusal ends", {"a", "b", "c", "d"}, "c", {"d", "c"}, false},
        {"nothing", {}, "", {}, true},
    };
    media::NotificationQueue queue;
    ProbeQueue probes(queue, [](const std::string& file, const std::atomic<bool>&) {
        media::ProbeResult result;
        result.ok = true;
        result.info_text = "probed " + file;
        return result;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProbeBatch batch;
        for (const std::string& name : c.files) {
            batch.files.push_back(dir.file(name));
        }
        Batch seen;
        ASSERT_TRUE(probes.start(
            batch,
            [&](ProbedFile& item) {
                const std::string name = std::filesystem::path(item.file).filename().string();
                seen.handed.push_back(item.missing ? name + ":missing" : name);
                if (!item.missing) {
                    EXPECT_EQ(item.probe.info_text, "probed " + item.file);
                }
                return (c.take_missing || !item.missing) && name != c.refuse;
            },
            [&](bool completed) { seen.completed = completed; }));
        EXPECT_TRUE(probes.busy());
        // One batch at a time.
        EXPECT_FALSE(probes.start(
            {}, [](ProbedFile&) { return true; }, [](bool) {}));
        ASSERT_TRUE(pump_until_ended(queue, seen));
        EXPECT_FALSE(probes.busy());
        EXPECT_EQ(seen.handed, c.handed);
        EXPECT_EQ(*seen.completed, c.completed);
    }
}

TEST(ProbeQueue, AFolderIsListedAndItsFilesComeBack) {
    TempDir dir;
    for (const char* name : {"ep10.mp4", "ep2.mp4", "ep1.mp4"}) {
        velmora::testing::write_file(dir.path() / name, "x");
    }
    std::filesystem::create_directory(dir.path() / "sub");
    media::NotificationQueue queue;
    ProbeQueue probes(
        queue, [](const std::string&, const std::atomic<bool>&) { return media::ProbeResult{}; });
    Batch seen;
    ProbeBatch batch;
    batch.folder = dir.path().string();
    probes.start(
        batch,
        [&](ProbedFile& item) {
            seen.handed.push_back(std::filesystem::path(item.file).filename().string());
            return true;
        },
        [&](bool completed) { seen.completed = completed; });
    ASSERT_TRUE(pump_until_ended(queue, seen));
    // Handed over (and so added as rows) in natural order of the names.
    EXPECT_EQ(seen.handed, (std::vector<std::string>{"ep1.mp4", "ep2.mp4", "ep10.mp4"}));
    EXPECT_TRUE(*seen.completed);
}

}  // namespace
}  // namespace velmora::convert
