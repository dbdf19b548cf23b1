// Start-up phases for whoever makes start-up faster: with VELMORA_STARTUP_PHASES=1 in the
// environment, each phase's end is written to standard error as milliseconds since the
// process started (the dynamic loader's work included). Otherwise nothing is measured.
#pragma once

#include <QObject>

namespace velmora::app {

class StartupPhases : public QObject {
  public:
    StartupPhases();
    // Notes the end of a phase.
    void mark(const char* phase) const;
    // Notes when the window first paints (its first paint event has been handled).
    void watch_first_paint(QObject& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool enabled_ = false;
    double process_start_ms_ = 0;  // CLOCK_BOOTTIME of the process's start
};

}  // namespace velmora::app
