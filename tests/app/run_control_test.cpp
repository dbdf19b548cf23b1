// The run control on a recording engine, a bare job list and control groups without members:
// what a start, a stop, the progress and the run's end do, and in which order.
#include <QTest>

#include <filesystem>
#include <map>
#include <optional>

#include "app/run_control/run_controller.h"
#include "jobs/job_columns.h"
#include "jobs/job_list_view.h"
#include "platform_fakes.h"
#include "support/temp_dir.h"

using velmora::app::ControlGroup;
using velmora::app::ControlGroups;
using velmora::app::GroupState;
using velmora::app::RunController;
using velmora::app::ShownRunButton;
using velmora::settings::AfterDone;
namespace media = velmora::media;
namespace jobs = velmora::jobs;

namespace {

// Every call of the engine and of the window's steps, in order, in one list.
struct Events {
    // Shared by the engine and the window steps, so their relative order shows in one list.
    QStringList seen;
};

// load_tasks turns every row not listed in refused into a task, in row order. Refused rows are
// reported with their reason as input_missing, so task indices count only the accepted rows.
class RecordingEngine final : public velmora::app::RunEngine {
  public:
    explicit RecordingEngine(Events& events) : events_(events) {}
    void clear_tasks() override { events_.seen << "clear"; }
    velmora::app::RunTasks load_tasks(jobs::JobList& jobs, const std::string& output_folder,
                                      media::ExistingOutputFile) override {
        events_.seen << QString("load %1 rows into %2")
                            .arg(jobs.size())
                            .arg(QString::fromStdString(output_folder));
        velmora::app::RunTasks tasks;
        for (int row = 0; row < jobs.size(); ++row) {
            // Row 0 refused and rows 1 and 2 accepted give task_rows {1, 2}: task 0 is row 1 and
            // task 1 is row 2.
            if (const auto problem = refused.find(row); problem != refused.end()) {
                tasks.refused.push_back({row, problem->second, media::FailureKind::input_missing});
            } else {
                tasks.task_rows.push_back(row);
            }
        }
        return tasks;
    }
    // Recorded as its integer. The tests expect 1 with the Options below and 3 when no options
    // were set.
    void set_thread_priority(media::TThreadPriority priority) override {
        events_.seen << QString("priority %1").arg(static_cast<int>(priority));
    }
    // Keeping the handler lets a test call progress and terminate as the engine would. Both stay
    // empty if the controller never registers them.
    void on_progress(std::function<void(const media::TProgressInfo&)> handler) override {
        events_.seen << "progress handler";
        progress = std::move(handler);
    }
    void on_terminate(std::function<void(const media::TTerminateInfo&)> handler) override {
        events_.seen << "terminate handler";
        terminate = std::move(handler);
    }
    // Records how many tasks run at once: 4 from the options' thread count text, 1 without
    // options.
    void start(int simultaneous) override { events_.seen << QString("start %1").arg(simultaneous); }
    void pause() override { events_.seen << "pause"; }
    void resume() override { events_.seen << "resume"; }
    void stop_and_wait() override { events_.seen << "stop"; }

    std::map<int, std::string> refused;  // rows that cannot become tasks, with the reason
    std::function<void(const media::TProgressInfo&)> progress;
    std::function<void(const media::TTerminateInfo&)> terminate;

