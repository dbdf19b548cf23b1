/*
 * EncoderAddEngine passes each AddEngine request on to the encoder it references, adding only a
 * once-only library load and a probe lambda.
 */
#include "app/job_list/add_engine.h"

#include "media/encoder.h"

namespace velmora::app {

bool EncoderAddEngine::load_libraries(std::string& error) {
    // Once the libraries are loaded they are not loaded again, and `error` is left untouched on
    // that path.
    if (encoder_.libraries_loaded()) {
        return true;
    }
    return encoder_.load_libraries(libav_dir_, error);
}

convert::FileProbe EncoderAddEngine::file_probe() {
    // The lambda captures this, so it must not outlive the engine. The stop flag goes in as a
    // pointer so a running probe can be cancelled.
    return [this](const std::string& file, const std::atomic<bool>& stop) {
        return encoder_.probe(file, {}, &stop);
    };
}

media::NotificationQueue& EncoderAddEngine::notification_queue() {
    return encoder_.notification_queue();
}

convert::AddedJob EncoderAddEngine::make_job(const std::string& file,
                                             const media::ProbeResult& probe,
                                             const convert::JobFromFileSteps& steps) {
    return convert::job_from_file(encoder_, file, probe, steps);
}

}  // namespace velmora::app
