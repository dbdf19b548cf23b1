// Start-up phases for whoever makes start-up faster: with VELMORA_STARTUP_PHASES=1 in the
// environment, each phase's end is written to standard error as milliseconds since the
// process started (the dynamic loader's work included). Otherwise nothing is measured.
#pragma once

#include <chrono>

namespace velmora::app {

class StartupPhases {
  public:
    StartupPhases();
    // Notes the end of a phase.
    void mark(const char* phase) const;

  private:
    bool enabled_ = false;
    double process_start_ms_ = 0;  // CLOCK_BOOTTIME of the process's start
};

}  // namespace velmora::app
