// `velmora --convert` run as a process on the built program.
#include <signal.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <filesystem>

#include "media/probe.h"
#include "platform/desktop_services.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace {

struct Finished {
    // Left at -1 when the run times out or does not end normally, so a comparison with 0, 1 or 2
    // fails.
    int exit_code = -1;
    QString out;
    QString err;
};

// Starts the built executable, whose path comes from VELMORA_EXECUTABLE, with the given
// environment. It waits until the process ends and only then reads both streams, as UTF-8.
Finished run_velmora(const QStringList& arguments, const QProcessEnvironment& environment =
                                                       QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    Finished finished;
    // The wait lasts at most 180000 ms, three minutes. A hung or crashed run is killed and reaped,
    // and the empty Finished is returned.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.exit_code = process.exitCode();
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

QString q(const std::filesystem::path& path) {
    // QString::fromStdString reads the narrow path string as UTF-8.
    return QString::fromStdString(path.string());
}

}  // namespace

class ConvertCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void converts_two_files_with_the_preset_and_its_option_lists();
    void quiet_and_verbose_data();
    void quiet_and_verbose();
    void a_bad_file_makes_the_exit_status_non_zero();
    void a_single_unreadable_file_is_skipped_alike_data();
    void a_single_unreadable_file_is_skipped_alike();
    void unusable_arguments_are_refused_data();
    void unusable_arguments_are_refused();
    void an_entry_the_list_does_not_offer_is_refused_with_the_entries();
    void an_interrupted_run_leaves_no_output_and_no_process_data();
    void an_interrupted_run_leaves_no_output_and_no_process();
    void help_documents_the_mode();
    void the_notification_sound_lies_beside_the_program();
    void the_windows_saved_job_list_is_neither_read_nor_changed();
};

void ConvertCommandTest::converts_two_files_with_the_preset_and_its_option_lists() {
    velmora::testing::TempDir dir;
    QVERIFY(velmora::testing::make_av_clip(dir.path() / "clip.mp4", 2.0));
    QVERIFY(velmora::testing::make_audio_clip(dir.path() / "tone.wav", 1.0));
    const auto out = dir.path() / "out";
    // An existing output is kept: the new one is numbered.
    std::filesystem::create_directories(out);
    // After the run, this file must still hold "keep me", and the new output must be clip_1.avi.
    velmora::testing::write_file(out / "clip.avi", "keep me");

    // Two files on two threads. Each progress line is numbered by the file's place on the command
    // line, not by the order in which files finish.
    const Finished run = run_velmora({"--convert", "--preset", "100", "--out", q(out), "--threads",
                                      "2", q(dir.path() / "clip.mp4"), q(dir.path() / "tone.wav")});
    QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains("[1/2] clip.mp4: 100%"), qPrintable(run.out));
    QVERIFY2(run.out.contains("[2/2] tone.wav: 100%"), qPrintable(run.out));
    QVERIFY(run.out.contains("converted 2, failed 0, skipped 0"));

    QCOMPARE(velmora::testing::read_file(out / "clip.avi"), std::string("keep me"));
    const velmora::media::ProbeResult clip =
        velmora::media::probe_file((out / "clip_1.avi").string());
    QVERIFY2(clip.ok, clip.error_text.c_str());
    const QString info = QString::fromStdString(clip.info_text);
    // Preset 100: MPEG-4 video at the source size, MP3 sound at 44100 Hz.
    QVERIFY2(info.contains("mpeg4") && info.contains("320x240") && info.contains("mp3") &&
                 info.contains("44100 Hz"),
             qPrintable(info));
    // A sound-only source also gives a readable .avi under this preset.
    QVERIFY(velmora::media::probe_file((out / "tone.avi").string()).ok);
}

// -q prints errors only, -v what each file holds and where its output goes; the GNU forms
// --opt=value and "--" before a file named like an option.
void ConvertCommandTest::quiet_and_verbose_data() {
    QTest::addColumn<QString>("verbosity");
    // An empty verbosity adds no switch, which is normal output.
    QTest::newRow("quiet") << "-q";
    QTest::newRow("normal") << "";
    QTest::newRow("verbose") << "--verbose";
}

