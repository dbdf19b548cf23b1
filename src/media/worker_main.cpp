// The worker mode on the transcoding core; kept apart so that programs running the encoder on
// stand-ins do not pull the core in.
#include "media/worker.h"

#include "media/probe_worker.h"
#include "media/worker_fork_server.h"

namespace velmora::media {

int worker_main(int /*argc*/, char** /*argv*/) {
    return worker_main_with(
        [](const TInputOptions& input, const TOutputOptions& output, const EngineEnvironment& env,
           TranscodeControl& control, const TranscodeHooks& hooks,
           int task_index) { return transcode(input, output, env, control, hooks, task_index); });
}

WorkerCommand forked_worker_command(WorkerStarts starts) {
    WorkerCommand command = default_worker_command();
    std::string error;
    command.fork_server =
        WorkerForkServer::start({{kWorkerSwitch, [] { return worker_main(0, nullptr); }},
                                 {kProbeWorkerSwitch, [] { return probe_worker_main(); }}},
                                error, starts);
    return command;
}

}  // namespace velmora::media
