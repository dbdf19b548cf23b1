// Converting from the window on the real engine: the add commands, task building, start,
// pause, stop, progress, the run end with its after-done action, drops and closing during a
// run. Where a test is about the window's states during a run rather than the conversion,
// its conversions are held stand-ins (HeldTranscodes) that convert until the test lets them
// end; "nothing more happened" is checked once everything queued has come through (drain).
#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>

#include "app/widgets/option_combo_box.h"
#include "app/widgets/picture_combo_box.h"
#include "jobs/open_file_filter.h"
#include "media/probe.h"
#include "run_harness.h"
#include "support/media_fixtures.h"

using velmora::app::ControlGroup;
using velmora::app::GroupState;
using velmora::jobs::JobColumn;
using velmora::testing::EngineWindow;

namespace {

constexpr int kRunTimeoutMs = 180000;

QString q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A folder of the test's own with the clips in it.
std::filesystem::path make_folder(EngineWindow& w, const std::string& name) {
    const auto folder = w.dir.path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

void write_text(const std::filesystem::path& path) {
    velmora::testing::write_file(path, "not a media file\n");
}

bool on(EngineWindow& w, ControlGroup group) {
    return w.form->group_state(group) == GroupState::Enabled;
}

int log_count(EngineWindow& w, const QString& text) {
    return static_cast<int>(w.form->log_text().count(text));
}

// Selects the entry of an option list that shows text.
void pick_option(EngineWindow& w, int list_number, const QString& text) {
    velmora::app::OptionComboBox* list = w.form->bsSkinComboBox(list_number);
    for (int i = 0; i < list->item_count(); ++i) {
        if (list->item_text(i) == text) {
            list->set_item_index(i);
            return;
        }
    }
    qFatal("no entry %s", qPrintable(text));
}

// Selects preset code (category + 1) * 100 + format.
void pick_preset(EngineWindow& w, int code) {
    w.form->bsSkinOfficeComboBox2()->set_item_index(code / 100 - 1);
    w.form->bsSkinOfficeComboBox1()->set_item_index(code % 100);
    QCOMPARE(w.form->current_preset_code(), code);
}

// Adds the files through "添加多个文件" (they become rows in reverse order) and lets the
// command take them all.
void add_files(EngineWindow& w, const QStringList& files) {
    w.answers.file_answers << files;
    w.form->action("N2222")->trigger();
    QVERIFY(w.finish_adding());
}

QToolButton* tool(EngineWindow& w, const char* name) {
    return w.form->tool_button(QString::fromLatin1(name));
}

void start(EngineWindow& w) {
    w.form->action("N15")->trigger();
}

bool run_ended(EngineWindow& w) {
    return on(w, ControlGroup::Clear) && !on(w, ControlGroup::Stop);
}

// The stream lines of a file's information text, without the bitrates the muxer estimates.
QStringList stream_lines(const std::filesystem::path& file) {
    const velmora::media::ProbeResult probe = velmora::media::probe_file(file.string());
    if (!probe.ok) {
        return {QString::fromStdString("unreadable: " + probe.error_text)};
    }
    QStringList lines;
    for (QString line : QString::fromStdString(probe.info_text).split('\n')) {
        if (line.startsWith("Stream")) {
            lines << line.remove(QRegularExpression(", [0-9]+ kb/s"));
        }
    }
    return lines;
}

}  // namespace

class Form1RunTest : public QObject {
    Q_OBJECT
  private slots:
    void directory_of_video_audio_and_text_converts_with_two_tasks();
    void directory_without_media_shows_the_hint();
    void cancelled_dialogs_add_nothing();
    void several_files_become_rows_last_first_with_the_filter();
    void rows_never_selected_convert_as_their_preset_says();
    void the_window_and_the_command_line_give_the_same_file();
    void same_file_twice_gives_two_rows_and_two_outputs();
    void a_file_put_at_the_name_is_replaced_only_with_the_overwrite_choice_data();
    void a_file_put_at_the_name_is_replaced_only_with_the_overwrite_choice();
    void x264_presets_carry_the_default_x264_preset();
    void jobs_that_cannot_start_fail_alone();
    void progress_and_task_end_texts();
    void failed_task_is_marked_with_its_reason();
    void run_end_restores_groups_and_runs_the_chosen_action_data();
    void run_end_restores_groups_and_runs_the_chosen_action();
    void stopping_the_first_of_three_one_at_a_time_brings_no_run_end();
    void stopping_a_one_job_run_brings_the_run_end();
    void pause_then_stop_then_start_shows_pause();
    void dropped_files_and_folders_are_added_while_adding_is_on();
    void files_come_in_as_their_probes_answer();
    void an_add_keeps_the_format_it_started_with_and_the_name_being_typed();
    void closing_the_window_ends_a_held_probe();
    void closing_with_two_tasks_converting_ends_both();
};

void Form1RunTest::directory_of_video_audio_and_text_converts_with_two_tasks() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 2.0));
    QVERIFY(velmora::testing::make_audio_clip(in / "tone.wav", 2.0));
    write_text(in / "notes.txt");
    std::filesystem::create_directories(in / "sub");
    QVERIFY(velmora::testing::make_av_clip(in / "sub" / "deeper.mp4", 1.0));

    pick_preset(w, 100);
    pick_option(w, 1, "176*144");
    w.set_thread_count(2);
    w.choose("自动打开输出文件夹");
    w.answers.folder_answers << q(in);
    w.form->action("N21")->trigger();
    QVERIFY(w.finish_adding());

    QCOMPARE(w.list().row_count(), 2);
    QStringList inputs = {w.list().caption(0), w.list().caption(1)};
    inputs.sort();
    QCOMPARE(inputs, QStringList({q(in / "clip.mp4"), q(in / "tone.wav")}));
    QCOMPARE(w.answers.titles, QStringList{"选择目录"});
    QCOMPARE(log_count(w, "***File load error: "), 1);
    QCOMPARE(log_count(w, "***Can do convert."), 2);
    QVERIFY(w.boxes.shown.isEmpty());
    QCOMPARE(w.list().selected_index(), 1);
    QVERIFY(!w.form->bsSkinPanel5()->isVisible());
    QVERIFY(on(w, ControlGroup::Edit) && on(w, ControlGroup::Clear) && on(w, ControlGroup::Start));
    QCOMPARE(w.cell(0, JobColumn::TaskNumber), "1");
    QCOMPARE(w.cell(1, JobColumn::TaskNumber), "2");
    QCOMPARE(w.cell(0, JobColumn::PresetCode), "100");
    QCOMPARE(w.cell(0, JobColumn::FrameSize), "176*144");

    // The window is the active one: the run's end needs no desktop notification.
    w.form->show();
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    start(w);
    QVERIFY(!on(w, ControlGroup::Add) && !on(w, ControlGroup::Edit) &&
            !on(w, ControlGroup::Start) && !on(w, ControlGroup::Preset));
    QVERIFY(on(w, ControlGroup::Stop) && on(w, ControlGroup::Pause) &&
            !on(w, ControlGroup::Resume));
    // The run as a whole: in the status line, the title and the taskbar entry.
    QVERIFY(w.form->status_text()->text().startsWith("正在转换：已完成 0/2 个，总进度 0%"));
    QVERIFY2(w.form->windowTitle().startsWith("0% "), qPrintable(w.form->windowTitle()));
    QVERIFY(w.form->overall_progress()->isVisible());
    QCOMPARE(w.desktop.taskbar.first(), std::optional<double>(0.0));
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    QCOMPARE(w.form->status_text()->text(), QString("转换完成：成功 2 个。"));
    QCOMPARE(w.form->windowTitle(), QString("Velmora视频格式转换器"));
    QVERIFY(!w.form->overall_progress()->isVisible());
    QCOMPARE(w.desktop.taskbar.last(), std::optional<double>());
    QVERIFY(w.desktop.notifications.isEmpty());

    for (int row = 0; row < 2; ++row) {
        QCOMPARE(w.cell(row, JobColumn::Progress), "100%");
        QVERIFY(w.cell(row, JobColumn::ConvertedSize).endsWith("MB"));
        QCOMPARE(w.cell(row, JobColumn::CurrentTime).left(6), "00:00:");
    }
    QVERIFY2(w.boxes.shown.isEmpty(), qPrintable(w.boxes.shown.join('\n')));
    const std::filesystem::path out = w.output_folder().toStdString();
    const velmora::media::ProbeResult clip =
        velmora::media::probe_file((out / "clip.avi").string());
    QVERIFY2(clip.ok, clip.error_text.c_str());
    const QString clip_info = QString::fromStdString(clip.info_text);
    QVERIFY2(clip_info.contains("mpeg4") && clip_info.contains("176x144") &&
                 clip_info.contains("mp3") && clip_info.contains("44100 Hz"),
             qPrintable(clip_info));
    const velmora::media::ProbeResult tone =
        velmora::media::probe_file((out / "tone.avi").string());
    QVERIFY2(tone.ok, tone.error_text.c_str());
    QVERIFY(QString::fromStdString(tone.info_text).contains("mp3"));
    QVERIFY(!std::filesystem::exists(out / "deeper.avi"));

    // The after-done action ran once, on the folder of the box.
    QVERIFY(w.drain());
    QCOMPARE(w.desktop.opened, QList<QUrl>{QUrl::fromLocalFile(w.output_folder())});
    // After the run the list can be added to, edited and run again at once.
    QVERIFY(on(w, ControlGroup::Add) && on(w, ControlGroup::Edit) && on(w, ControlGroup::Start));
}

