/*
 * Finds this executable's path for starting workers and turns a finished TranscodeResult into the
 * encoder object's TTerminateInfo.
 */
#include "media/task_runner.h"

#include <unistd.h>

#include <climits>

#include "media/worker.h"

namespace velmora::media {

WorkerCommand default_worker_command() {
    char path[PATH_MAX];
    // One byte is kept free since readlink does not terminate; on failure the /proc link itself
    // serves as the path.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    WorkerCommand command;
    command.executable =
        length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("/proc/self/exe");
    command.arguments = {kWorkerSwitch};
    return command;
}

TTerminateInfo terminate_info_of(const TranscodeResult& result, int task_index) {
    TTerminateInfo info;
    info.TaskIndex = task_index;
    info.Finished = result.finished && !result.failed;
    info.Exception = result.failed;
    if (info.Finished) {
        info.OutputFile = result.output_path;
    }
    if (result.failed) {
        // A failure without text gets a generic message, and one without a stated kind is reported
        // as internal.
        info.ExceptionMsg =
            result.error_text.empty() ? "The conversion failed." : result.error_text;
        info.Kind = result.kind == FailureKind::none ? FailureKind::internal : result.kind;
    }
    return info;
}

}  // namespace velmora::media
