// Running the built program as a shell would, with nothing to show a window on: creating a
// window would end it with an error other than the statuses the tests expect.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora::testing {

struct WindowlessRun {
    int exit_code = -1;  // -1: it did not end by itself within a minute, or crashed
    QString out;
    QString err;
};

// Runs the program with arguments; `stdout_file`: where standard output goes, if not to the
// test.
inline WindowlessRun run_without_window(const QStringList& arguments,
                                        const QString& stdout_file = {}) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    if (!stdout_file.isEmpty()) {
        program.setStandardOutputFile(stdout_file);
    }
    program.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    WindowlessRun run;
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

}  // namespace velmora::testing