// Texts, the ASCII art FFmpeg would make of a longer text and a named pipe (whose open once
// froze the window for good) are all refused, and the hint comes at the end.
void Form1RunTest::directory_without_media_shows_the_hint() {
    EngineWindow w;
    const auto in = make_folder(w, "texts");
    write_text(in / "a.txt");
    write_text(in / "b.txt");
    std::string notes;
    for (int line = 1; line <= 40; ++line) {
        notes += "Release notes, line " + std::to_string(line) + ": fixed things.\r\n";
    }
    velmora::testing::write_file(in / "notes.txt", notes);
    QVERIFY(mkfifo((in / "pipe.mp4").c_str(), 0600) == 0);
    w.answers.folder_answers << q(in);
    w.form->Button12Click();
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 0);
    QCOMPARE(w.boxes.shown,
             QStringList{"information|提示|在该目录没有发现可以用的视频或音频文件！"});
    QCOMPARE(log_count(w, "***File load error: "), 4);
    QCOMPARE(log_count(w, "only text-mode art (ansi)"), 1);
    QCOMPARE(log_count(w, "This is a named pipe, not a media file: " + q(in / "pipe.mp4")), 1);
    QVERIFY(!on(w, ControlGroup::Start) && on(w, ControlGroup::Add));
}

void Form1RunTest::cancelled_dialogs_add_nothing() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4"));
    w.answers.folder_answers << q(in) << std::nullopt;
    w.form->Button12Click();
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 1);
    w.form->Button12Click();  // cancelled after a directory was chosen before
    w.form->btnAddClick();    // no answers left: cancelled
    w.form->Button8Click();
    w.answers.file_answers << QStringList{q(in / "missing.mp4")};
    w.form->btnAddClick();
    QCOMPARE(w.list().row_count(), 1);
    QVERIFY(w.boxes.shown.isEmpty());
}

