// The run control on a recording engine, a bare job list and control groups without members:
// what a start, a stop, the progress and the run's end do, and in which order.
#include <QTest>

#include <filesystem>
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
    QStringList seen;
};

class RecordingEngine final : public velmora::app::RunEngine {
  public:
    explicit RecordingEngine(Events& events) : events_(events) {}
    void clear_tasks() override { events_.seen << "clear"; }
    std::optional<std::string> load_tasks(jobs::JobList& jobs, const std::string& output_folder,
                                          media::ExistingOutputFile) override {
        events_.seen << QString("load %1 rows into %2")
                            .arg(jobs.size())
                            .arg(QString::fromStdString(output_folder));
        return problem;
    }
    void set_thread_priority(media::TThreadPriority priority) override {
        events_.seen << QString("priority %1").arg(static_cast<int>(priority));
    }
    void on_progress(std::function<void(const media::TProgressInfo&)> handler) override {
        events_.seen << "progress handler";
        progress = std::move(handler);
    }
    void on_terminate(std::function<void(const media::TTerminateInfo&)> handler) override {
        events_.seen << "terminate handler";
        terminate = std::move(handler);
    }
    void start(int simultaneous) override { events_.seen << QString("start %1").arg(simultaneous); }
    void pause() override { events_.seen << "pause"; }
    void resume() override { events_.seen << "resume"; }
    void stop_and_wait() override { events_.seen << "stop"; }

    std::optional<std::string> problem;
    std::function<void(const media::TProgressInfo&)> progress;
    std::function<void(const media::TTerminateInfo&)> terminate;

  private:
    Events& events_;
};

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
    Bench() : engine(events) {
        for (const char* input : {"/in/a.avi", "/in/b.avi"}) {
            jobs::Job job;
            job.input_file = input;
            job_list.append(std::move(job));
        }
        std::filesystem::create_directories(data.path() / "sounds");
        velmora::testing::write_file(data.path() / "sounds" / "ring001.wav", "RIFF");
        run.emplace(engine, list, groups,
                    velmora::app::RunServices{boxes, nullptr, "Title", desktop,
                                              QString::fromStdString(data.path().string())},
                    velmora::app::RunWindowSteps{
                        [this] { return adding; },
                        [this] { events.seen << "hold presets"; },
                        [this] { events.seen << "release presets"; },
                        [this](ShownRunButton shown) {
                            events.seen
                                << (shown == ShownRunButton::Pause ? "show pause" : "show resume");
                        },
                        [] { return QString("/out"); },
                        [this] { events.seen << "open output folder"; },
                    });
    }

    QString wav() const { return QString::fromStdString(data.file("sounds/ring001.wav")); }

    velmora::testing::TempDir data;
    Events events;
    RecordingEngine engine;
    jobs::JobList job_list;
    jobs::JobListView list{job_list};
    ControlGroups groups;
    Boxes boxes;
    Desktop desktop;
    Options options;
    bool adding = false;
    std::optional<RunController> run;
};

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
    void a_row_that_cannot_become_a_task_keeps_the_run_from_starting();
    void start_waits_for_an_add_command_and_for_the_options();
    void closing_window_gets_no_notifications_of_a_later_start();
    void stop_pause_and_resume_switch_their_controls_before_the_engine();
    void progress_fills_only_its_own_row();
    void task_end_marks_a_finished_row_and_warns_of_a_failure();
    void run_end_gives_the_controls_back_and_runs_the_chosen_action_data();
    void run_end_gives_the_controls_back_and_runs_the_chosen_action();
    void each_job_keeps_how_its_conversion_went();
};

// The state of each job after progress, a finished and a failed task, and a stop or a run end
// that leaves a started job unfinished; and which of these changes the saved list follows.
void RunControlTest::each_job_keeps_how_its_conversion_went() {
    struct Changes final : jobs::JobListObserver {
        void changed(int row, jobs::JobChange change) override {
            if (change == jobs::JobChange::RunState) {
                seen << QString("state %1").arg(row);
            }
        }
        QStringList seen;
    };
    for (const bool stopped : {true, false}) {
        Bench bench;
        bench.job_list.append(jobs::Job{});  // a third job
        Changes changes;
        bench.job_list.add_observer(changes);
        bench.run->start();
        media::TProgressInfo progress;
        progress.CurrentDuration = 1'000'000;
        progress.TotalDuration = 4'000'000;
        for (int task : {0, 0, 1, 2}) {
            progress.TaskIndex = task;
            bench.engine.progress(progress);
        }
        QVERIFY(bench.job_list.at(0).run_state == jobs::RunState::Converting);
        QCOMPARE(bench.list.cell(0, jobs::Progress), QString("25%"));
        media::TTerminateInfo ended;
        ended.TaskIndex = 0;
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
            bench.engine.terminate(media::TTerminateInfo{-1, true, false, {}, {}});
        }
        QVERIFY(bench.job_list.at(0).run_state == jobs::RunState::Finished);
        QCOMPARE(bench.list.cell(0, jobs::Progress), QString("100%"));
        QVERIFY(bench.job_list.at(1).run_state == jobs::RunState::Failed);
        QCOMPARE(bench.list.cell(1, jobs::Progress), QString("25%"));
        QVERIFY(bench.job_list.at(2).run_state == jobs::RunState::NotConverted);
        // Each job's start and end is a change of state; the progress between them is not.
        QCOMPARE(changes.seen,
                 QStringList({"state 0", "state 1", "state 2", "state 0", "state 1", "state 2"}));
        bench.job_list.remove_observer(changes);
    }
}

