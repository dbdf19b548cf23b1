// What the encoder object needs from the transcoding core, as replaceable functions: tests
// run the encoder on fakes, the program on core_engine_backend().
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "media/options.h"
#include "media/probe.h"
#include "media/transcode.h"

namespace velmora::media {

// transcode() of the core, or a stand-in.
using TranscodeFunction = std::function<TranscodeResult(const TInputOptions&, const TOutputOptions&,
                                                        const EngineEnvironment&, TranscodeControl&,
                                                        const TranscodeHooks&, int task_index)>;

// What opening an input found.
struct InputCheck {
    bool ok = false;
    std::string info_text;   // description of the file for the log
    std::string error_text;  // why it cannot be opened, when !ok
};

struct EngineBackend {
    // True when the FFmpeg libraries are usable, else false and an error text.
    std::function<bool(const std::string& libav_dir, std::string& error)> check_libraries;
    // Looks at an input when its task is added (the core: the file system only, nothing is
    // opened; what the input holds was found by a probe, or the worker converting it finds it).
    std::function<InputCheck(const TInputOptions& input)> check_input;
    // Describes an input in this process (the thread mode of the encoder; the process mode
    // asks its probe worker instead).
    std::function<ProbeResult(const std::string& path, const std::string& format_name,
                              const std::atomic<bool>* stop)>
        probe;
    // Empty when the output can be written, else the error text.
    std::function<std::string(const TOutputOptions&, const EngineEnvironment&)> validate_output;
    // Converts in this process (the thread mode of the encoder).
    TranscodeFunction transcode;
};

// The backend on the transcoding core of src/media.
EngineBackend core_engine_backend();

}  // namespace velmora::media
