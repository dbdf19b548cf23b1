// The desktop services the program asks for: opening addresses and folders, powering off,
// playing the notification sound.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include "platform/wav_player.h"

namespace velmora::platform {

class DesktopServices {
  public:
    virtual ~DesktopServices() = default;
    // Opens a web address, a mail link or a local folder with the desktop's default program.
    virtual bool open_url(const QUrl& url) = 0;
    // Asks the session manager to power off, letting other programs close normally.
    virtual bool power_off() = 0;
    // Starts playing a WAV file and returns at once; false when it cannot be played.
    virtual bool play_sound_async(const QString& wav_path) = 0;
    // Shows a desktop notification and returns at once; false when there is no session bus.
    virtual bool notify(const QString& title, const QString& body) = 0;
    // The program's taskbar or dock entry shows how far the run has come (0 to 1); nothing takes
    // the bar away. Desktops without such a bar ignore it.
    virtual void show_taskbar_progress(std::optional<double> fraction) = 0;
};

// The real services: QDesktopServices, logind over the system D-Bus, SDL's audio output, and on
// the session D-Bus the freedesktop notifications and the launcher entry's progress (read by
// KDE Plasma's task manager, Ubuntu's dock and the docks that follow it).
class SystemDesktopServices final : public DesktopServices {
  public:
    bool open_url(const QUrl& url) override;
    bool power_off() override;
    bool play_sound_async(const QString& wav_path) override;
    bool notify(const QString& title, const QString& body) override;
    void show_taskbar_progress(std::optional<double> fraction) override;

  private:
    WavPlayer wav_player_;
};

}  // namespace velmora::platform