// Only the last added row is selected; the others must convert as their preset says all the
// same: an audio preset without video, a PAL disc preset as PAL from a 30 fps source.
void Form1RunTest::rows_never_selected_convert_as_their_preset_says() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    for (const char* name : {"a.mp4", "b.mp4"}) {
        QVERIFY(velmora::testing::make_av_clip(in / name, 0.5, 320, 240, 30));
    }
    pick_preset(w, 201);
    add_files(w, {q(in / "a.mp4"), q(in / "b.mp4")});
    w.list().clearSelection();
    pick_preset(w, 113);
    add_files(w, {q(in / "a.mp4"), q(in / "b.mp4")});
    QCOMPARE(w.list().row_count(), 4);
    QCOMPARE(w.list().selected_index(), 3);
    QCOMPARE(w.cell(0, JobColumn::VideoDisabled), "True");
    QCOMPARE(w.cell(2, JobColumn::TargetType), "vcd");
    QCOMPARE(w.cell(2, JobColumn::NormType), "PAL");

    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    QVERIFY2(w.boxes.shown.isEmpty(), qPrintable(w.boxes.shown.join('\n')));
    const std::filesystem::path out = w.output_folder().toStdString();
    for (const char* name : {"a.wma", "b.wma"}) {
        const QStringList streams = stream_lines(out / name);
        QVERIFY2(streams.size() == 1 && streams[0].contains("Audio: wmav2"),
                 qPrintable(streams.join('\n')));
    }
    for (const char* name : {"a.mpg", "b.mpg"}) {
        const QStringList streams = stream_lines(out / name);
        QVERIFY2(streams.join('\n').contains("352x288") && streams.join('\n').contains("25 fps"),
                 qPrintable(streams.join('\n')));
    }
}

// The same preset and entries through the window and through --convert give the same streams.
void Form1RunTest::the_window_and_the_command_line_give_the_same_file() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5, 320, 240, 25));
    pick_preset(w, 303);
    add_files(w, {q(in / "clip.mp4")});
    QCOMPARE(w.list().selected_index(), 0);
    pick_option(w, 1, "1024*768");
    pick_option(w, 4, "宽屏视频16:9模式");
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    const QStringList from_window =
        stream_lines(std::filesystem::path(w.output_folder().toStdString()) / "clip.mp4");

    const auto out = make_folder(w, "command");
    QProcess command;
    command.start(QStringLiteral(VELMORA_EXECUTABLE),
                  {"--convert", "--preset", "303", "--out", q(out), "--resolution", "1024*768",
                   "--aspect", "宽屏视频16:9模式", q(in / "clip.mp4")});
    QVERIFY(command.waitForFinished(kRunTimeoutMs));
    QCOMPARE(command.exitCode(), 0);
    const QStringList from_command = stream_lines(out / "clip.mp4");
    QCOMPARE(from_command, from_window);
    // What the lists show: 1024*768 at 16:9, 30.00 frames per second, 48000 Hz.
    const QString streams = from_window.join('\n');
    QVERIFY2(streams.contains("1024x768 [SAR 4:3 DAR 16:9]") && streams.contains("30 fps") &&
                 streams.contains("48000 Hz"),
             qPrintable(streams));
}

void Form1RunTest::several_files_become_rows_last_first_with_the_filter() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        QVERIFY(velmora::testing::make_av_clip(in / name, 0.5));
    }
    write_text(in / "d.mp4");
    add_files(w, {q(in / "a.mp4"), q(in / "d.mp4"), q(in / "b.mp4"), q(in / "c.mp4")});
    QCOMPARE(w.list().row_count(), 3);
    QCOMPARE(w.list().caption(0), q(in / "c.mp4"));
    QCOMPARE(w.list().caption(1), q(in / "b.mp4"));
    QCOMPARE(w.list().caption(2), q(in / "a.mp4"));
    QCOMPARE(w.list().selected_index(), 2);
    QCOMPARE(log_count(w, "***File load error: "), 1);
    QCOMPARE(w.answers.titles, QStringList{"打开文件"});
    QCOMPARE(w.answers.filters.first(), velmora::jobs::qt_name_filters());
    QCOMPARE(w.answers.filters.first().size(), 42);
    QVERIFY(w.cell(0, JobColumn::Duration).startsWith("00:00:0"));
    QVERIFY(w.cell(0, JobColumn::FileSize).endsWith("MB"));
    QCOMPARE(w.cell(0, JobColumn::OutputFile), "c.avi");
    QCOMPARE(w.form->jobs().size(), 3);
    QCOMPARE(w.encoder.task_count(), 3);

    // A file that vanished before its turn is skipped like an unreadable one, and the window
    // says which and why.
    EngineWindow v;
    add_files(v, {q(in / "a.mp4"), q(in / "gone.mp4"), q(in / "b.mp4")});
    QCOMPARE(v.list().row_count(), 2);
    QCOMPARE(v.list().caption(0), q(in / "b.mp4"));
    QCOMPARE(v.list().caption(1), q(in / "a.mp4"));
    QCOMPARE(v.list().selected_index(), 1);
    QVERIFY2(v.form->status_text()->text().contains("没有添加 gone.mp4：文件不存在"),
             qPrintable(v.form->status_text()->text()));
}