void RunControlTest::start_builds_the_tasks_then_switches_the_controls_and_runs() {
    Bench bench;
    bench.run->set_options(&bench.options);
    bench.run->start();
    QCOMPARE(bench.events.seen,
             QStringList({"priority 1", "clear", "load 2 rows into /out", "hold presets",
                          "show pause", "progress handler", "terminate handler", "start 4"}));
    expect_states(bench.groups, {{ControlGroup::Add, GroupState::Disabled},
                                 {ControlGroup::Edit, GroupState::Disabled},
                                 {ControlGroup::Clear, GroupState::Disabled},
                                 {ControlGroup::Start, GroupState::Disabled},
                                 {ControlGroup::Stop, GroupState::Enabled},
                                 {ControlGroup::Pause, GroupState::Enabled},
                                 {ControlGroup::Resume, GroupState::Disabled}});
    QVERIFY(bench.boxes.shown.isEmpty());
}

void RunControlTest::a_row_that_cannot_become_a_task_keeps_the_run_from_starting() {
    Bench bench;
    bench.engine.problem = "第2行: bad";
    bench.run->start();
    QCOMPARE(bench.events.seen, QStringList({"priority 3", "clear", "load 2 rows into /out"}));
    QCOMPARE(bench.boxes.shown, QStringList({"error|Title|第2行: bad"}));
    expect_states(bench.groups, {{ControlGroup::Add, GroupState::Enabled},
                                 {ControlGroup::Start, GroupState::Enabled},
                                 {ControlGroup::Stop, GroupState::Enabled}});

    // An empty list builds no tasks and asks nothing of the rows.
    bench.events.seen.clear();
    bench.job_list.clear();
    QVERIFY(bench.run->build_tasks());
    QCOMPARE(bench.events.seen, QStringList({"clear"}));
}

void RunControlTest::start_waits_for_an_add_command_and_for_the_options() {
    Bench bench;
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
    QCOMPARE(bench.events.seen, QStringList({"pause", "resume", "release presets", "stop"}));
}

void RunControlTest::progress_fills_only_its_own_row() {
    Bench bench;
    bench.run->start();
    media::TProgressInfo info;
    info.TaskIndex = 1;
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
        info.TaskIndex = index;
        bench.engine.progress(info);
    }
    QVERIFY(bench.list.cell(0, jobs::JobColumn::Progress).isEmpty());
    QCOMPARE(bench.list.cell(1, jobs::JobColumn::Progress), QString("50%"));
}

void RunControlTest::task_end_marks_a_finished_row_and_warns_of_a_failure() {
    Bench bench;
    bench.run->start();
    media::TTerminateInfo ended;
    ended.TaskIndex = 0;
    ended.Finished = true;
    bench.engine.terminate(ended);
    QCOMPARE(bench.list.cell(0, jobs::JobColumn::Progress), QString("100%"));
    QVERIFY(bench.boxes.shown.isEmpty());

    media::TTerminateInfo failed;
    failed.TaskIndex = 1;
    failed.Exception = true;
    failed.ExceptionMsg = "disk full";
    failed.Kind = media::FailureKind::disk_full;
    bench.engine.terminate(failed);
    QVERIFY(bench.list.cell(1, jobs::JobColumn::Progress).isEmpty());
    QCOMPARE(bench.boxes.shown.size(), 1);
    QVERIFY(bench.boxes.shown[0].startsWith("warning|Title|"));
    QVERIFY(bench.boxes.shown[0].contains("disk full"));
    // A task's end is not the run's end: the run's controls stay as they are.
    QCOMPARE(bench.groups.state(ControlGroup::Stop), GroupState::Enabled);
}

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

    expect_states(bench.groups, {{ControlGroup::Edit, GroupState::Disabled},
                                 {ControlGroup::Clear, GroupState::Enabled},
                                 {ControlGroup::Stop, GroupState::Disabled},
                                 {ControlGroup::Pause, GroupState::Disabled},
                                 {ControlGroup::Resume, GroupState::Disabled}});
    QCOMPARE(bench.events.seen.value(0), QString("release presets"));
    QCOMPARE(bench.events.seen.contains("open output folder"), action == "open output folder");
    QCOMPARE(bench.desktop.power_offs, action == "power off" ? 1 : 0);
    QCOMPARE(bench.desktop.sounds, action == "sound" ? QStringList{bench.wav()} : QStringList{});
    QVERIFY(bench.boxes.shown.isEmpty());
}

QTEST_MAIN(RunControlTest)
#include "run_control_test.moc"
