// Program start: the window, or a command-line mode without one.
#include <QApplication>
#include <QFont>
#include <QSocketNotifier>
#include <QTimer>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/command_line_convert.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/pictures.h"
#include "app/startup_phases.h"
#include "app/translations.h"
#include "media/encoder.h"
#include "media/encoder_backend.h"
#include "media/logger.h"
#include "media/notification_queue.h"
#include "media/probe_worker.h"
#include "media/process_exit.h"
#include "media/worker.h"
#include "platform/app_paths.h"
#include "platform/desktop_services.h"
#include "platform/message_boxes.h"
#include "presets/presets_listing.h"
#include "settings/TForm5.h"
#include "settings/folder_dialog.h"

namespace {

using velmora::app::kProgramTitle;

// The application's help file name; no command opens it.
const QString kHelpFileName = QStringLiteral("help.chm");

// A default font that shows the Chinese texts.
QFont cjk_font() {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("sans-serif")});
    font.setPointSize(9);
    return font;
}

// Runs a hidden worker mode of the engine; nothing for any other command line. These are told
// apart first, by their switch alone: a worker starts often and pays for nothing else.
std::optional<int> run_worker_mode(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], velmora::media::kWorkerSwitch) == 0) {
        // A worker process of the encoder: converts the one task it is sent.
        return velmora::media::worker_main(argc, argv);
    }
    if (argc >= 2 && std::strcmp(argv[1], velmora::media::kProbeWorkerSwitch) == 0) {
        // The probe worker of the encoder: describes the files being added, one by one.
        return velmora::media::probe_worker_main();
    }
    return std::nullopt;
}

// The exit status of a mode whose whole output is on standard output: non-zero when it could
// not be written (a full disk, a closed pipe), as the output is lost then.
int written_to_standard_output() {
    std::cout.flush();
    if (std::cout.good()) {
        return 0;
    }
    std::cerr << "velmora: standard output could not be written\n";
    return 1;
}

// Runs a mode of the command line that needs no window; nothing when it asks for the window.
std::optional<int> run_command_line_mode(const velmora::app::CommandLine& command_line,
                                         char** argv) {
    using velmora::app::ProgramMode;
    switch (command_line.mode) {
        case ProgramMode::window:
            return std::nullopt;
        case ProgramMode::refused:
            velmora::app::write_refusal(command_line, std::cerr);
            return 2;
        case ProgramMode::help:
            velmora::app::write_help(std::cout);
            return written_to_standard_output();
        case ProgramMode::version:
            std::cout << "velmora (Velmora视频格式转换器) " << VELMORA_VERSION << "\n";
            return written_to_standard_output();
        case ProgramMode::list_presets:
            if (command_line.listing_format == velmora::app::ListingFormat::json) {
                velmora::presets::write_presets_listing_json(std::cout);
            } else {
                velmora::presets::write_presets_listing(std::cout);
            }
            return written_to_standard_output();
        case ProgramMode::convert:
            // Converting without the window.
            return velmora::app::run_convert_command(command_line.convert, argv);
    }
    return 2;
}

// The windowed program: the main window, then the about box and the options dialog.
int run_window(char** argv, const QStringList& named_paths) {
    velmora::app::StartupPhases phases;
    // Before any thread exists: the copy of this process that starts the workers.
    velmora::media::WorkerCommand worker = velmora::media::forked_worker_command();
    phases.mark("fork server");
    // The command line has been read: Qt's own options are not taken from it (its environment
    // variables, such as QT_QPA_PLATFORM, serve instead).
    int app_argc = 1;
    QApplication app(app_argc, argv);
    phases.mark("application");
    QApplication::setApplicationName(kProgramTitle);
    QApplication::setDesktopFileName(QStringLiteral("velmora"));
    app.setProperty("helpFile", kHelpFileName);
    QApplication::setFont(cjk_font());
    velmora::app::install_qt_translation(app);
    QApplication::setWindowIcon(velmora::app::picture_icon(QStringLiteral("logo")));
    phases.mark("fonts, translation, icon");

    const velmora::platform::AppPaths paths =
        velmora::platform::AppPaths::for_executable_dir(QCoreApplication::applicationDirPath());
    velmora::platform::SystemDesktopServices desktop;
    velmora::platform::QtMessageBoxes boxes;
    velmora::settings::FolderDialog folder_dialog;

    // The media objects hand their notifications to this thread through the queue.
    velmora::media::NotificationQueue notifications;
    QSocketNotifier wake(notifications.wake_fd(), QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, &app,
                     [&notifications] { notifications.pump(); });
    velmora::media::Encoder encoder(notifications, velmora::media::core_engine_backend(),
                                    std::move(worker));

    // FFmpeg's log lines, of this process and of the workers, go to the diagnostic log.
    velmora::media::Logger logger(notifications);
    encoder.set_logger(&logger);
    logger.capture_this_process(true);

    phases.mark("engine");
    velmora::app::TForm1 form1(paths, desktop, boxes, folder_dialog, encoder);
    phases.mark("main window built");
    logger.on_line(
        [&form1](const std::string& line) { form1.append_log(QString::fromStdString(line)); });
    // No line reaches the window once it has closed.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&logger] { logger.detach(); });
    velmora::app::TForm2 form2(desktop, &form1);
    velmora::settings::TForm5 form5(form1.ini(), boxes, &form1);
    form1.attach_dialogs(form2, form5);
    phases.mark("dialogs");
    phases.watch_first_paint(form1);
    form1.show();
    phases.mark("shown");
    QTimer::singleShot(0, &form1, [&phases] { phases.mark("first event loop turn"); });
    // Files and folders named on the command line ("open with" of the desktop entry).
    if (!named_paths.isEmpty()) {
        form1.add_named_paths(named_paths);
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> exit_code = run_worker_mode(argc, argv)) {
        velmora::media::leave_process(*exit_code);
    }
    const velmora::app::CommandLine command_line =
        velmora::app::parse_command_line(std::vector<std::string>(argv, argv + argc));
    if (const std::optional<int> exit_code = run_command_line_mode(command_line, argv)) {
        // The mode's work is done and its files are closed.
        velmora::media::leave_process(*exit_code);
    }
    return run_window(argv, command_line.named_paths);
}