void Form1RunTest::same_file_twice_gives_two_rows_and_two_outputs() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 1.0));
    for (int i = 0; i < 2; ++i) {
        w.answers.file_answers << QStringList{q(in / "clip.mp4")};
        w.form->action("N3")->trigger();
        QVERIFY(w.finish_adding());
    }
    QCOMPARE(w.list().row_count(), 2);
    QCOMPARE(w.list().selected_index(), 1);
    QVERIFY(w.cell(0, JobColumn::OutputFile) != w.cell(1, JobColumn::OutputFile));
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    const QString out = w.output_folder();
    QVERIFY(QFileInfo(out + "/" + w.cell(0, JobColumn::OutputFile)).size() > 0);
    QVERIFY(QFileInfo(out + "/" + w.cell(1, JobColumn::OutputFile)).size() > 0);
}

void Form1RunTest::a_file_put_at_the_name_is_replaced_only_with_the_overwrite_choice_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("rename") << "自动重命名输出文件" << false;
    QTest::newRow("overwrite") << "直接覆盖输出文件" << true;
}

// A file that takes the job's output name after the job was added: with "自动重命名输出文件"
// it stays and the output takes the next numbered name, which the row then shows; with
// "直接覆盖输出文件" the output replaces it, as it was there when the run started.
void Form1RunTest::a_file_put_at_the_name_is_replaced_only_with_the_overwrite_choice() {
    QFETCH(QString, choice);
    QFETCH(bool, replaced);
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5));
    add_files(w, {q(in / "clip.mp4")});
    const QString planned = w.cell(0, JobColumn::OutputFile);
    const QString out = w.output_folder();
    velmora::testing::write_file(std::filesystem::path(out.toStdString()) / planned.toStdString(),
                                 "the user's");
    w.choose(choice);
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    const QString written = w.cell(0, JobColumn::OutputFile);
    QCOMPARE(written == planned, replaced);
    QVERIFY(QFileInfo(out + "/" + written).size() > 100);
    if (!replaced) {
        QCOMPARE(QFileInfo(written).completeBaseName(),
                 QFileInfo(planned).completeBaseName() + "_1");
        QCOMPARE(QFileInfo(out + "/" + planned).size(), qint64(10));
    }
}

void Form1RunTest::x264_presets_carry_the_default_x264_preset() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5));
    pick_preset(w, 302);
    add_files(w, {q(in / "clip.mp4")});
    QCOMPARE(w.list().row_count(), 1);
    QCOMPARE(w.form->jobs().at(0).output_record.VideoCodec, "libx264");
    QCOMPARE(w.form->jobs().at(0).output_record.VideoPreset, "libx264-default");
    QCOMPARE(w.cell(0, JobColumn::VideoCodec), "libx264");

    EngineWindow m;
    pick_preset(m, 100);
    add_files(m, {q(in / "clip.mp4")});
    QCOMPARE(m.form->jobs().at(0).output_record.VideoCodec, "mpeg4");
    QCOMPARE(m.form->jobs().at(0).output_record.VideoPreset, "");
    QCOMPARE(m.form->jobs().at(0).output_record.VideoTag, "XVID");
}

// A job that cannot start fails alone, saying why in the user's words; the others convert.
void Form1RunTest::jobs_that_cannot_start_fail_alone() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        QVERIFY(velmora::testing::make_av_clip(in / name, 0.5));
    }
    add_files(w, {q(in / "a.mp4"), q(in / "b.mp4"), q(in / "c.mp4")});  // rows c, b, a
    QCOMPARE(w.list().row_count(), 3);
    std::filesystem::remove(in / "c.mp4");
    // The third row would write the second row's file.
    w.form->jobs().set_text(2, JobColumn::OutputFile,
                            w.cell(1, JobColumn::OutputFile).toStdString());
    w.choose("系统空闲时进行");
    start(w);
    // The priority is taken from the dialog first.
    QCOMPARE(w.encoder.thread_priority(), velmora::media::TThreadPriority::tpIdle);
    QTRY_VERIFY_WITH_TIMEOUT(run_ended(w), kRunTimeoutMs);
    QCOMPARE(w.cell(0, JobColumn::Progress), "失败");
    QVERIFY2(w.form->jobs().at(0).failure_reason.starts_with("输入文件不存在"),
             w.form->jobs().at(0).failure_reason.c_str());
    QCOMPARE(w.cell(1, JobColumn::Progress), "100%");
    QCOMPARE(w.cell(2, JobColumn::Progress), "失败");
    QVERIFY2(w.form->jobs().at(2).failure_reason.find("输出文件相同") != std::string::npos,
             w.form->jobs().at(2).failure_reason.c_str());
    QVERIFY(std::filesystem::exists(w.output_folder().toStdString() + "/b.avi"));
    // Told once, without waiting for the user.
    QCOMPARE(w.boxes.shown.size(), 1);
    QVERIFY2(w.boxes.shown.first().startsWith("notice|Velmora视频格式转换器|有 2 个文件转换失败"),
             qPrintable(w.boxes.shown.first()));
    QVERIFY(w.form->status_text()->text().contains("成功 1 个，失败 2 个"));
    // The window was not the active one: the desktop tells of the run's end, failures named.
    QCOMPARE(w.desktop.notifications.size(), 1);
    const QString notification = w.desktop.notifications.first();
    QVERIFY2(notification.startsWith("转换完成，有文件失败|成功 1 个，失败 2 个。失败的文件：") &&
                 notification.contains("a.mp4") && notification.contains("c.mp4"),
             qPrintable(notification));
    // The list is the user's again: remove the failed rows and run the rest once more.
    QVERIFY(on(w, ControlGroup::Edit) && on(w, ControlGroup::Add) && on(w, ControlGroup::Start));
    QVERIFY(on(w, ControlGroup::Preset));
}

