// The hidden worker mode: `velmora --engine-worker` converts one task that the encoder object
// sends on its standard input, and reports on its standard output (see worker_protocol.h).
#pragma once

#include <functional>

#include "media/encoder_backend.h"
#include "media/task_runner.h"
#include "media/worker_fork_server.h"

namespace velmora::media {

// The command-line switch of the worker mode.
inline constexpr const char* kWorkerSwitch = "--engine-worker";

// Runs the worker mode on the transcoding core; the exit status of the process.
int worker_main(int argc, char** argv);

// This executable's worker command with a fork server for the engine's worker and probe
// worker modes, so each worker starts without loading the libraries again. Call it while the
// process has one thread; when the server cannot start, the command starts workers anew.
WorkerCommand forked_worker_command(WorkerStarts starts = WorkerStarts::many);

// The worker mode on another transcoding function (tests use stand-ins).
int worker_main_with(const TranscodeFunction& transcode);

// The worker loop itself: the task from in_fd, every report to out_fd.
int run_worker(int in_fd, int out_fd, const TranscodeFunction& transcode);

// Runs body on the record stream of a worker process (its standard input and output, as the
// encoder object connects them); meanwhile standard input reads /dev/null and standard output
// goes to standard error, so nothing a library prints lands in the records. Body's status.
int run_on_record_stream(const std::function<int(int in_fd, int out_fd)>& body);

}  // namespace velmora::media
