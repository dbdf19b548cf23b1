// The worker executable on the real core, as `velmora --engine-worker` and
// `velmora --probe-worker` run it. With the tests' own switch --report-every-packet after the
// worker switch the core reports its progress every millisecond, so after about every packet:
// as each report waits until the encoder object has handled it, a test that stops pumping
// holds the worker in the middle of its input.
#include <cstring>

#include "media/probe_worker.h"
#include "media/transcode.h"
#include "media/worker.h"

namespace {

constexpr const char* kReportEveryPacket = "--report-every-packet";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], velmora::media::kProbeWorkerSwitch) == 0) {
        return velmora::media::probe_worker_main();
    }
    if (argc >= 3 && std::strcmp(argv[2], kReportEveryPacket) == 0) {
        return velmora::media::worker_main_with([](const velmora::media::TInputOptions& input,
                                                   const velmora::media::TOutputOptions& output,
                                                   const velmora::media::EngineEnvironment& env,
                                                   velmora::media::TranscodeControl& control,
                                                   const velmora::media::TranscodeHooks& hooks,
                                                   int task_index) {
            velmora::media::TranscodeHooks every_packet = hooks;
            every_packet.progress_interval_ms = 1;
            return velmora::media::transcode(input, output, env, control, every_packet, task_index);
        });
    }
    return velmora::media::worker_main(argc, argv);
}
