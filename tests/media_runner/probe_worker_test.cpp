// Probing added files in the probe worker process: whatever a file does to the demuxers, its
// probe ends with a text within the budget and the next file is probed by a fresh worker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "media/encoder.h"
#include "media/encoder_backend.h"
#include "media/probe_client.h"
#include "media/probe_worker.h"
#include "media/worker_protocol.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

using velmora::testing::TempDir;

WorkerCommand fake_probe_worker() {
    return WorkerCommand{VELMORA_FAKE_PROBE_WORKER, {kProbeWorkerSwitch}};
}

// Long enough for a worker to start on a busy machine, short for a test to wait out.
constexpr int kBudgetMs = 3000;

class ProbeWorker : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const auto& d = dir_->path();
        ASSERT_TRUE(velmora::testing::make_av_clip(d / "clip.mp4", 1.0, 160, 120));
        velmora::testing::write_file(d / "crash.mp4", "bytes that crash a demuxer");
        velmora::testing::write_file(d / "hang.mp4", "bytes that hang a demuxer");
        std::string notes;
        for (int line = 1; line <= 40; ++line) {
            notes += "Release notes, line " + std::to_string(line) + ": fixed things.\r\n";
        }
        velmora::testing::write_file(d / "notes.txt", notes);
        ASSERT_EQ(mkfifo((d / "pipe.mp4").c_str(), 0600), 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string file(const char* name) { return dir_->file(name); }
    static TempDir* dir_;
};
TempDir* ProbeWorker::dir_ = nullptr;

TEST_F(ProbeWorker, EachFileEndsWithItsOwnTextAndTheNextGoesOn) {
    struct Case {
        const char* name;
        bool ok;
        const char* text;  // part of the error text, or of the information text
    };
    // In this order: every misbehaving file is followed by a clip that must still be read.
    const Case cases[] = {
        {"clip.mp4", true, "Video: h264"},
        {"crash.mp4", false, "crashed its helper process (signal 6"},
        {"clip.mp4", true, "Audio: aac"},
        {"hang.mp4", false, "took longer than 3 s; its helper process was ended"},
        {"clip.mp4", true, "160x120"},
        {"pipe.mp4", false, "This is a named pipe, not a media file"},
        {"notes.txt", false, "only text-mode art (ansi)"},
        {"missing.mp4", false, "does not exist"},
        {"clip.mp4", true, "Duration: 00:00:01"},
    };
    ProbeClient client(fake_probe_worker(), kBudgetMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeResult result = client.probe(file(c.name), {});
        EXPECT_EQ(result.ok, c.ok) << result.error_text;
        const std::string& text = c.ok ? result.info_text : result.error_text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find(file(c.name)), std::string::npos) << text;
        if (c.ok) {
            EXPECT_GT(result.duration_us, 900000);
            EXPECT_GT(result.size_bytes, 1000);
        }
    }
}

TEST_F(ProbeWorker, AStopEndsAProbeInProgress) {
    ProbeClient client(fake_probe_worker(), 600000);
    std::atomic<bool> stop{false};
    ProbeResult result;
    std::thread prober([&] { result = client.probe(file("hang.mp4"), {}, &stop); });
    stop = true;
    prober.join();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error_text.find("cancelled"), std::string::npos) << result.error_text;
    EXPECT_TRUE(client.probe(file("clip.mp4"), {}).ok);
}

TEST_F(ProbeWorker, AWorkerThatCannotStartIsAText) {
    ProbeClient client(WorkerCommand{dir_->file("no-such-program"), {kProbeWorkerSwitch}},
                       kBudgetMs);
    const ProbeResult result = client.probe(file("clip.mp4"), {});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error_text.find("Cannot start the helper process"), std::string::npos)
        << result.error_text;
}

// The encoder object probes in its probe worker in process mode and with its backend in thread
// mode; the budget comes with the worker limits.
TEST_F(ProbeWorker, TheEncoderProbesInItsWorkerWithTheBudgetOfItsLimits) {
    NotificationQueue queue;
    Encoder encoder(queue, core_engine_backend(),
                    WorkerCommand{VELMORA_FAKE_PROBE_WORKER, {"--engine-worker"}});
    WorkerLimits limits;
    limits.probe_budget_ms = 2000;
    encoder.set_worker_limits(limits);
    EXPECT_NE(encoder.probe(file("hang.mp4")).error_text.find("took longer than 2 s"),
              std::string::npos);
    EXPECT_TRUE(encoder.probe(file("clip.mp4")).ok);

    encoder.set_worker_mode(WorkerMode::thread);
    const ProbeResult here = encoder.probe(file("notes.txt"));
    EXPECT_FALSE(here.ok);
    EXPECT_NE(here.error_text.find("text-mode art"), std::string::npos) << here.error_text;
}

TEST(ProbeRecords, RoundTripAndDamagedOnesAreRefused) {
    ProbeRequest request{"/in/影片 1.mp4", "mov"};
    ProbeRequest request_back;
    ASSERT_TRUE(decode_probe_request(encode_probe_request(request), request_back));
    EXPECT_EQ(request_back.path, request.path);
    EXPECT_EQ(request_back.format_name, "mov");

    ProbeResult reply{true, 1500000, 4096, "Input: a\nStream #0: Video", ""};
    ProbeResult reply_back;
    ASSERT_TRUE(decode_probe_reply(encode_probe_reply(reply), reply_back));
    EXPECT_EQ(encode_probe_reply(reply_back), encode_probe_reply(reply));

    const std::string payload = encode_probe_reply(reply);
    EXPECT_FALSE(decode_probe_reply(payload.substr(0, payload.size() - 1), reply_back));
    EXPECT_FALSE(decode_probe_request(payload, request_back));
}

}  // namespace
}  // namespace velmora::media
