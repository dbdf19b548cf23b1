// A main window built on fakes inside a temporary folder: no browser, no message box, no
// folder dialog and no real option.ini are ever touched.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/form1.h"
#include "media/encoder.h"
#include "media/notification_queue.h"
#include "platform/app_paths.h"
#include "platform_fakes.h"
#include "settings/folder_dialog.h"
#include "support/temp_dir.h"

namespace velmora::testing {

// The folder chooser's scripted answers, first in first out: a folder, or a null text for a
// cancel; a cancel when none is left.
struct ScriptedChooser {
    std::optional<QString> next() {
        if (answers.isEmpty()) {
            return std::nullopt;
        }
        const QString answer = answers.takeFirst();
        if (answer.isNull()) {
            return std::nullopt;
        }
        return answer;
    }
    QStringList answers;
    QStringList start_folders;
};

// Lets everything already queued for the window come through: the calls posted to its event
// loop and the engine's notifications (pumped by the event loop, as the program does). A marker
// is sent behind each; once both have come through, whatever was queued before has been
// handled. What "nothing more happened" checks wait for instead of a while.
inline bool drain(media::NotificationQueue& queue) {
    auto posted = std::make_shared<bool>(false);
    auto notified = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [posted] { *posted = true; }, Qt::QueuedConnection);
    queue.post(queue.open_source(), media::NotificationKind::log_line,
               [notified] { *notified = true; });
    return QTest::qWaitFor([&] { return *posted && *notified; }, 60000);
}

struct AppHarness {
    // settings_file: option.ini's path inside the folder ("" keeps the default one).
    // backend: what the encoder converts with (nothing by default); its tasks run on threads.
    explicit AppHarness(const QString& settings_file = {}, media::EngineBackend backend = {})
        : paths(platform::AppPaths::inside(QString::fromStdString(dir.path().string()))),
          folder_dialog([this](QWidget*, const QString&, const QString& start) {
              chooser.start_folders << start;
              return chooser.next();
          }),
          encoder(queue, std::move(backend)) {
        encoder.set_worker_mode(media::WorkerMode::thread);
        if (!settings_file.isEmpty()) {
            paths.settings_file = settings_file;
        }
    }

    app::TForm1& open() {
        form = std::make_unique<app::TForm1>(paths, desktop, boxes, folder_dialog, encoder);
        return *form;
    }

    QString folder() const { return QString::fromStdString(dir.path().string()); }

    TempDir dir;
    platform::AppPaths paths;
    FakeDesktop desktop;
    FakeBoxes boxes;
    ScriptedChooser chooser;
    settings::FolderDialog folder_dialog;
    media::NotificationQueue queue;
    media::Encoder encoder;
    std::unique_ptr<app::TForm1> form;
};

}  // namespace velmora::testing
