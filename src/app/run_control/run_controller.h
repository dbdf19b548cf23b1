// Run control: building the engine's tasks from the job rows, start, pause, resume and stop,
// the rows' progress, and the after-done action when every job is done.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/control_groups.h"
#include "app/run_control/run_engine.h"
#include "app/run_control/run_options.h"
#include "convert/run_overview.h"
#include "jobs/job_list.h"
#include "media/options.h"

class QWidget;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::platform {
class DesktopServices;
class MessageBoxes;
}  // namespace velmora::platform

namespace velmora::app {

// Which of the two run buttons holds the toolbar place they share.
enum class ShownRunButton { Pause, Resume };

// Where the run as a whole stands.
enum class RunPhase { converting, paused, ended, stopped };

struct RunStatus {
    RunPhase phase = RunPhase::converting;
    convert::RunSummary summary;
    // The input files of the run's failed jobs, in the order they failed.
    std::vector<std::string> failed_inputs;
};

// The window's parts a run reaches beyond the job list and the control groups.
struct RunWindowSteps {
    std::function<bool()> adding;           // an add command is still filling the list
    std::function<void()> hold_presets;     // a run starts: the preset controls go off
    std::function<void()> release_presets;  // a run ends or is stopped: they come back
    std::function<void(ShownRunButton)> show_run_button;
    std::function<QString()> output_folder;    // the folder the outputs go to
    std::function<void()> open_output_folder;  // the after-done "open the output folder"
    // The run as a whole changed: shown in the status line, the title and the taskbar; called
    // before the after-done action of the run's end.
    std::function<void(const RunStatus&)> show_run_status;
};

// Where the run's boxes, sounds and power-off go.
struct RunServices {
    platform::MessageBoxes& boxes;
    QWidget* box_parent;
    QString box_title;
    platform::DesktopServices& desktop;
    QString data_dir;  // holds sounds/ring001.wav
};

// A run's notifications name tasks; the controller finds each task's job by its row, which it
// follows when rows are exchanged (the move commands work during a run) or removed.
class RunController final : private jobs::JobListObserver {
  public:
    RunController(RunEngine& engine, jobs::JobListView& list, ControlGroups& groups,
                  RunServices services, RunWindowSteps steps);
    ~RunController() override;
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // The options the run reads; nullptr (before the dialog exists) runs with one task at
    // normal priority and no after-done action.
    void set_options(const RunOptions* options) { options_ = options; }
    // The window is closing: a start from now on attaches no notification handlers.
    void close() { closed_ = true; }

    // Rebuilds the engine's tasks from the rows. A job that cannot become a task is marked failed
    // with its reason and the others are built; false (after a box with the reasons) when no job
    // of the list can become a task.
    bool build_tasks();
    // From a start until the run's end or a stop.
    bool in_progress() const { return in_progress_; }
    void start();
    void stop();
    void pause();
    void resume();
    // The engine's notifications: a task's progress, a task's end or the run's end (index -1).
    void show_progress(const media::TProgressInfo& info);
    void task_ended(const media::TTerminateInfo& info);
    // The after-done actions of this role.
    void power_off();
    void play_done_sound();

  private:
    // Jobs still converting when the run ends or is stopped are not converted.
    void settle_converting_jobs();
    // After the run's end or a stop: the list can be edited, added to and run again.
    void give_list_back();
    void mark_failed(int row, const std::string& reason);
    // The row of a task, or -1 (its job was removed, or no such task).
    int row_of_task(int task) const;
    void report(RunPhase phase);
    RunPhase phase_in_progress() const;

    // jobs::JobListObserver: the task rows follow their jobs.
    void exchanged(int a, int b) override;
    void after_remove(int row) override;
    void after_reset() override;

    RunEngine& engine_;
    jobs::JobListView& list_;
    ControlGroups& groups_;
    RunServices services_;
    RunWindowSteps steps_;
    const RunOptions* options_ = nullptr;
    bool closed_ = false;
    bool in_progress_ = false;
    std::vector<int> task_rows_;
    int refused_jobs_ = 0;
    convert::RunOverview overview_;
    std::vector<std::string> failed_inputs_;
};

}  // namespace velmora::app