void ConvertCommandTest::quiet_and_verbose() {
    QFETCH(QString, verbosity);
    velmora::testing::TempDir dir;
    // The name starts with a dash and is given relative to the working directory after "--". The
    // parser must take it as a file, not an option.
    QVERIFY(velmora::testing::make_av_clip(dir.path() / "-clip.mp4", 0.5));
    velmora::testing::write_file(dir.path() / "bad.mp4", "not media");
    const auto out = dir.path() / "out";
    QStringList arguments = {"--convert", "--preset=101", "--out=" + q(out)};
    if (!verbosity.isEmpty()) {
        arguments << verbosity;
    }
    // bad.mp4 comes before "--" and -clip.mp4 after it. Both are files of the same run.
    arguments << q(dir.path() / "bad.mp4") << "--"
              << "-clip.mp4";
    QProcess process;
    // The relative name "-clip.mp4" resolves against this folder.
    process.setWorkingDirectory(q(dir.path()));
    process.start(QStringLiteral(VELMORA_EXECUTABLE), arguments);
    QVERIFY(process.waitForFinished(180000));
    const QString run_out = QString::fromUtf8(process.readAllStandardOutput());
    const QString run_err = QString::fromUtf8(process.readAllStandardError());
    // One skipped file is enough for exit status 1, even though the other file converted.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(velmora::media::probe_file((out / "-clip.mp4").string()).ok);
    // The error is there whatever the verbosity, once.
    QVERIFY2(run_err.count("skipped " + q(dir.path() / "bad.mp4") + ": ") == 1,
             qPrintable(run_err));
    QVERIFY2(!run_err.contains("***"), qPrintable(run_err));
    // Quiet prints nothing to standard output, yet the skip above still reached standard error.
    if (verbosity == "-q") {
        QCOMPARE(run_out, QString());
        return;
    }
    QVERIFY2(run_out.contains("[1/1] -clip.mp4: 100%"), qPrintable(run_out));
    QVERIFY2(run_out.contains("converted 1, failed 0, skipped 1; outputs in " + q(out)),
             qPrintable(run_out));
    // The line pairing the input name with its output path appears only in verbose mode.
    const QString output_line = "-clip.mp4 -> " + q(out / "-clip.mp4");
    QCOMPARE(run_out.contains(output_line), verbosity == "--verbose");
    // What the file holds, as the window's log shows it.
    QCOMPARE(run_out.contains("320x240"), verbosity == "--verbose");
}

void ConvertCommandTest::a_bad_file_makes_the_exit_status_non_zero() {
    velmora::testing::TempDir dir;
    QVERIFY(velmora::testing::make_av_clip(dir.path() / "clip.mp4", 0.5));
    velmora::testing::write_file(dir.path() / "bad.mp4", "not media");
    // A named pipe once blocked the command for good.
    QVERIFY(mkfifo((dir.path() / "pipe.mp4").c_str(), 0600) == 0);
    const auto out = dir.path() / "out";
    const Finished run =
        run_velmora({"--convert", "--preset", "101", "--out", q(out), q(dir.path() / "bad.mp4"),
                     q(dir.path() / "pipe.mp4"), q(dir.path() / "clip.mp4")});
    QCOMPARE(run.exit_code, 1);
    // Each skipped file once, with the reason.
    QVERIFY2(run.err.count("skipped " + q(dir.path() / "bad.mp4") +
                           ": Not a readable media file: ") == 1,
             qPrintable(run.err));
    QVERIFY2(run.err.count("skipped " + q(dir.path() / "pipe.mp4") +
                           ": This is a named pipe, not a media file: ") == 1,
             qPrintable(run.err));
    // Each reason appears once in the whole of standard error, not again in a second report of the
    // same file.
    QVERIFY2(run.err.count("Not a readable media file: ") == 1, qPrintable(run.err));
    QVERIFY2(run.err.count("This is a named pipe") == 1, qPrintable(run.err));
    // The two skipped files count as skipped, not failed.
    QVERIFY(run.out.contains("converted 1, failed 0, skipped 2"));
    QVERIFY(velmora::media::probe_file((out / "clip.mp4").string()).ok);
}

// A single file is read by its conversion, not by a probe first: an unreadable one is still
// reported, counted and answered as a skipped file.
void ConvertCommandTest::a_single_unreadable_file_is_skipped_alike_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not media") << "bad.mp4"
                               << "Not a readable media file: ";
    QTest::newRow("named pipe") << "pipe.mp4"
                                << "This is a named pipe, not a media file: ";
}

