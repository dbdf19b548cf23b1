// Run control: building the engine's tasks from the job rows, start, pause, resume and stop,
// the rows' progress, and the after-done action when every job is done.
#pragma once

#include <QString>

#include <functional>

#include "app/control_groups.h"
#include "app/run_control/run_engine.h"
#include "app/run_control/run_options.h"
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

// The window's parts a run reaches beyond the job list and the control groups.
struct RunWindowSteps {
    std::function<bool()> adding;           // an add command is still filling the list
    std::function<void()> hold_presets;     // a run starts: the preset controls go off
    std::function<void()> release_presets;  // a run ends or is stopped: they come back
    std::function<void(ShownRunButton)> show_run_button;
    std::function<QString()> output_folder;    // the folder the outputs go to
    std::function<void()> open_output_folder;  // the after-done "open the output folder"
};

// Where the run's boxes, sounds and power-off go.
struct RunServices {
    platform::MessageBoxes& boxes;
    QWidget* box_parent;
    QString box_title;
    platform::DesktopServices& desktop;
    QString data_dir;  // holds sounds/ring001.wav
};

class RunController {
  public:
    RunController(RunEngine& engine, jobs::JobListView& list, ControlGroups& groups,
                  RunServices services, RunWindowSteps steps);

    // The options the run reads; nullptr (before the dialog exists) runs with one task at
    // normal priority and no after-done action.
    void set_options(const RunOptions* options) { options_ = options; }
    // The window is closing: a start from now on attaches no notification handlers.
    void close() { closed_ = true; }

    // Rebuilds the engine's tasks from the rows; false (after an error box naming the row)
    // when a row cannot become a task.
    bool build_tasks();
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

    RunEngine& engine_;
    jobs::JobListView& list_;
    ControlGroups& groups_;
    RunServices services_;
    RunWindowSteps steps_;
    const RunOptions* options_ = nullptr;
    bool closed_ = false;
};

}  // namespace velmora::app