  private:
    Events& events_;
};

// Lowest priority, "4" threads and numbered names for existing outputs. after_done returns choice,
// so a test can change it during a run.
class Options final : public velmora::app::RunOptions {
  public:
    media::TThreadPriority thread_priority() const override {
        return media::TThreadPriority::tpLowest;
    }
    QString thread_count_text() const override { return "4"; }
    AfterDone after_done() const override { return choice; }
    media::ExistingOutputFile existing_output() const override {
        return media::ExistingOutputFile::take_numbered_name;
    }
    AfterDone choice = AfterDone::Nothing;
};

using Boxes = velmora::testing::FakeBoxes;
using Desktop = velmora::testing::FakeDesktop;

// A run control over two job rows, with everything it reaches recorded.
struct Bench {
    // Two jobs, /in/a.avi in row 0 and /in/b.avi in row 1, with no other fields set.
    Bench() : engine(events) {
        for (const char* input : {"/in/a.avi", "/in/b.avi"}) {
            jobs::Job job;
            job.input_file = input;
            job_list.append(std::move(job));
        }
        // A sounds folder holding ring001.wav under the data folder. The run's end is expected to
        // play it when PlaySound is chosen.
        std::filesystem::create_directories(data.path() / "sounds");
        velmora::testing::write_file(data.path() / "sounds" / "ring001.wav", "RIFF");
        // Built with emplace once the jobs and the data folder exist. The steps report adding,
        // record holding and releasing the presets and the shown run button, give /out as the
        // output folder, record opening it, and keep each status in statuses.
        run.emplace(
            engine, list, groups,
            velmora::app::RunServices{boxes, nullptr, "Title", desktop,
                                      QString::fromStdString(data.path().string())},
            velmora::app::RunWindowSteps{
                [this] { return adding; },
                [this] { events.seen << "hold presets"; },
                [this] { events.seen << "release presets"; },
                [this](ShownRunButton shown) {
                    events.seen << (shown == ShownRunButton::Pause ? "show pause" : "show resume");
                },
                [] { return QString("/out"); },
                [this] { events.seen << "open output folder"; },
                [this](const velmora::app::RunStatus& status) { statuses.push_back(status); },
            });
    }

    // The full path the desktop is expected to receive when the sound is played.
    QString wav() const { return QString::fromStdString(data.file("sounds/ring001.wav")); }

    velmora::testing::TempDir data;
    Events events;
    RecordingEngine engine;
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    Desktop desktop;
    // Only used by the tests that call set_options; the others run with no options.
    Options options;
    bool adding = false;
    std::vector<velmora::app::RunStatus> statuses;
    // Declared last, so it is destroyed before every member it holds references to.
    std::optional<RunController> run;
};

// On a mismatch, QCOMPARE returns from this helper only, but the test is still marked failed.
void expect_states(const ControlGroups& groups,
                   std::initializer_list<std::pair<ControlGroup, GroupState>> states) {
    for (const auto& [group, state] : states) {
        QCOMPARE(groups.state(group), state);
    }
}

}  // namespace

class RunControlTest : public QObject {
    Q_OBJECT
  private slots:
    void start_builds_the_tasks_then_switches_the_controls_and_runs();
    void a_job_that_cannot_become_a_task_fails_alone();
    void notifications_follow_a_job_that_moved();
    void start_waits_for_an_add_command_and_for_the_options();
    void closing_window_gets_no_notifications_of_a_later_start();
    void stop_pause_and_resume_switch_their_controls_before_the_engine();
    void progress_fills_only_its_own_row();
    void task_end_marks_the_row_and_holds_nothing();
    void run_end_gives_the_controls_back_and_runs_the_chosen_action_data();
    void run_end_gives_the_controls_back_and_runs_the_chosen_action();
    void each_job_keeps_how_its_conversion_went();
};