void ConvertCommandTest::a_single_unreadable_file_is_skipped_alike() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    velmora::testing::TempDir dir;
    const auto file = dir.path() / name.toStdString();
    // Either a named pipe or a file of plain text, in both cases at the path the row names.
    if (name == "pipe.mp4") {
        QVERIFY(mkfifo(file.c_str(), 0600) == 0);
    } else {
        velmora::testing::write_file(file, "not media");
    }
    const auto out = dir.path() / "out";
    const Finished run = run_velmora({"--convert", "--preset", "101", "--out", q(out), q(file)});
    QCOMPARE(run.exit_code, 1);
    // Reported once.
    QVERIFY2(run.err.count("skipped " + q(file) + ": " + reason) == 1, qPrintable(run.err));
    QVERIFY2(run.err.count(reason) == 1, qPrintable(run.err));
    // A single unreadable file is still counted as skipped, never reported as a failed conversion.
    QVERIFY2(!run.err.contains("failed:"), qPrintable(run.err));
    QVERIFY2(run.out.contains("converted 0, failed 0, skipped 1"), qPrintable(run.out));
    // std::filesystem::is_empty throws if the folder does not exist. So this also checks that the
    // run created the output folder and left nothing in it.
    QVERIFY(std::filesystem::is_empty(out));
}

// Each row must be refused before any conversion, with exit status 2 and the convert usage. The
// last row ends with "--aspect" and no text for it.
void ConvertCommandTest::unusable_arguments_are_refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no preset") << QStringList{"--convert", "a.mp4"};
    QTest::newRow("unknown preset") << QStringList{"--convert", "--preset", "99", "a.mp4"};
    QTest::newRow("preset not a number") << QStringList{"--convert", "--preset", "1x", "a.mp4"};
    QTest::newRow("no file") << QStringList{"--convert", "--preset", "100"};
    QTest::newRow("threads out of range")
        << QStringList{"--convert", "--preset", "100", "--threads", "20", "a.mp4"};
    QTest::newRow("unknown option") << QStringList{"--convert", "--preset", "100", "--x", "a"};
    QTest::newRow("list switch without text")
        << QStringList{"--convert", "--preset", "100", "a.mp4", "--aspect"};
}

void ConvertCommandTest::unusable_arguments_are_refused() {
    QFETCH(QStringList, arguments);
    const Finished run = run_velmora(arguments);
    QCOMPARE(run.exit_code, 2);
    QVERIFY(run.err.contains("Usage:"));
}

void ConvertCommandTest::an_entry_the_list_does_not_offer_is_refused_with_the_entries() {
    // Preset 303's resolution list offers 1024*768 and 1920*1080, written with "*".
    const Finished run = run_velmora({"--convert", "--preset", "303", "--resolution", "1920x1080",
                                      "--out", "/nonexistent/x", "a.mp4"});
    QCOMPARE(run.exit_code, 2);
    // The refusal lists each offered entry on its own line, indented by two spaces, including the
    // entry "保持原分辨率".
    QVERIFY2(run.err.contains("--resolution \"1920x1080\" is not offered by preset 303") &&
                 run.err.contains("\n  1024*768\n") && run.err.contains("\n  1920*1080\n") &&
                 run.err.contains("保持原分辨率"),
             qPrintable(run.err));
    QVERIFY(!std::filesystem::exists("/nonexistent/x"));
}

// The processes whose command line names text (a worker is a copy of the command, arguments
// and all).
QStringList processes_naming(const QString& text) {
    QStringList found;
    // Only all-digit names under /proc are processes. cmdline holds the arguments separated by NUL
    // bytes, and the UTF-8 bytes of text are searched for anywhere in it. A process that ends
    // before its file is opened fails to open and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        QFile cmdline(q(entry.path() / "cmdline"));
        if (entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos &&
            cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(text.toUtf8())) {
            found << q(entry.path().filename());
        }
    }
    return found;
}

void ConvertCommandTest::an_interrupted_run_leaves_no_output_and_no_process_data() {
    QTest::addColumn<int>("signal_number");
    QTest::addColumn<int>("exit_code");  // -1: the signal ends it
    // A caught signal gives exit status 128 plus its number: SIGINT (2) gives 130 and SIGTERM (15)
    // gives 143. SIGKILL cannot be caught, so the program ends by the signal itself and prints no
    // summary.
    QTest::newRow("Ctrl-C") << SIGINT << 130;
    QTest::newRow("kill") << SIGTERM << 143;
    QTest::newRow("kill -9") << SIGKILL << -1;
}