void Form1RunTest::progress_and_task_end_texts() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5));
    add_files(w, {q(in / "clip.mp4")});
    QCOMPARE(w.list().row_count(), 1);

    velmora::media::TProgressInfo info;
    info.TaskIndex = 0;
    info.FPS = 42;
    info.CurrentDuration = 150'000'000;
    info.TotalDuration = 600'000'000;
    info.CurrentSize = 3 * 1024 * 1024 + 512 * 1024;
    w.form->FFVCLProgress(info);
    QCOMPARE(w.cell(0, JobColumn::Progress), "25%");
    QCOMPARE(w.cell(0, JobColumn::CurrentTime), "00:02:30");
    QCOMPARE(w.cell(0, JobColumn::EncodeFps), "42");
    QCOMPARE(w.cell(0, JobColumn::ConvertedSize), "3.5MB");

    info.FPS = 0;
    info.TotalDuration = 0;
    w.form->FFVCLProgress(info);
    QCOMPARE(w.cell(0, JobColumn::Progress), "N/A");
    QCOMPARE(w.cell(0, JobColumn::EncodeFps), "42");  // kept

    info.TotalDuration = 100'000'000;
    w.form->FFVCLProgress(info);
    QCOMPARE(w.cell(0, JobColumn::Progress), "150%");
    info.TaskIndex = 7;  // no such row: ignored
    w.form->FFVCLProgress(info);

    w.form->FFVCLTerminate({0, false, false, {}});
    QCOMPARE(w.cell(0, JobColumn::Progress), "150%");
    w.form->FFVCLTerminate({0, true, false, {}});
    QCOMPARE(w.cell(0, JobColumn::Progress), "100%");
    QVERIFY(w.boxes.shown.isEmpty());
}

void Form1RunTest::failed_task_is_marked_with_its_reason() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5));
    add_files(w, {q(in / "clip.mp4")});
    velmora::media::TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = 100'000;
    info.TotalDuration = 500'000;
    w.form->FFVCLProgress(info);
    w.form->FFVCLTerminate(
        {0, false, true, "encoder exploded", velmora::media::FailureKind::setting_refused});
    // The row says it failed; its tooltip gives the user's words first, the technical text after.
    QCOMPARE(w.cell(0, JobColumn::Progress), "失败");
    QAbstractItemModel* model = w.form->lvFiles()->model();
    QCOMPARE(model->data(model->index(0, JobColumn::Progress + 1), Qt::ToolTipRole).toString(),
             QString("转换失败：编码器不接受所选的输出设置。请换一种输出格式，"
                     "或调整预置选项后重试。\n\n详细信息：encoder exploded"));
    QVERIFY(w.boxes.shown.isEmpty());
}

void Form1RunTest::run_end_restores_groups_and_runs_the_chosen_action_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("sound_file");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("power_offs");
    QTest::addColumn<int>("sounds");
    QTest::newRow("open folder") << "自动打开输出文件夹" << false << 1 << 0 << 0;
    QTest::newRow("shut down") << "自动关闭计算机" << false << 0 << 1 << 0;
    QTest::newRow("sound") << " 播放提示音乐" << true << 0 << 0 << 1;
    QTest::newRow("sound file missing") << " 播放提示音乐" << false << 0 << 0 << 0;
    QTest::newRow("nothing") << "不进行任何操作" << true << 0 << 0 << 0;
}

void Form1RunTest::run_end_restores_groups_and_runs_the_chosen_action() {
    QFETCH(QString, choice);
    QFETCH(bool, sound_file);
    QFETCH(int, opened);
    QFETCH(int, power_offs);
    QFETCH(int, sounds);
    EngineWindow w;
    if (sound_file) {
        QDir().mkpath(w.folder() + "/sounds");
        velmora::testing::write_file(w.dir.path() / "sounds" / "ring001.wav", "RIFF");
    }
    w.form->set_group_enabled(ControlGroup::Edit, GroupState::Enabled);
    w.form->set_group_enabled(ControlGroup::Stop, GroupState::Enabled);
    w.form->set_group_enabled(ControlGroup::Pause, GroupState::Enabled);
    w.form->Button22Click();
    w.choose("自动关闭计算机");
    w.choose(choice);  // the dialog's buttons as they are at the run end count
    w.form->FFVCLTerminate({-1, true, false, {}});

    QCOMPARE(w.desktop.opened.size(), opened);
    QCOMPARE(w.desktop.power_offs, power_offs);
    QCOMPARE(w.desktop.sounds.size(), sounds);
    if (sounds > 0) {
        QCOMPARE(w.desktop.sounds.first(), w.folder() + "/sounds/ring001.wav");
    }
    // The list can be added to again; an empty one has nothing to edit, clear or start.
    QVERIFY(on(w, ControlGroup::Add) && !on(w, ControlGroup::Edit) && !on(w, ControlGroup::Clear) &&
            !on(w, ControlGroup::Start));
    QVERIFY(!on(w, ControlGroup::Stop) && !on(w, ControlGroup::Pause) &&
            !on(w, ControlGroup::Resume));
    QVERIFY(on(w, ControlGroup::Preset));
    QVERIFY(w.boxes.shown.isEmpty());
}

