// The built program's command line as a shell runs it: exit statuses, what goes to which stream,
// a refused command line that never opens a window, and output that cannot be written.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/windowless_run.h"

namespace {

using Run = velmora::testing::WindowlessRun;

// If stdout_file is given, the program's standard output is sent there instead of being captured.
Run run_program(const QStringList& arguments, const QString& stdout_file = {}) {
    return velmora::testing::run_without_window(arguments, stdout_file);
}

}  // namespace

// Each test slot has a _data slot whose rows QTest runs it with, one row at a time.
class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    void exit_statuses_data();
    void exit_statuses();
    void output_that_cannot_be_written_is_an_error_data();
    void output_that_cannot_be_written_is_an_error();
};

void CommandLineTest::exit_statuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("out_part");  // standard output holds it (empty: prints nothing)
    QTest::addColumn<QString>("err_part");  // standard error holds it (empty: prints nothing)
    // The last line of a refusal that points to the program usage rather than to the --convert
    // usage.
    const QString hint = QStringLiteral("Try 'velmora --help' for more information.");
    // Help and version exit with 0, print to standard output, and leave standard error empty.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--list-presets [--json]"
                          << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "  -q, --quiet"
                        << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "velmora (Velmora视频格式转换器) "
                             << "";
    // Options the program does not know never open the window.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "velmora: unknown option: --bogus\n" + hint;
    QTest::newRow("unknown short option") << QStringList{"-x", "a.mp4"} << 2 << ""
                                          << "velmora: unknown option: -x\n" + hint;
    QTest::newRow("--verbose alone") << QStringList{"--verbose"} << 2 << ""
                                     << "--verbose/-v goes with --convert\n" + hint;
    QTest::newRow("-v alone") << QStringList{"-v"} << 2 << ""
                              << "--verbose/-v goes with --convert\n" + hint;
    // Rows like this check only the problem text, which the hint line follows.
    QTest::newRow("--json alone") << QStringList{"--json"} << 2 << ""
                                  << "--json goes with --list-presets";
    QTest::newRow("--preset=101 without --convert")
        << QStringList{"--preset=101", "a.mp4"} << 2 << ""
        << "--preset goes with --convert";
    QTest::newRow("listing with a file") << QStringList{"--list-presets", "a.mp4"} << 2 << ""
                                         << "--list-presets takes no file";
    // --convert's own refusals print its usage.
    QTest::newRow("convert: unknown option")
        << QStringList{"--convert", "--preset=101", "--bogus", "a.mp4"} << 2 << ""
        << "velmora --convert: unknown option: --bogus\nUsage:\n  --convert --preset CODE";
    QTest::newRow("convert: missing value")
        << QStringList{"--convert", "a.mp4", "--preset"} << 2 << ""
        << "velmora --convert: Missing value after '--preset'\nUsage:";
    QTest::newRow("convert: -q with -v")
        << QStringList{"--convert", "-q", "-v", "--preset=101", "a.mp4"} << 2 << ""
        << "--quiet and --verbose cannot be given together";
    QTest::newRow("convert: unknown preset after =")
        << QStringList{"--convert", "--preset=99", "a.mp4"} << 2 << ""
        << "unknown preset code: 99";
    QTest::newRow("convert: threads after =")
        << QStringList{"--convert", "--preset=101", "--threads=20", "a.mp4"} << 2 << ""
        << "--threads takes 1 to 19: 20";
    // The parse tests accept "1280*720" for a list entry. Here "1920x1080" is refused because
    // preset 303 does not offer it written this way.
    QTest::newRow("convert: entry after = not offered")
        << QStringList{"--convert", "--preset=303", "--resolution=1920x1080", "a.mp4"} << 2 << ""
        << "--resolution \"1920x1080\" is not offered by preset 303";
}

void CommandLineTest::exit_statuses() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, out_part);
    QFETCH(QString, err_part);
    const Run run = run_program(arguments);
    // On a wrong status, the message shows the status received followed by standard error, which
    // usually says why.
    QVERIFY2(run.exit_code == exit_code, qPrintable(QString::number(run.exit_code) + run.err));
    // An empty expected part means the stream must be wholly empty, not merely free of some text.
    if (out_part.isEmpty()) {
        QCOMPARE(run.out, QString());
    } else {
        QVERIFY2(run.out.contains(out_part), qPrintable(run.out));
    }
    if (err_part.isEmpty()) {
        QCOMPARE(run.err, QString());
    } else {
        QVERIFY2(run.err.contains(err_part), qPrintable(run.err));
    }
}

// Each row is a mode whose output goes only to standard output.
void CommandLineTest::output_that_cannot_be_written_is_an_error_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("version") << QStringList{"--version"};
    QTest::newRow("listing") << QStringList{"--list-presets"};
    QTest::newRow("JSON listing") << QStringList{"--list-presets", "--json"};
}

void CommandLineTest::output_that_cannot_be_written_is_an_error() {
    QFETCH(QStringList, arguments);
    // Every write to /dev/full fails as on a full disk.
    const Run run = run_program(arguments, QStringLiteral("/dev/full"));
    // Exit status 1 sets a write failure apart from success (0) and a refused command line (2).
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains("velmora: standard output could not be written"),
             qPrintable(run.err));
}

// No GUI application object is needed: the program under test runs as its own process.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
