/*
 * The constructor installs one handler for SIGINT and SIGTERM, saving the previous handlers; the
 * handler only records a signal number in an atomic. received() polls that atomic, and the
 * destructor puts the saved handlers back.
 */
#include "app/interrupt_signals.h"

#include <atomic>
#include <csignal>

namespace velmora::app {
namespace {

// A signal handler reaches nothing but objects of static storage: the one place it writes.
std::atomic<int> received_signal{0};
struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};

extern "C" void note_signal(int signal_number) {
    int none = 0;
    // The compare-exchange from 0 keeps the first signal: later ones find a nonzero value and
    // change nothing.
    received_signal.compare_exchange_strong(none, signal_number);
}

}  // namespace

InterruptSignals::InterruptSignals() {
    // The value is reset so a signal noted under an earlier instance is not reported by this one.
    received_signal = 0;
    struct sigaction noting {};
    noting.sa_handler = note_signal;
    sigemptyset(&noting.sa_mask);
    // SA_RESTART makes interrupted system calls resume instead of failing with EINTR.
    noting.sa_flags = SA_RESTART;
    sigaction(SIGINT, &noting, &previous_interrupt);
    sigaction(SIGTERM, &noting, &previous_terminate);
}

InterruptSignals::~InterruptSignals() {
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

int InterruptSignals::received() const {
    return received_signal.load();
}

}  // namespace velmora::app