void Form1RunTest::stopping_the_first_of_three_one_at_a_time_brings_no_run_end() {
    velmora::testing::HeldTranscodes held;
    EngineWindow w(held);
    const auto in = make_folder(w, "in");
    QStringList files;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        QVERIFY(velmora::testing::make_av_clip(in / name, 0.5));
        files << q(in / name);
    }
    add_files(w, files);
    QCOMPARE(w.list().row_count(), 3);
    w.set_thread_count(1);
    w.choose("自动打开输出文件夹");
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(!w.cell(0, JobColumn::Progress).isEmpty(), kRunTimeoutMs);
    QVERIFY(w.cell(1, JobColumn::Progress).isEmpty());
    // The outputs were named when the run started: a job of the run cannot be renamed now.
    w.list().select_row(1);
    w.form->lvFilesDblClick();
    QVERIFY(w.form->edt()->isHidden());
    QCOMPARE(w.boxes.shown,
             QStringList{
                 "information|提示|正在转换，不能修改输出文件名。请在转换结束或停止后再重命名。"});
    w.boxes.shown.clear();
    tool(w, "btnStop")->click();

    QVERIFY(!w.encoder.running());
    QCOMPARE(held.stopped_count(), size_t{1});
    QCOMPARE(held.begun_count(), size_t{1});  // the waiting ones never start
    QVERIFY(!on(w, ControlGroup::Stop) && on(w, ControlGroup::Preset));
    // A stop gives the list back: it can be edited, added to and started again.
    QVERIFY(tool(w, "btnStart")->isEnabled());
    QVERIFY(w.form->action("N15")->isEnabled());
    QVERIFY(on(w, ControlGroup::Clear) && on(w, ControlGroup::Edit) && on(w, ControlGroup::Add));
    QVERIFY(w.form->status_text()->text().startsWith("转换已停止"));
    QCOMPARE(w.desktop.taskbar.last(), std::optional<double>());
    QCOMPARE(w.form->windowTitle(), QString("Velmora视频格式转换器"));
    // After the stop, renaming works again.
    w.form->lvFilesDblClick();
    QVERIFY(!w.form->edt()->isHidden());
    QTest::keyClick(w.form->edt(), Qt::Key_Escape);
    // The stopped task's end comes through, and no run end after it: no after-done action.
    QVERIFY(w.drain());
    QVERIFY(w.desktop.opened.isEmpty());
    QVERIFY(w.cell(0, JobColumn::Progress) != "100%");
    QVERIFY(w.cell(1, JobColumn::Progress).isEmpty());
    QVERIFY(w.boxes.shown.isEmpty());
}

// A real worker process, stopped while its task is held: paused as soon as the run starts,
// before the event loop runs again, the task waits however fast the machine converts.
void Form1RunTest::stopping_a_one_job_run_brings_the_run_end() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 1.0));
    add_files(w, {q(in / "clip.mp4")});
    w.choose("自动打开输出文件夹");
    start(w);
    w.form->btnPauseClick();
    QVERIFY(w.encoder.paused());
    QVERIFY(QTest::qWaitFor([&] { return w.encoder.tasks_taken() == 1; }, kRunTimeoutMs));
    w.form->btnStopClick();
    QVERIFY(!w.encoder.running());
    QTRY_VERIFY_WITH_TIMEOUT(on(w, ControlGroup::Clear), 10000);
    QVERIFY(w.drain());
    QCOMPARE(w.desktop.opened.size(), 1);
    QVERIFY(w.boxes.shown.isEmpty());
}

void Form1RunTest::pause_then_stop_then_start_shows_pause() {
    velmora::testing::HeldTranscodes held;
    EngineWindow w(held);
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "a.mp4", 0.5));
    QVERIFY(velmora::testing::make_av_clip(in / "b.mp4", 0.5));
    add_files(w, {q(in / "a.mp4"), q(in / "b.mp4")});
    w.choose("不进行任何操作");
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(!w.cell(0, JobColumn::Progress).isEmpty(), kRunTimeoutMs);
    tool(w, "btnPause")->click();
    QVERIFY(w.encoder.paused());
    QVERIFY(tool(w, "btnResume")->isVisible() && !tool(w, "btnPause")->isVisible());
    QVERIFY(on(w, ControlGroup::Resume) && !on(w, ControlGroup::Pause));
    tool(w, "btnStop")->click();
    QVERIFY(!w.encoder.running());
    tool(w, "btnStart")->click();
    QVERIFY(w.encoder.running());
    QVERIFY(tool(w, "btnPause")->isVisible() && tool(w, "btnPause")->isEnabled());
    QVERIFY(!tool(w, "btnResume")->isVisible());
    QVERIFY(!w.encoder.paused());
    w.form->btnStopClick();
}

