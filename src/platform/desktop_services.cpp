/*
 * Carries out desktop requests through Qt and D-Bus. Opening addresses goes to QDesktopServices,
 * and powering off is a call to logind on the system bus that waits for its reply. Notifications
 * and the launcher progress are messages sent on the session bus without waiting for an answer.
 * Sounds are handed to the WAV player this object owns. Each D-Bus method first checks its bus or
 * interface and returns false, or does nothing, when it cannot be reached.
 */
#include "platform/desktop_services.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace velmora::platform {

bool SystemDesktopServices::open_url(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool SystemDesktopServices::power_off() {
    QDBusInterface login1(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
    // isValid is false when the system bus or the login1 service on it cannot be reached.
    if (!login1.isValid()) {
        return false;
    }
    // interactive = false: no password prompt; inhibitors of other programs are honoured.
    const QDBusMessage reply = login1.call(QStringLiteral("PowerOff"), false);
    // The call blocks until logind answers; any reply that is not an error message counts as the
    // request being accepted.
    return reply.type() != QDBusMessage::ErrorMessage;
}

bool SystemDesktopServices::play_sound_async(const QString& wav_path) {
    // The path reaches the player in the local file-name encoding, the byte form that C file
    // functions take.
    return wav_player_.play_async(QFile::encodeName(wav_path).toStdString());
}

bool SystemDesktopServices::notify(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop-entry hint lets the notification server tie the message to the program's desktop
    // file.
    hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    // app name, replaces id, icon, summary, body, actions, hints, timeout (the server's own).
    call << QGuiApplication::applicationDisplayName() << 0U << QStringLiteral("velmora") << title
         << body << QStringList() << hints << -1;
    // Sent without waiting for an answer: a missing or slow server holds up nothing.
    return bus.send(call);
}

void SystemDesktopServices::show_taskbar_progress(std::optional<double> fraction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/cn/velmora/velmora"), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    QVariantMap properties;
    // With nullopt the bar is marked hidden and 0 is sent as its value; a given fraction is sent
    // as it is, without clamping.
    properties.insert(QStringLiteral("progress-visible"), fraction.has_value());
    properties.insert(QStringLiteral("progress"), fraction.value_or(0.0));
    // The entry is named by the application URI of the desktop file, which is what lets a dock
    // match this signal to the program.
    update << QStringLiteral("application://%1.desktop").arg(QGuiApplication::desktopFileName())
           << properties;
    bus.send(update);
}

}  // namespace velmora::platform
