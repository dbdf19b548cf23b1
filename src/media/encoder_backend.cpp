// Binds the encoder object to the transcoding core; linked only where it is used.
#include "media/encoder_backend.h"

#include "media/input_file.h"
#include "media/library_check.h"
#include "media/probe.h"

namespace velmora::media {

// Each function only forwards to the core function of the same name, so the encoder and its tests
// call the same shape of backend.
EngineBackend core_engine_backend() {
    EngineBackend backend;
    backend.check_libraries = [](const std::string& libav_dir, std::string& error) {
        return check_libraries(libav_dir, error);
    };
    backend.check_input = [](const TInputOptions& input) {
        // Only the file system is consulted here; an empty problem text means the input was
        // accepted.
        std::string problem = input_file_problem(input.FileName);
        // info_text stays empty, so add_task keeps the description the caller passes, or none.
        return InputCheck{problem.empty(), {}, std::move(problem)};
    };
    backend.probe = [](const std::string& path, const std::string& format_name,
                       const std::atomic<bool>* stop) {
        return probe_file(path, format_name, stop);
    };
    backend.validate_output = [](const TOutputOptions& output, const EngineEnvironment& env) {
        return validate_output(output, env);
    };
    backend.transcode = [](const TInputOptions& input, const TOutputOptions& output,
                           const EngineEnvironment& env, TranscodeControl& control,
                           const TranscodeHooks& hooks, int task_index) {
        // The hooks and control are passed through, so progress, stopping and preview all pass
        // through the runner that called.
        return transcode(input, output, env, control, hooks, task_index);
    };
    return backend;
}

}  // namespace velmora::media