// The state of each job after progress, a finished and a failed task, and a stop or a run end
// that leaves a started job unfinished; and which of these changes the saved list follows.
void RunControlTest::each_job_keeps_how_its_conversion_went() {
    // Counts only RunState changes, so progress writes do not appear in seen.
    struct Changes final : jobs::JobListObserver {
        void changed(int row, jobs::JobChange change) override {
            if (change == jobs::JobChange::RunState) {
                seen << QString("state %1").arg(row);
            }
        }
        QStringList seen;
    };
    // The same run ends once by stop and once by the engine's end of the run; both must leave the
    // jobs in the same states.
    for (const bool stopped : {true, false}) {
        Bench bench;
        // A third job with no input. It is not refused, so it becomes task 2.
        bench.job_list.append(jobs::Job{});  // a third job
        Changes changes;
        bench.job_list.add_observer(changes);
        bench.run->start();
        media::TProgressInfo progress;
        progress.CurrentDuration = 1'000'000;
        progress.TotalDuration = 4'000'000;
        // Task 0 reports twice and tasks 1 and 2 once each, every time at 1 of 4 s, which is 25%.
        // Only each task's first report changes its state.
        for (int task : {0, 0, 1, 2}) {
            progress.TaskIndex = task;
            bench.engine.progress(progress);
        }
        QVERIFY(bench.job_list.at(0).run_state == jobs::RunState::Converting);
        QCOMPARE(bench.list.cell(0, jobs::Progress), QString("25%"));
        media::TTerminateInfo ended;
        ended.TaskIndex = 0;
        // Task 0 finishes, and task 1 ends with an exception and a message.
        ended.Finished = true;
        bench.engine.terminate(ended);
        ended.TaskIndex = 1;
        ended.Finished = false;
        ended.Exception = true;
        ended.ExceptionMsg = "broken";
        bench.engine.terminate(ended);
        if (stopped) {
            bench.run->stop();
        } else {
            // Instead of a stop, the engine reports the end of the whole run.
            bench.engine.terminate(media::TTerminateInfo{-1, true, false, {}, {}});
        }
        QVERIFY(bench.job_list.at(0).run_state == jobs::RunState::Finished);
        QCOMPARE(bench.list.cell(0, jobs::Progress), QString("100%"));
        QVERIFY(bench.job_list.at(1).run_state == jobs::RunState::Failed);
        // A failed job says so where its progress stood; its progress texts stay underneath.
        QCOMPARE(bench.list.cell(1, jobs::Progress), QString("失败"));
        QCOMPARE(QString::fromStdString(bench.job_list.at(1).progress.progress), QString("25%"));
        // Job 2 started and never finished, so either ending puts it back to NotConverted.
        QVERIFY(bench.job_list.at(2).run_state == jobs::RunState::NotConverted);
        // Each job's start and end is a change of state; the progress between them is not.
        QCOMPARE(changes.seen,
                 QStringList({"state 0", "state 1", "state 2", "state 0", "state 1", "state 2"}));
        // changes is destroyed at the end of the loop body, before bench and its job list, so it
        // is taken off the list first.
        bench.job_list.remove_observer(changes);
    }
}

void RunControlTest::start_builds_the_tasks_then_switches_the_controls_and_runs() {
    Bench bench;
    bench.run->set_options(&bench.options);
    bench.run->start();
    // Priority, a cleared and reloaded task list, presets held and the pause button shown, all
    // before the handlers are set and the engine starts four tasks at once.
    QCOMPARE(bench.events.seen,
             QStringList({"priority 1", "clear", "load 2 rows into /out", "hold presets",
                          "show pause", "progress handler", "terminate handler", "start 4"}));
    // During a run only Stop and Pause are enabled.
    expect_states(bench.groups, {{ControlGroup::Add, GroupState::Disabled},
                                 {ControlGroup::Edit, GroupState::Disabled},
                                 {ControlGroup::Clear, GroupState::Disabled},
                                 {ControlGroup::Start, GroupState::Disabled},
                                 {ControlGroup::Stop, GroupState::Enabled},
                                 {ControlGroup::Pause, GroupState::Enabled},
                                 {ControlGroup::Resume, GroupState::Disabled}});
    QVERIFY(bench.boxes.shown.isEmpty());
}