// A run stopped by a signal mid-task: no file under a final name, no hidden part either, no
// worker left running, and (when it can) a summary naming the file.
void ConvertCommandTest::an_interrupted_run_leaves_no_output_and_no_process() {
    QFETCH(int, signal_number);
    QFETCH(int, exit_code);
    velmora::testing::TempDir dir;
    // A 20-second clip, so that the conversion is still running when the signal arrives.
    QVERIFY(velmora::testing::make_av_clip(dir.path() / "long.mp4", 20.0));
    const auto out = dir.path() / "out";
    QProcess process;
    process.start(QStringLiteral(VELMORA_EXECUTABLE),
                  {"--convert", "--preset", "302", "--out", q(out), q(dir.path() / "long.mp4")});
    // Mid-task once it reports progress.
    QString run_out;
    // Reads until some progress with "%" appears, or until 60 s pass with no new output.
    while (!run_out.contains("%") && process.waitForReadyRead(60000)) {
        run_out += QString::fromUtf8(process.readAllStandardOutput());
    }
    QVERIFY2(run_out.contains("%"), qPrintable(run_out));
    // A run that had already reached 100% would not test an interruption mid-task.
    QVERIFY(!run_out.contains("100%"));
    ::kill(static_cast<pid_t>(process.processId()), signal_number);
    QVERIFY(process.waitForFinished(60000));
    run_out += QString::fromUtf8(process.readAllStandardOutput());
    const QString run_err = QString::fromUtf8(process.readAllStandardError());
    if (exit_code < 0) {
        // QProcess reports an end by signal as CrashExit, which has no exit code or summary to
        // check.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exit_code);
        QVERIFY2(run_err.contains("interrupted " + q(dir.path() / "long.mp4")),
                 qPrintable(run_err));
        QVERIFY2(run_out.contains("converted 0, failed 0, skipped 0, interrupted 1"),
                 qPrintable(run_out));
    }
    // Its worker notices its end and goes, and takes its unfinished output with it.
    QTRY_VERIFY_WITH_TIMEOUT(processes_naming(q(out)).isEmpty(), 20000);
    // Hidden entries are included, so that an unfinished part under a dot name also fails the
    // check.
    QCOMPARE(QDir(q(out)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void ConvertCommandTest::help_documents_the_mode() {
    const Finished run = run_velmora({"--help"});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(run.out.contains(
        "--convert --preset CODE [--out DIR] [--threads N] [LIST TEXT ...] FILE..."));
}

void ConvertCommandTest::the_notification_sound_lies_beside_the_program() {
    // The sound is looked up in "sounds" beside the executable. It must be 16-bit PCM at 44100 Hz,
    // lasting between 0.5 and 2 seconds (duration_us is in microseconds).
    const std::filesystem::path sound =
        std::filesystem::path(VELMORA_EXECUTABLE).parent_path() / "sounds" / "ring001.wav";
    const velmora::media::ProbeResult probe = velmora::media::probe_file(sound.string());
    QVERIFY2(probe.ok, probe.error_text.c_str());
    const QString info = QString::fromStdString(probe.info_text);
    QVERIFY2(info.contains("pcm_s16le") && info.contains("44100 Hz"), qPrintable(info));
    QVERIFY(probe.duration_us > 500000 && probe.duration_us < 2000000);

    // The desktop services play it without waiting; a missing file plays nothing.
    velmora::platform::SystemDesktopServices desktop;
    // play_sound_async answers true for a file that exists and false for a missing one, without
    // waiting for the sound.
    QVERIFY(desktop.play_sound_async(QString::fromStdString(sound.string())));
    QVERIFY(!desktop.play_sound_async(
        QString::fromStdString((sound.parent_path() / "none.wav").string())));
}

// The command converts its own files: the window's saved list stays as it is, even one the window
// would set aside as damaged.
void ConvertCommandTest::the_windows_saved_job_list_is_neither_read_nor_changed() {
    velmora::testing::TempDir dir;
    QVERIFY(velmora::testing::make_av_clip(dir.path() / "clip.mp4", 0.5));
    const auto data = dir.path() / "data";
    const auto list = data / "velmora" / "job-list.txt";
    std::filesystem::create_directories(list.parent_path());
    // A job list cut short after a job's input line, the kind the window would set aside.
    const std::string damaged = "velmora-job-list\t1\nselected\t0\njob\nInputFile\t/in/a";
    velmora::testing::write_file(list, damaged);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_DATA_HOME points the program's data folder at the temporary one, so the run sees this
    // list and not the user's own.
    environment.insert("XDG_DATA_HOME", q(data));

    const Finished run = run_velmora({"--convert", "-q", "--preset=100",
                                      "--out=" + q(dir.path() / "out"), q(dir.path() / "clip.mp4")},
                                     environment);
    QVERIFY2(run.exit_code == 0, qPrintable(run.out + run.err));
    // The contents must stay byte for byte the same.
    QCOMPARE(velmora::testing::read_file(list), damaged);
    // Exactly one entry in the folder: no backup, lock or renamed copy was left beside the list.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(list.parent_path()),
                           std::filesystem::directory_iterator()),
             1);
}

// QTEST_MAIN creates the application object and runs the slots of ConvertCommandTest.
QTEST_MAIN(ConvertCommandTest)
#include "convert_command_test.moc"
