// The probe worker mode: `velmora --probe-worker` describes the files the encoder object sends
// it, one after the other, for as long as its standard input stays open (probe_request and
// probe_reply records of worker_protocol.h; FFmpeg's log lines travel as log_line records).
// Adding a file runs FFmpeg's demuxers on whatever the user picked; here a crash or a hang
// costs this helper process, never the window.
#pragma once

#include <functional>
#include <string>

#include "media/probe.h"

namespace velmora::media {

// The command-line switch of the probe worker mode.
inline constexpr const char* kProbeWorkerSwitch = "--probe-worker";

// What the worker runs for one file (probe_file; tests use stand-ins).
using ProbeFunction =
    std::function<ProbeResult(const std::string& path, const std::string& format_name)>;

// Runs the probe worker mode on probe_file; the exit status of the process.
int probe_worker_main();

// The probe worker mode on another probe function.
int probe_worker_main_with(const ProbeFunction& probe);

// The worker loop itself: requests from in_fd, replies to out_fd, until in_fd ends.
int run_probe_worker(int in_fd, int out_fd, const ProbeFunction& probe);

}  // namespace velmora::media