void RunControlTest::a_job_that_cannot_become_a_task_fails_alone() {
    Bench bench;
    bench.job_list.append(jobs::Job{});  // a third job
    // An earlier run's failure of a job is not its state in the new run.
    bench.job_list.edit(2, jobs::JobChange::RunState, [](jobs::Job& job) {
        // Row 2 starts the run marked as failed, with a reason, from an earlier run.
        job.run_state = jobs::RunState::Failed;
        job.failure_reason = "earlier";
    });
    bench.engine.refused = {{0, "输入文件不存在：/in/a.avi"}};
    bench.run->start();
    // Priority 3 and start 1 below show the run went ahead without options, with two tasks.
    QCOMPARE(bench.events.seen.mid(0, 3),
             QStringList({"priority 3", "clear", "load 3 rows into /out"}));
    QVERIFY(bench.events.seen.contains("start 1"));
    QVERIFY(bench.boxes.shown.isEmpty());
    // The refused row fails alone, keeps the engine's reason, and brings up no box.
    QVERIFY(bench.job_list.at(0).run_state == jobs::RunState::Failed);
    QCOMPARE(bench.list.cell(0, jobs::Progress), QString("失败"));
    QCOMPARE(QString::fromStdString(bench.job_list.at(0).failure_reason),
             QString("输入文件不存在：/in/a.avi"));
    // start clears row 2's earlier failure and its reason.
    QVERIFY(bench.job_list.at(2).run_state == jobs::RunState::NotConverted);
    QVERIFY(bench.job_list.at(2).failure_reason.empty());
    QVERIFY(bench.run->in_progress());

    // The engine's task 0 is the second row, task 1 the third.
    media::TProgressInfo info;
    info.TaskIndex = 0;
    info.CurrentDuration = 1'000'000;
    info.TotalDuration = 2'000'000;
    bench.engine.progress(info);
    QCOMPARE(bench.list.cell(1, jobs::Progress), QString("50%"));
    QCOMPARE(bench.list.cell(0, jobs::Progress), QString("失败"));
    // The summary counts all three rows as tasks and the refused one as failed.
    QCOMPARE(bench.statuses.back().summary.tasks, 3);
    QCOMPARE(bench.statuses.back().summary.failed, 1);

    // When no job can become a task, the run does not start and the box says why.
    Bench none;
    // Both rows are refused, so there is no task and no start. One error box lists every reason,
    // and the list's controls stay usable.
    none.engine.refused = {{0, "reason a"}, {1, "reason b"}};
    none.run->start();
    QVERIFY(!none.events.seen.contains("start 1"));
    QCOMPARE(none.boxes.shown.size(), 1);
    QVERIFY(none.boxes.shown[0].startsWith("error|Title|"));
    QVERIFY(none.boxes.shown[0].contains("reason a") && none.boxes.shown[0].contains("reason b"));
    QVERIFY(!none.run->in_progress());
    expect_states(none.groups, {{ControlGroup::Add, GroupState::Enabled},
                                {ControlGroup::Start, GroupState::Enabled}});

    // An empty list builds no tasks and asks nothing of the rows.
    bench.events.seen.clear();
    // build_tasks on an empty list clears the engine's tasks, loads nothing, and reports success.
    bench.job_list.clear();
    QVERIFY(bench.run->build_tasks());
    QCOMPARE(bench.events.seen, QStringList({"clear"}));
}

// The move commands work during a run: a task's notifications follow its job to its new row.
void RunControlTest::notifications_follow_a_job_that_moved() {
    Bench bench;
    bench.run->start();
    // Rows 0 and 1 swap during the run, while each task index stays with its job.
    bench.job_list.exchange(0, 1);
    media::TProgressInfo info;
    info.TaskIndex = 0;  // the job of /in/a.avi, now the second row
    info.CurrentDuration = 1'000'000;
    info.TotalDuration = 4'000'000;
    bench.engine.progress(info);
    QCOMPARE(bench.list.caption(1), QString("/in/a.avi"));
    QCOMPARE(bench.list.cell(1, jobs::Progress), QString("25%"));
    QVERIFY(bench.list.cell(0, jobs::Progress).isEmpty());
    media::TTerminateInfo ended;
    ended.TaskIndex = 1;  // /in/b.avi, now the first row
    ended.Exception = true;
    // With no message given, the row's reason still begins with the input-missing text.
    ended.Kind = media::FailureKind::input_missing;
    bench.engine.terminate(ended);
    QCOMPARE(bench.list.cell(0, jobs::Progress), QString("失败"));
    QVERIFY(bench.job_list.at(0).failure_reason.starts_with("输入文件不存在"));
}

