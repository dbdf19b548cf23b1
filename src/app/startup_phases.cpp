#include "app/startup_phases.h"

#include <unistd.h>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora::app {
namespace {

double boot_time_ms() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's start in CLOCK_BOOTTIME milliseconds, from /proc (clock-tick resolution).
double process_start_ms() {
    std::ifstream stat_file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat_file)), {});
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) {
        return boot_time_ms();
    }
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    // Field 22 of the file, the 20th after the name: the start time in clock ticks.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    const double ticks = std::strtod(field.c_str(), nullptr);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

StartupPhases::StartupPhases() {
    const char* wanted = std::getenv("VELMORA_STARTUP_PHASES");
    enabled_ = wanted != nullptr && std::string(wanted) == "1";
    if (enabled_) {
        process_start_ms_ = process_start_ms();
        mark("main");
    }
}

void StartupPhases::watch_first_paint(QObject& window) {
    if (enabled_) {
        window.installEventFilter(this);
    }
}

bool StartupPhases::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Marked once the paint event has been handled.
        QTimer::singleShot(0, this, [this] { mark("first paint"); });
    }
    return false;
}

void StartupPhases::mark(const char* phase) const {
    if (enabled_) {
        std::fprintf(stderr, "startup %-28s %7.1f ms\n", phase, boot_time_ms() - process_start_ms_);
    }
}

}  // namespace velmora::app
