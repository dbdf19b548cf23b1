// The job list's controllers on fakes: adding (a scripted engine and dialogs, the probe queue
// drained here), editing (a recording task list) and renaming (the editor over a bare list).
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <poll.h>

#include <filesystem>

#include "app/job_list/adding_controller.h"
#include "app/job_list/editing_controller.h"
#include "app/job_list/rename_controller.h"
#include "jobs/job_columns.h"
#include "jobs/job_list_view.h"
#include "media/notification_queue.h"
#include "platform/message_boxes.h"
#include "support/temp_dir.h"

using velmora::app::AddingController;
using velmora::app::ControlGroup;
using velmora::app::ControlGroups;
using velmora::app::GroupState;
namespace app = velmora::app;
namespace convert = velmora::convert;
namespace jobs = velmora::jobs;
namespace media = velmora::media;

namespace {

// Records each box as one string in shown, in call order; information and notice boxes keep their
// kind and title as "kind|title|text", while warning and error boxes keep only their text, so an
// exact comparison of shown tells the tagged kinds apart.
class Boxes final : public velmora::platform::MessageBoxes {
  public:
    void information(QWidget*, const QString& title, const QString& text) override {
        shown << "information|" + title + "|" + text;
    }
    void warning(QWidget*, const QString&, const QString& text) override { shown << text; }
    void error(QWidget*, const QString&, const QString& text) override { shown << text; }
    void notice(QWidget*, const QString& title, const QString& text) override {
        shown << "notice|" + title + "|" + text;
    }
    QStringList shown;
};

// Files whose name holds "bad" cannot be read; "refused" makes the engine refuse the task.
class ScriptedEngine final : public app::AddEngine {
  public:
    // Loading fails exactly when libraries_error is non-empty; the text is copied into error
    // either way, so a success leaves error empty.
    bool load_libraries(std::string& error) override {
        error = libraries_error;
        return libraries_error.empty();
    }
    // The probe ignores the stop flag and marks a file unreadable when "bad" occurs anywhere in
    // its full path, directories included.
    convert::FileProbe file_probe() override {
        return [](const std::string& file, const std::atomic<bool>&) {
            media::ProbeResult probe;
            probe.ok = file.find("bad") == std::string::npos;
            return probe;
        };
    }
    media::NotificationQueue& notification_queue() override { return queue; }
    convert::AddedJob make_job(const std::string& file, const media::ProbeResult& probe,
                               const convert::JobFromFileSteps& steps) override {
        convert::AddedJob job;
        if (!probe.ok) {
            steps.log("skipped " + file);
            return job;
        }
        if (file.find("refused") != std::string::npos) {
            job.outcome = convert::AddOutcome::Stopped;
            return job;
        }
        job.values = steps.apply_preset(file);
        job.outcome = convert::AddOutcome::Added;
        job.input.FileName = file;
        return job;
    }

    std::string libraries_error;
    // Owned here and handed out by notification_queue(); finish_adding waits on its wake
    // descriptor and pumps it.
    media::NotificationQueue queue;
};

// Row captions in display order; the adding tests compare them with the chosen input paths.
QStringList captions(const jobs::JobListView& list) {
    QStringList texts;
    for (int r = 0; r < list.row_count(); ++r) {
        texts << list.caption(r);
    }
    return texts;
}

// Wires one AddingController to the scripted engine, a real job list view, control groups, the
// recording boxes and steps that write into seen; tests set chosen_files or chosen_folder before
// starting a command.
struct AddingBench {
    // The AddingSteps lambdas are positional; the third one's 101 is the code
    // several_files_are_added_last_first_with_the_preset_each reads back from the PresetCode
    // column.
    AddingBench()
        : adding(engine, list, groups, boxes, nullptr,
                 app::AddingSteps{
                     [this] { seen << "reset"; },
                     [this](const QString& added) {
                         // Only the file name is recorded, so expected seen lists do not depend on
                         // the temporary directory's path.
                         seen << "preset " + QFileInfo(added).fileName();
                         return velmora::presets::PresetValues{};
                     },
                     [] { return 101; },
                     [] { return QString("000000000000"); },
                     [this](const QString& line) { seen << "log " + line; },
                     [this] { seen << "panel hidden"; },
                     [] {},
                 }) {
        // Both dialogs answer with whatever the test stored; an unset optional reaches the
        // controller as an empty answer.
        app::AddDialogs dialogs;
        dialogs.open_files = [this](QWidget*, const QString&, const QStringList&) {
            return chosen_files;
        };
        dialogs.choose_directory = [this](QWidget*, const QString&) { return chosen_folder; };
        adding.set_dialogs(dialogs);
    }