void RunControlTest::start_waits_for_an_add_command_and_for_the_options() {
    Bench bench;
    // While a file is being added, start does nothing at all.
    bench.adding = true;
    bench.run->start();
    QVERIFY(bench.events.seen.isEmpty());

    // Without the options dialog: normal priority, one task at a time.
    bench.adding = false;
    bench.run->start();
    QVERIFY(bench.events.seen.contains("priority 3"));
    QCOMPARE(bench.events.seen.last(), QString("start 1"));
}

void RunControlTest::closing_window_gets_no_notifications_of_a_later_start() {
    Bench bench;
    // After close, start still runs the engine but registers no handlers, so no notification
    // reaches the closing window.
    bench.run->close();
    bench.run->start();
    QVERIFY(!bench.events.seen.contains("progress handler"));
    QVERIFY(!bench.events.seen.contains("terminate handler"));
    QCOMPARE(bench.events.seen.last(), QString("start 1"));
}

void RunControlTest::stop_pause_and_resume_switch_their_controls_before_the_engine() {
    Bench bench;
    bench.run->start();
    bench.events.seen.clear();

    bench.run->pause();
    expect_states(bench.groups, {{ControlGroup::Pause, GroupState::Disabled},
                                 {ControlGroup::Resume, GroupState::Enabled}});
    bench.run->resume();
    expect_states(bench.groups, {{ControlGroup::Pause, GroupState::Enabled},
                                 {ControlGroup::Resume, GroupState::Disabled}});
    bench.run->stop();
    QCOMPARE(bench.groups.state(ControlGroup::Stop), GroupState::Disabled);
    // The stop releases the presets before the engine is asked to stop.
    QCOMPARE(bench.events.seen, QStringList({"pause", "resume", "release presets", "stop"}));
    // A stopped run gives the list back as its end does.
    expect_states(bench.groups, {{ControlGroup::Add, GroupState::Enabled},
                                 {ControlGroup::Edit, GroupState::Enabled},
                                 {ControlGroup::Clear, GroupState::Enabled},
                                 {ControlGroup::Start, GroupState::Enabled}});
    QVERIFY(!bench.run->in_progress());
    // The status step reports the stopped phase.
    QVERIFY(bench.statuses.back().phase == velmora::app::RunPhase::stopped);
}

void RunControlTest::progress_fills_only_its_own_row() {
    Bench bench;
    bench.run->start();
    media::TProgressInfo info;
    info.TaskIndex = 1;
    // Task 1 at 5 of 10 s shows 50% and a current time of 00:00:05 in row 1 only.
    info.FPS = 25;
    info.CurrentSize = 3 * 1024 * 1024;
    info.CurrentDuration = 5'000'000;
    info.TotalDuration = 10'000'000;
    bench.engine.progress(info);
    QCOMPARE(bench.list.cell(1, jobs::JobColumn::Progress), QString("50%"));
    QCOMPARE(bench.list.cell(1, jobs::JobColumn::CurrentTime), QString("00:00:05"));
    QVERIFY(bench.list.cell(0, jobs::JobColumn::Progress).isEmpty());

    // Notifications about rows the list does not have change nothing.
    for (int index : {-1, 2}) {
        // -1 and 2 lie outside the two tasks; both reports are ignored.
        info.TaskIndex = index;
        bench.engine.progress(info);
    }
    QVERIFY(bench.list.cell(0, jobs::JobColumn::Progress).isEmpty());
    QCOMPARE(bench.list.cell(1, jobs::JobColumn::Progress), QString("50%"));
}

