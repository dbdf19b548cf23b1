// What adding files asks of the engine, behind a seam so the add commands are testable
// without probing or converting anything.
#pragma once

#include <string>

#include "convert/job_from_file.h"
#include "convert/probe_queue.h"

namespace velmora::media {
class Encoder;
class NotificationQueue;
}  // namespace velmora::media

namespace velmora::app {

class AddEngine {
  public:
    virtual ~AddEngine() = default;
    // Loads the engine's libraries on first use; false with the reason when they cannot be.
    virtual bool load_libraries(std::string& error) = 0;
    // How a file is described when nobody replaced the probe.
    virtual convert::FileProbe file_probe() = 0;
    // Where probed files reach the user-interface thread.
    virtual media::NotificationQueue& notification_queue() = 0;
    // Makes the task of a probed file (convert::job_from_file).
    virtual convert::AddedJob make_job(const std::string& file, const media::ProbeResult& probe,
                                       const convert::JobFromFileSteps& steps) = 0;
};

// The program's engine, its libraries in the data folder's "LibAV".
class EncoderAddEngine final : public AddEngine {
  public:
    EncoderAddEngine(media::Encoder& encoder, std::string libav_dir)
        : encoder_(encoder), libav_dir_(std::move(libav_dir)) {}

    bool load_libraries(std::string& error) override;
    convert::FileProbe file_probe() override;
    media::NotificationQueue& notification_queue() override;
    convert::AddedJob make_job(const std::string& file, const media::ProbeResult& probe,
                               const convert::JobFromFileSteps& steps) override;

  private:
    media::Encoder& encoder_;
    std::string libav_dir_;
};

}  // namespace velmora::app