    // Creates missing parent directories first so names such as "folder/bad.avi" work, writes the
    // one-byte content "x" and returns the full path as the list will show it.
    QString make_file(const QString& name) {
        const std::filesystem::path path = dir.path() / name.toStdString();
        std::filesystem::create_directories(path.parent_path());
        velmora::testing::write_file(path, "x");
        return QString::fromStdString(path.string());
    }

    // Hands the probed files over until the command and those queued after it have ended.
    void finish_adding() {
        // Each round waits up to 10 seconds for the wake descriptor to become readable and then
        // pumps; on a timeout QVERIFY fails the test and returns from this function instead of
        // looping forever.
        while (adding.adding()) {
            pollfd wake{engine.queue.wake_fd(), POLLIN, 0};
            QVERIFY(::poll(&wake, 1, 10'000) == 1);
            engine.queue.pump();
        }
    }

    // Declared first, so the files outlive every other member that may still refer to them.
    velmora::testing::TempDir dir;
    ScriptedEngine engine;
    jobs::JobList job_list;
    // Views job_list, which is declared before it and so already constructed.
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    QStringList seen;
    // Stays empty until a test chooses files; open_files then returns it as given.
    std::optional<QStringList> chosen_files;
    std::optional<QString> chosen_folder;
    // Declared last: it is constructed after every member passed to it and destroyed before any of
    // them.
    AddingController adding;
};

// Records removals and clears as strings; running() reports running_now, which a test flips to act
// as a conversion in progress.
class RecordingTasks final : public app::JobTasks {
  public:
    void remove_task(int task) override { seen << QString("remove %1").arg(task); }
    void clear_tasks() override { seen << "clear"; }
    bool running() const override { return running_now; }
    QStringList seen;
    bool running_now = false;
};

// Rows "/in/a.avi" ... with task numbers 1 ... and output names a.mp4 ...
void fill(jobs::JobListView& list, const QStringList& names) {
    // task_number is taken from the row count before the append, so on an empty list the rows get
    // 1, 2, 3 in order; input_record.FileName mirrors input_file so tests can check that records
    // travel with their rows.
    for (const QString& name : names) {
        jobs::Job job;
        job.input_file = "/in/" + name.toStdString() + ".avi";
        job.task_number = list.row_count() + 1;
        job.output_file = name.toStdString() + ".mp4";
        job.input_record.FileName = job.input_file;
        list.jobs().append(std::move(job));
    }
}

}  // namespace

// refused_output_names is data-driven: QTest runs it once per row of refused_output_names_data.
class JobListTest : public QObject {
    Q_OBJECT
  private slots:
    // adding
    void several_files_are_added_last_first_with_the_preset_each();
    void unreadable_files_are_skipped_and_a_refused_one_ends_the_command();
    void a_folder_without_usable_files_says_so_and_gives_the_controls_back();
    void engine_libraries_that_do_not_load_end_the_command_before_its_dialog();
    void named_paths_wait_for_the_add_group();
    // editing
    void removing_renumbers_the_later_tasks();
    void removing_nothing_and_moving_during_a_run_change_nothing();
    void clearing_empties_list_and_tasks();
    // renaming
    void refused_output_names_data();
    void refused_output_names();
    void a_typed_name_becomes_the_rows_output();
};

// Files a then b are chosen; the expected captions are b then a because the last chosen file is
// probed first.
void JobListTest::several_files_are_added_last_first_with_the_preset_each() {
    AddingBench bench;
    bench.chosen_files = QStringList{bench.make_file("a.avi"), bench.make_file("b.avi")};
    bench.adding.add_several_files();
    // While the files are probed, the list neither grows from elsewhere nor is edited or run.
    for (ControlGroup group :
         {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear, ControlGroup::Start}) {
        QCOMPARE(bench.groups.state(group), GroupState::Disabled);
    }
    bench.finish_adding();
    QCOMPARE(captions(bench.list),
             QStringList({bench.chosen_files->at(1), bench.chosen_files->at(0)}));
    // Row 0 is b, and its preset code comes from the bench's third step.
    QCOMPARE(bench.list.cell(0, jobs::PresetCode), QString("101"));
    QCOMPARE(bench.job_list.size(), 2);
    // The selection ends on row 1, the row for a, the file handled last.
    QCOMPARE(bench.list.selected_index(), 1);
    // Two resets come first, then preset and panel-hidden per file in the order b, a.
    QCOMPARE(bench.seen, QStringList({"reset", "reset", "preset b.avi", "panel hidden",
                                      "preset a.avi", "panel hidden"}));
    for (ControlGroup group :
         {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear, ControlGroup::Start}) {
        QCOMPARE(bench.groups.state(group), GroupState::Enabled);
    }
}

void JobListTest::unreadable_files_are_skipped_and_a_refused_one_ends_the_command() {
    AddingBench bench;
    // The last file is probed first: "c" is added, "bad" skipped, "refused" ends the command
    // before "a".
    bench.chosen_files = QStringList{bench.make_file("a.avi"), bench.make_file("refused.avi"),
                                     bench.make_file("bad.avi"), bench.make_file("c.avi")};
    // Probing order c, bad, refused, a: c becomes a row, bad is logged as skipped, refused stops
    // the command so a never reaches make_job.
    bench.adding.add_several_files();
    bench.finish_adding();
    QCOMPARE(captions(bench.list), QStringList({bench.chosen_files->at(3)}));
    QVERIFY(bench.seen.contains("log skipped " + bench.chosen_files->at(2)));
}

void JobListTest::a_folder_without_usable_files_says_so_and_gives_the_controls_back() {
    AddingBench bench;
    // Start is disabled beforehand so the test can tell that an empty folder leaves it disabled
    // instead of switching it on.
    bench.groups.set(ControlGroup::Start, GroupState::Disabled);
    // The folder's only file has "bad" in its path, so its probe fails and no job is made.
    bench.make_file("folder/bad.avi");
    bench.chosen_folder = QString::fromStdString((bench.dir.path() / "folder").string());
    bench.adding.add_folder();
    bench.finish_adding();
    QCOMPARE(bench.list.row_count(), 0);
    // Exactly one box, an information box, is expected; its title and text are compared as
    // written.
    QCOMPARE(bench.boxes.shown,
             QStringList({"information|提示|在该目录没有发现可以用的视频或音频文件！"}));
    // Nothing was added: each group is as it was before the command.
    QCOMPARE(bench.groups.state(ControlGroup::Add), GroupState::Enabled);
    QCOMPARE(bench.groups.state(ControlGroup::Start), GroupState::Disabled);
}

void JobListTest::engine_libraries_that_do_not_load_end_the_command_before_its_dialog() {
    AddingBench bench;
    // A non-empty error makes load_libraries fail.
    bench.engine.libraries_error = "no LibAV";
    bool asked = false;
    app::AddDialogs dialogs;
    // Only open_file is set; if the controller reached its dialog, asked would turn true.
    dialogs.open_file = [&asked](QWidget*, const QString&, const QStringList&) {
        asked = true;
        return std::optional<QString>();
    };
    bench.adding.set_dialogs(dialogs);
    bench.adding.add_one_file();
    QVERIFY(!asked);
    // The reset step runs and the library error is logged as it stands, with no preset applied.
    QCOMPARE(bench.seen, QStringList({"reset", "log no LibAV"}));
    QVERIFY(!bench.adding.adding());
}

void JobListTest::named_paths_wait_for_the_add_group() {
    AddingBench bench;
    const QString file = bench.make_file("a.avi");
    bench.groups.set(ControlGroup::Add, GroupState::Disabled);
    // With the Add group disabled nothing starts, which adding() confirms right after.
    bench.adding.add_named_paths({file});
    QVERIFY(!bench.adding.adding());

    bench.groups.set(ControlGroup::Add, GroupState::Enabled);
    bench.make_file("folder/b.avi");
    // The folder is named before the file, yet the file's row is expected first.
    bench.adding.add_named_paths(
        {QString::fromStdString((bench.dir.path() / "folder").string()), file});
    bench.finish_adding();
    // The files first, then each folder.
    QCOMPARE(bench.list.row_count(), 2);
    QCOMPARE(bench.list.caption(0), file);
    // Compared by suffix because the caption begins with the temporary directory's path.
    QVERIFY(bench.list.caption(1).endsWith("folder/b.avi"));
}

void JobListTest::removing_renumbers_the_later_tasks() {
    RecordingTasks tasks;
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    QStringList seen;
    // The second step records "empty"; the first is a no-op here.
    app::EditingController editing(tasks, list, groups, boxes, nullptr,
                                   {[] {}, [&seen] { seen << "empty"; }});
    fill(list, {"a", "b", "c"});
    list.select_row(1);
    editing.remove_selected();
    // Row 1 held task number 2, but the recorded removal is "remove 1", the row index.
    QCOMPARE(tasks.seen, QStringList({"remove 1"}));
    QCOMPARE(captions(list), QStringList({"/in/a.avi", "/in/c.avi"}));
    QCOMPARE(list.cell(0, jobs::TaskNumber), QString("1"));
    // c was task 3 and is now numbered 2, matching its new row.
    QCOMPARE(list.cell(1, jobs::TaskNumber), QString("2"));
    QCOMPARE(list.jobs().at(1).input_record.FileName, std::string("/in/c.avi"));
    QCOMPARE(list.selected_index(), 0);

    // Row 0 is selected and removed twice, emptying the list; the empty step must run only once,
    // after the last row goes.
    for (int row : {0, 0}) {
        list.select_row(row);
        editing.remove_selected();
    }
    QCOMPARE(seen, QStringList({"empty"}));
    QCOMPARE(groups.state(ControlGroup::Start), GroupState::Disabled);
    QCOMPARE(groups.state(ControlGroup::Edit), GroupState::Disabled);
}

void JobListTest::removing_nothing_and_moving_during_a_run_change_nothing() {
    RecordingTasks tasks;
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    app::EditingController editing(tasks, list, groups, boxes, nullptr, {[] {}, [] {}});
    fill(list, {"a", "b"});
    // Nothing is selected after fill, so removal shows a message box and keeps both rows.
    editing.remove_selected();
    QCOMPARE(boxes.shown, QStringList({"information|提示|请先选择您需要删除的项目！"}));
    QCOMPARE(list.row_count(), 2);

    list.select_row(0);
    // While tasks report running, moving leaves the order unchanged.
    tasks.running_now = true;
    editing.move_selected(+1);
    QCOMPARE(captions(list), QStringList({"/in/a.avi", "/in/b.avi"}));
    tasks.running_now = false;
    editing.move_selected(+1);
    QCOMPARE(captions(list), QStringList({"/in/b.avi", "/in/a.avi"}));
    // The input record moved with its row, not only the caption.
    QCOMPARE(list.jobs().at(0).input_record.FileName, std::string("/in/b.avi"));
    QCOMPARE(list.selected_index(), 1);
    // Past the last row nothing moves.
    editing.move_selected(+1);
    QCOMPARE(list.selected_index(), 1);
}

void JobListTest::clearing_empties_list_and_tasks() {
    RecordingTasks tasks;
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    QStringList seen;
    app::EditingController editing(tasks, list, groups, boxes, nullptr,
                                   {[] {}, [&seen] { seen << "empty"; }});
    fill(list, {"a"});
    // Add is disabled before clearing; afterwards it is expected enabled again and Clear disabled.
    groups.set(ControlGroup::Add, GroupState::Disabled);
    editing.clear();
    QCOMPARE(tasks.seen, QStringList({"clear"}));
    QCOMPARE(list.row_count(), 0);
    QCOMPARE(seen, QStringList({"empty"}));
    QCOMPARE(groups.state(ControlGroup::Add), GroupState::Enabled);
    QCOMPARE(groups.state(ControlGroup::Clear), GroupState::Disabled);
    QVERIFY(list.jobs().empty());
}

void JobListTest::refused_output_names_data() {
    // An empty refusal column means the name is accepted.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("slash") << "x/y.mp4"
                           << "输出文件名中不能包含“/”，请重新输入！";
    // The rename steps give "/in" as the output folder, so "a.avi" would put row 0's output on its
    // own input "/in/a.avi".
    QTest::newRow("own input") << "a.avi"
                               << "输出文件不能是它的输入文件，请重新输入！";
    // "b.mp4" is already row 1's output.
    QTest::newRow("other row's output") << "b.mp4"
                                        << "列表中的其他项目已使用这个输出文件名，请重新输入！";
    // A row may keep its own current output name.
    QTest::newRow("own output") << "a.mp4"
                                << "";
    QTest::newRow("new name") << "new.mp4"
                              << "";
}

void JobListTest::refused_output_names() {
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    Boxes boxes;
    // The editor is a child of the list's viewport, as the controller uses it over the rows.
    QLineEdit editor(list.viewport());
    app::RenameController rename(editor, list, boxes, nullptr,
                                 {[] { return QString("/in"); }, [] { return QString(".mp4"); }});
    fill(list, {"a", "b"});
    // Every name is checked for row 0, the "a" row.
    QCOMPARE(rename.refusal_of_output_name(0, name), refusal);
}

void JobListTest::a_typed_name_becomes_the_rows_output() {
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    Boxes boxes;
    QLineEdit editor(list.viewport());
    // Hidden first, so isHidden() shows whether rename_selected opened the editor.
    editor.hide();
    app::RenameController rename(editor, list, boxes, nullptr,
                                 {[] { return QString("/out"); }, [] { return QString(".mp4"); }});
    fill(list, {"a", "b"});
    // Without a selection only an information box appears and the editor stays hidden.
    rename.rename_selected();
    QCOMPARE(boxes.shown, QStringList({"information|提示|请先选中您需要重命名的项目！"}));
    QVERIFY(editor.isHidden());

    list.select_row(1);
    rename.rename_selected();
    QVERIFY(!editor.isHidden());
    // The editor offers the output name without its ".mp4" extension.
    QCOMPARE(editor.text(), QString("b"));

    // A name another row uses keeps the editor open with it.
    editor.setText("a");
    // With the ".mp4" extension step, "a" becomes "a.mp4", row 0's output, so the commit is
    // refused and the row keeps "b.mp4".
    rename.commit();
    QVERIFY(!editor.isHidden());
    QCOMPARE(list.cell(1, jobs::OutputFile), QString("b.mp4"));

    editor.setText("renamed");
    rename.commit();
    QVERIFY(editor.isHidden());
    QCOMPARE(list.cell(1, jobs::OutputFile), QString("renamed.mp4"));
    // The output record joins the "/out" folder step with the typed name and the extension.
    QCOMPARE(list.jobs().at(1).output_record.FileName, std::string("/out/renamed.mp4"));
}

QTEST_MAIN(JobListTest)
#include "job_list_test.moc"