void Form1RunTest::dropped_files_and_folders_are_added_while_adding_is_on() {
    EngineWindow w;
    const auto in = make_folder(w, "in");
    const auto folder = make_folder(w, "dropped");
    QVERIFY(velmora::testing::make_av_clip(in / "clip.mp4", 0.5));
    QVERIFY(velmora::testing::make_audio_clip(folder / "tone.wav", 0.5));
    write_text(folder / "readme.txt");

    auto drop_on = [&](QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* viewport = target;
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        return accepted;
    };
    auto drop = [&](const QList<QUrl>& urls) { return drop_on(w.list().viewport(), urls); };
    // The empty list is covered by its picture panel, which takes the first drop.
    QVERIFY(drop_on(w.form->bsSkinPanel5(),
                    {QUrl::fromLocalFile(q(in / "clip.mp4")), QUrl::fromLocalFile(q(folder))}));
    QTRY_COMPARE(w.list().row_count(), 2);
    QStringList inputs = {w.list().caption(0), w.list().caption(1)};
    inputs.sort();
    QCOMPARE(inputs, QStringList({q(folder / "tone.wav"), q(in / "clip.mp4")}));
    QVERIFY(w.boxes.shown.isEmpty());

    // On the list itself, and named on the command line: the same way in.
    QVERIFY(drop({QUrl::fromLocalFile(q(in / "clip.mp4"))}));
    QTRY_COMPARE(w.list().row_count(), 3);
    w.form->add_named_paths({q(in / "clip.mp4")});
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 4);

    w.form->set_group_enabled(ControlGroup::Add, GroupState::Disabled);
    QVERIFY(!drop({QUrl::fromLocalFile(q(in / "clip.mp4"))}));
    w.form->add_named_paths({q(in / "clip.mp4")});
    QVERIFY(!w.form->adding());
    QVERIFY(w.drain());
    QCOMPARE(w.list().row_count(), 4);
}

void Form1RunTest::closing_with_two_tasks_converting_ends_both() {
    velmora::testing::HeldTranscodes held;
    EngineWindow w(held);
    const auto in = make_folder(w, "in");
    QVERIFY(velmora::testing::make_av_clip(in / "a.mp4", 0.5));
    QVERIFY(velmora::testing::make_av_clip(in / "b.mp4", 0.5));
    add_files(w, {q(in / "a.mp4"), q(in / "b.mp4")});
    w.set_thread_count(2);
    w.choose("自动打开输出文件夹");
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    start(w);
    QTRY_VERIFY_WITH_TIMEOUT(
        !w.cell(0, JobColumn::Progress).isEmpty() && !w.cell(1, JobColumn::Progress).isEmpty(),
        kRunTimeoutMs);
    // Both convert at the same time: neither has finished while the other shows progress.
    QVERIFY(w.cell(0, JobColumn::Progress) != "100%" && w.cell(1, JobColumn::Progress) != "100%");
    QCOMPARE(held.begun_count(), size_t{2});
    QVERIFY(w.form->close());
    QVERIFY(!w.encoder.running());
    QCOMPARE(held.stopped_count(), size_t{2});
    QVERIFY(w.drain());
    QVERIFY(w.boxes.shown.isEmpty());
    QVERIFY(w.desktop.opened.isEmpty());
    QVERIFY(w.cell(0, JobColumn::Progress) != "100%" || w.cell(1, JobColumn::Progress) != "100%");
}

// The window stays responsive while files are probed: the add command returns at once, its
// files come in one by one, last first, as their probes answer, each with its log lines, and
// nothing adds, edits, clears or starts in between.
void Form1RunTest::files_come_in_as_their_probes_answer() {
    velmora::testing::HeldProbes probes;
    EngineWindow w;
    const auto in = make_folder(w, "in");
    QStringList files;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        write_text(in / name);  // adding itself only looks at the file system
        files << q(in / name);
    }
    probes.answers[(in / "b.mp4").string()] =
        velmora::media::ProbeResult{false, 0, 0, {}, "b is no media"};
    w.form->set_file_probe(probes.probe());
    w.answers.file_answers << files;
    w.form->action("N2222")->trigger();

    QVERIFY(QTest::qWaitFor([&] { return probes.begun().size() == 1; }));
    QCOMPARE(probes.begun().front(), (in / "c.mp4").string());
    QVERIFY(w.form->adding());
    QCOMPARE(w.list().row_count(), 0);
    for (ControlGroup group :
         {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear, ControlGroup::Start}) {
        QVERIFY(!on(w, group));
    }
    // A second add in between is refused before its dialog opens; so are named paths.
    w.answers.file_answers << QStringList{q(in / "a.mp4")};
    w.form->btnAddClick();
    w.form->Button8Click();
    w.form->add_named_paths({q(in / "a.mp4")});
    QCOMPARE(w.answers.file_answers.size(), 1);
    QCOMPARE(w.answers.titles.size(), 1);

    probes.release();
    QVERIFY(QTest::qWaitFor([&] { return w.list().row_count() == 1; }));
    QCOMPARE(w.list().caption(0), q(in / "c.mp4"));
    QVERIFY(w.form->adding());
    QCOMPARE(w.list().selected_index(), -1);  // the last row is selected at the end

    probes.release(2);
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 2);
    QCOMPARE(w.list().caption(1), q(in / "a.mp4"));
    QCOMPARE(w.list().selected_index(), 1);
    QCOMPARE(w.cell(1, JobColumn::Duration), "00:00:01");
    QCOMPARE(w.cell(1, JobColumn::FileSize), "2MB");
    QCOMPARE(w.encoder.task_count(), 2);
    QCOMPARE(w.encoder.task_info_text(1), "held probe of " + (in / "a.mp4").string());
    // Each file's lines in turn.
    const QString log = w.form->log_text();
    const qsizetype c_info = log.indexOf("held probe of " + q(in / "c.mp4"));
    const qsizetype b_error = log.indexOf("***File load error: b is no media");
    const qsizetype a_info = log.indexOf("held probe of " + q(in / "a.mp4"));
    QVERIFY2(c_info >= 0 && c_info < b_error && b_error < a_info, qPrintable(log));
    QCOMPARE(log_count(w, "***Can do convert."), 2);
    QVERIFY(log.indexOf("***Can do convert.", c_info) < b_error);
    QVERIFY(on(w, ControlGroup::Add) && on(w, ControlGroup::Edit) && on(w, ControlGroup::Clear) &&
            on(w, ControlGroup::Start));
    QVERIFY(w.boxes.shown.isEmpty());
    // The file the command skipped is told in the window, with the reason in plain words; its
    // link shows the whole list in a box that does not wait.
    const QString told = w.form->status_text()->text();
    QVERIFY2(told.contains("没有添加 b.mp4：不是可以识别的视频或音频文件，或文件已损坏"),
             qPrintable(told));
    emit w.form->status_text()->linkActivated("details");
    QCOMPARE(w.boxes.shown.size(), 1);
    QVERIFY2(w.boxes.shown[0].startsWith("notice|提示|以下文件没有添加到列表中") &&
                 w.boxes.shown[0].contains(q(in / "b.mp4")),
             qPrintable(w.boxes.shown[0]));
}

