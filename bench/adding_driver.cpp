// Times adding a folder to the main window as a user does: `velmora_adding FOLDER VELMORA`
// builds the window offscreen inside a temporary folder, with the engine's workers run by the
// velmora executable given, adds FOLDER as "添加整个目录" does and waits until the command has
// ended (its rows are in and adding is on again). Prints one line: files, rows, seconds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

#include "app/form1.h"
#include "jobs/job_list_view.h"
#include "media/encoder.h"
#include "media/encoder_backend.h"
#include "media/notification_queue.h"
#include "media/worker.h"
#include "platform/app_paths.h"
#include "platform/desktop_services.h"
#include "platform/message_boxes.h"
#include "settings/folder_dialog.h"

namespace {

class QuietDesktop final : public velmora::platform::DesktopServices {
  public:
    bool open_url(const QUrl&) override { return true; }
    bool power_off() override { return false; }
    bool play_sound_async(const QString&) override { return true; }
    bool notify(const QString&, const QString&) override { return true; }
    void show_taskbar_progress(std::optional<double>) override {}
};

class CountingBoxes final : public velmora::platform::MessageBoxes {
  public:
    void information(QWidget*, const QString&, const QString&) override { ++shown; }
    void warning(QWidget*, const QString&, const QString&) override { ++shown; }
    void error(QWidget*, const QString&, const QString&) override { ++shown; }
    void notice(QWidget*, const QString&, const QString&) override { ++shown; }
    int shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_adding FOLDER VELMORA_EXECUTABLE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    const velmora::platform::AppPaths paths = velmora::platform::AppPaths::inside(home.path());
    QDir().mkpath(home.path() + "/LibAV");
    QuietDesktop desktop;
    CountingBoxes boxes;
    velmora::settings::FolderDialog folder_dialog(
        [](QWidget*, const QString&, const QString&) { return std::nullopt; });
    velmora::media::NotificationQueue queue;
    QSocketNotifier wake(queue.wake_fd(), QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&queue] { queue.pump(); });
    velmora::media::Encoder encoder(
        queue, velmora::media::core_engine_backend(),
        velmora::media::WorkerCommand{argv[2], {velmora::media::kWorkerSwitch}});
    velmora::app::TForm1 form(paths, desktop, boxes, folder_dialog, encoder);

    int files = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(argv[1], ec), end; !ec && it != end;
         it.increment(ec)) {
        files += it->is_directory(ec) ? 0 : 1;
    }

    QElapsedTimer timer;
    timer.start();
    form.add_named_paths({folder});
    // The command has ended once adding is on again; a window adding synchronously is there
    // at once.
    while (form.group_state(velmora::app::ControlGroup::Add) != velmora::app::GroupState::Enabled) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%d %d %.3f\n", files, form.lvFiles()->row_count(), seconds);
    return 0;
}
