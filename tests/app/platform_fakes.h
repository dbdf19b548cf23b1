// The desktop services and message boxes as recorders, for window and controller tests.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/desktop_services.h"
#include "platform/message_boxes.h"

namespace velmora::testing {

// Each call records its argument, or counts it for power_off, and returns true, so the code under
// test only ever sees success.
class FakeDesktop final : public platform::DesktopServices {
  public:
    bool open_url(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    bool power_off() override {
        ++power_offs;
        return true;
    }
    bool play_sound_async(const QString& wav_path) override {
        sounds.append(wav_path);
        return true;
    }
    bool notify(const QString& title, const QString& body) override {
        notifications.append(title + "|" + body);
        return true;
    }
    void show_taskbar_progress(std::optional<double> fraction) override {
        // An empty optional is recorded as well, so tests can see the progress being cleared.
        taskbar.append(fraction);
    }
    QList<QUrl> opened;
    int power_offs = 0;
    QStringList sounds;
    QStringList notifications;
    QList<std::optional<double>> taskbar;
};

// Each box is recorded as "kind|title|text" in call order, so tests can tell warnings from errors
// and check titles.
class FakeBoxes final : public platform::MessageBoxes {
  public:
    void information(QWidget*, const QString& title, const QString& text) override {
        shown << "information|" + title + "|" + text;
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        shown << "warning|" + title + "|" + text;
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        shown << "error|" + title + "|" + text;
    }
    void notice(QWidget*, const QString& title, const QString& text) override {
        shown << "notice|" + title + "|" + text;
    }
    QStringList shown;
};

}  // namespace velmora::testing