// Every file of an add command takes the format shown when it started: the preset controls are
// held meanwhile, and a job selected meanwhile does not put its own format on show. A name typed
// into the rename editor meanwhile is not lost when the command ends.
void Form1RunTest::an_add_keeps_the_format_it_started_with_and_the_name_being_typed() {
    velmora::testing::HeldProbes probes;
    EngineWindow w;
    const auto in = make_folder(w, "in");
    write_text(in / "first.mp4");
    write_text(in / "a.mp4");
    write_text(in / "b.mp4");
    w.form->set_file_probe(probes.probe());
    pick_preset(w, 100);
    w.answers.file_answers << QStringList{q(in / "first.mp4")};
    w.form->action("N2222")->trigger();
    probes.release();
    QVERIFY(w.finish_adding());
    QCOMPARE(w.cell(0, JobColumn::PresetCode), "100");

    pick_preset(w, 200);
    w.answers.file_answers << QStringList{q(in / "a.mp4"), q(in / "b.mp4")};
    w.form->action("N2222")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return probes.begun().size() == 2; }));
    QVERIFY(!on(w, ControlGroup::Preset));
    QVERIFY(!w.form->bsSkinOfficeComboBox1()->isEnabled());
    // The user selects the first job and starts renaming it while the files come in.
    w.list().select_row(0);
    QCOMPARE(w.form->current_preset_code(), 200);
    w.form->lvFilesDblClick();
    QVERIFY(!w.form->edt()->isHidden());
    w.form->edt()->setText("mine");
    probes.release();
    QVERIFY(QTest::qWaitFor([&] { return w.list().row_count() == 2; }));
    probes.release();
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 3);
    for (int row : {1, 2}) {
        QCOMPARE(w.cell(row, JobColumn::PresetCode), "200");
    }
    QVERIFY(on(w, ControlGroup::Preset));
    // The editor is still open over the first job, with what was typed; Enter takes it.
    QVERIFY(!w.form->edt()->isHidden());
    QCOMPARE(w.form->edt()->text(), QString("mine"));
    QTest::keyClick(w.form->edt(), Qt::Key_Return);
    QVERIFY(w.form->edt()->isHidden());
    QVERIFY2(w.cell(0, JobColumn::OutputFile).startsWith("mine."),
             qPrintable(w.cell(0, JobColumn::OutputFile)));

    // Esc gives a rename up.
    w.list().select_row(1);
    w.form->lvFilesDblClick();
    const QString before = w.cell(1, JobColumn::OutputFile);
    w.form->edt()->setText("dropped");
    QTest::keyClick(w.form->edt(), Qt::Key_Escape);
    QVERIFY(w.form->edt()->isHidden());
    QCOMPARE(w.cell(1, JobColumn::OutputFile), before);
}

void Form1RunTest::closing_the_window_ends_a_held_probe() {
    velmora::testing::HeldProbes probes;
    EngineWindow w;
    const auto in = make_folder(w, "in");
    write_text(in / "a.mp4");
    w.form->set_file_probe(probes.probe());
    w.answers.file_answers << QStringList{q(in / "a.mp4")};
    w.form->btnAddClick();
    QVERIFY(QTest::qWaitFor([&] { return probes.begun().size() == 1; }));
    // Closing returns although the probe never answers: the window tells it to stop and waits
    // for it, and no row comes afterwards.
    w.form->close();
    QCOMPARE(w.list().row_count(), 0);
    QVERIFY(!w.form->adding());
    w.options.reset();
    w.about.reset();
    w.form.reset();
    QCOMPARE(probes.begun().size(), size_t{1});
}

QTEST_MAIN(Form1RunTest)
#include "form1_run_test.moc"
