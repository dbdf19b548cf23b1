// Ctrl-C and a polite kill (SIGINT, SIGTERM) for the command line: the signal is noted, and the
// command ends its work itself (stopping the conversions, whose unfinished outputs go) instead of
// dying in the middle of it.
#pragma once

namespace velmora::app {

// While it lives, SIGINT and SIGTERM are noted instead of ending the process; the handlers
// before it come back when it ends.
class InterruptSignals {
  public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The signal that came (the first), 0 while none did.
    int received() const;
    // The exit status of a program a signal ended: 128 + its number.
    static int exit_status(int signal_number) { return 128 + signal_number; }
};

}  // namespace velmora::app