void RunControlTest::task_end_marks_the_row_and_holds_nothing() {
    Bench bench;
    bench.run->start();
    media::TTerminateInfo ended;
    ended.TaskIndex = 0;
    ended.Finished = true;
    bench.engine.terminate(ended);
    QCOMPARE(bench.list.cell(0, jobs::JobColumn::Progress), QString("100%"));

    media::TTerminateInfo failed;
    failed.TaskIndex = 1;
    failed.Exception = true;
    failed.ExceptionMsg = "disk full";
    failed.Kind = media::FailureKind::disk_full;
    bench.engine.terminate(failed);
    // The row says it failed and why, in the user's words first; no box waits for the user.
    QCOMPARE(bench.list.cell(1, jobs::JobColumn::Progress), QString("失败"));
    // The reason is read as the tooltip of the column right after Progress.
    const QString tip =
        bench.list.model()
            ->data(bench.list.model()->index(1, jobs::Progress + 1), Qt::ToolTipRole)
            .toString();
    QVERIFY2(tip.contains("磁盘空间不足") && tip.contains("disk full"), qPrintable(tip));
    QVERIFY(bench.boxes.shown.isEmpty());
    // A task's end is not the run's end: the run's controls stay as they are.
    QCOMPARE(bench.groups.state(ControlGroup::Stop), GroupState::Enabled);

    // The run's end comes at once; the failures are told in a box that does not wait.
    bench.engine.terminate(media::TTerminateInfo{});
    // A default TTerminateInfo ends the run, and Stop is disabled again.
    QCOMPARE(bench.groups.state(ControlGroup::Stop), GroupState::Disabled);
    // One notice box titled Title, giving the failure count and the failed file's name.
    QCOMPARE(bench.boxes.shown.size(), 1);
    QVERIFY(bench.boxes.shown[0].startsWith("notice|Title|有 1 个文件转换失败"));
    QVERIFY(bench.boxes.shown[0].contains("b.avi"));
    const velmora::app::RunStatus& last = bench.statuses.back();
    QVERIFY(last.phase == velmora::app::RunPhase::ended);
    QCOMPARE(last.summary.converted, 1);
    QCOMPARE(last.summary.failed, 1);
    // percent is 100 although one of the two tasks failed.
    QCOMPARE(last.summary.percent, 100);
    QCOMPARE(last.failed_inputs, std::vector<std::string>{"/in/b.avi"});
}

// Each choice and the action it is expected to cause; "nothing" expects none of the three actions.
void RunControlTest::run_end_gives_the_controls_back_and_runs_the_chosen_action_data() {
    QTest::addColumn<AfterDone>("choice");
    QTest::addColumn<QString>("action");
    QTest::newRow("open folder") << AfterDone::OpenOutputFolder << "open output folder";
    QTest::newRow("shut down") << AfterDone::ShutDown << "power off";
    QTest::newRow("sound") << AfterDone::PlaySound << "sound";
    QTest::newRow("nothing") << AfterDone::Nothing << "";
}

void RunControlTest::run_end_gives_the_controls_back_and_runs_the_chosen_action() {
    QFETCH(AfterDone, choice);
    QFETCH(QString, action);
    Bench bench;
    bench.run->set_options(&bench.options);
    bench.run->start();
    // The choice is read at the run's end, not at its start.
    bench.options.choice = choice;
    bench.events.seen.clear();
    bench.engine.terminate(media::TTerminateInfo{});

    // The list can be edited, added to and run again.
    expect_states(bench.groups, {{ControlGroup::Add, GroupState::Enabled},
                                 {ControlGroup::Edit, GroupState::Enabled},
                                 {ControlGroup::Clear, GroupState::Enabled},
                                 {ControlGroup::Start, GroupState::Enabled},
                                 {ControlGroup::Stop, GroupState::Disabled},
                                 {ControlGroup::Pause, GroupState::Disabled},
                                 {ControlGroup::Resume, GroupState::Disabled}});
    // Releasing the presets is the first thing the run's end does.
    QCOMPARE(bench.events.seen.value(0), QString("release presets"));
    QCOMPARE(bench.events.seen.contains("open output folder"), action == "open output folder");
    QCOMPARE(bench.desktop.power_offs, action == "power off" ? 1 : 0);
    // PlaySound plays ring001.wav from the data folder's sounds.
    QCOMPARE(bench.desktop.sounds, action == "sound" ? QStringList{bench.wav()} : QStringList{});
    QVERIFY(bench.boxes.shown.isEmpty());
}

// Creates the application object and runs every private slot. The moc include follows because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(RunControlTest)
#include "run_control_test.moc"
