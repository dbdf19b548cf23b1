/*
 * Runs the conversion of the job list through the engine and keeps the list, the control groups
 * and the run status in step with it. start builds tasks from the list, disables the editing
 * controls and hands the engine progress and end callbacks. task_rows_ maps each task index to its
 * row, and as a list observer the controller keeps that map right when rows are swapped, removed
 * or reset. show_progress and task_ended write each task's state into its row, feed overview_ and
 * report a status. A task_ended with a negative index ends the whole run: it gives the controls
 * back, shows a notice of the failures and runs the after-done action.
 */
#include "app/run_control/run_controller.h"

#include <algorithm>
#include <filesystem>

#include <QFile>
#include <QFileInfo>

#include "convert/after_done.h"
#include "convert/run_progress.h"
#include "jobs/job_list_view.h"
#include "platform/desktop_services.h"
#include "platform/message_boxes.h"

namespace velmora::app {
namespace {

QString to_q(const std::string& text) {
    // Decodes UTF-8 texts such as the engine's problem messages.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

RunController::RunController(RunEngine& engine, jobs::JobListView& list, ControlGroups& groups,
                             RunServices services, RunWindowSteps steps)
    : engine_(engine),
      list_(list),
      groups_(groups),
      services_(std::move(services)),
      steps_(std::move(steps)) {
    // Registered for the controller's whole life; the destructor unregisters it, so the list must
    // outlive the controller.
    list_.jobs().add_observer(*this);
}

RunController::~RunController() {
    list_.jobs().remove_observer(*this);
}

void RunController::mark_failed(int row, const std::string& reason) {
    list_.jobs().edit(row, jobs::JobChange::RunState, [&reason](jobs::Job& job) {
        job.run_state = jobs::RunState::Failed;
        job.failure_reason = reason;
    });
    // The input is also kept for the notice at the end of the run.
    failed_inputs_.push_back(list_.jobs().at(row).input_file);
}

bool RunController::build_tasks() {
    // Everything from the last run is cleared first, so a build that fails or finds no rows leaves
    // no stale task rows behind.
    engine_.clear_tasks();
    task_rows_.clear();
    refused_jobs_ = 0;
    failed_inputs_.clear();
    // An empty list is not an error here: it returns true with no tasks and shows no box.
    if (list_.row_count() == 0) {
        return true;
    }
    // The output folder is encoded as a local file name. When no options are set, an output file
    // that already exists makes the new one take a numbered name.
    RunTasks tasks =
        engine_.load_tasks(list_.jobs(), QFile::encodeName(steps_.output_folder()).toStdString(),
                           options_ != nullptr ? options_->existing_output()
                                               : media::ExistingOutputFile::take_numbered_name);
    jobs::JobList& jobs = list_.jobs();
    // A job of the run starts afresh: an earlier failure is not its state any more.
    for (const int row : tasks.task_rows) {
        if (jobs.at(row).run_state == jobs::RunState::Failed) {
            jobs.edit(row, jobs::JobChange::RunState, [](jobs::Job& job) {
                job.run_state = jobs::RunState::NotConverted;
                job.failure_reason.clear();
            });
        }
    }
    // Refused jobs are marked failed and counted for the overview, and their inputs are kept for
    // the end-of-run notice.
    for (const convert::BuildProblem& problem : tasks.refused) {
        mark_failed(problem.row, problem.message);
    }
    refused_jobs_ = static_cast<int>(tasks.refused.size());
    task_rows_ = std::move(tasks.task_rows);
    // task_rows was moved out of tasks, but refused was not, so it is still read here. Returning
    // false stops start before any control changes.
    if (task_rows_.empty()) {
        QString text = QStringLiteral("列表中没有可以转换的文件：");
        for (const convert::BuildProblem& problem : tasks.refused) {
            text += QStringLiteral("\n\n") + to_q(problem.message);
        }
        services_.boxes.error(services_.box_parent, services_.box_title, text);
        return false;
    }
    return true;
}

void RunController::start() {
    // Starting is held while an add command fills the list; its rows come first.
    if (steps_.adding()) {
        return;
    }
    // The priority is set before the tasks are built, and is set even when the build fails.
    engine_.set_thread_priority(options_ != nullptr ? options_->thread_priority()
                                                    : media::TThreadPriority::tpNormal);
    if (!build_tasks()) {
        return;
    }
    // The list and its editing are locked for the run; Start gives way to Stop and Pause, and
    // Resume stays off until a pause.
    groups_.set(ControlGroup::Add, GroupState::Disabled);
    steps_.hold_presets();
    groups_.set(ControlGroup::Edit, GroupState::Disabled);
    groups_.set(ControlGroup::Clear, GroupState::Disabled);
    groups_.set(ControlGroup::Start, GroupState::Disabled);
    groups_.set(ControlGroup::Stop, GroupState::Enabled);
    groups_.set(ControlGroup::Pause, GroupState::Enabled);
    groups_.set(ControlGroup::Resume, GroupState::Disabled);
    steps_.show_run_button(ShownRunButton::Pause);

    // Durations are in task order, matching the TaskIndex values that overview_ later receives.
    std::vector<int64_t> durations;
    durations.reserve(task_rows_.size());
    for (const int row : task_rows_) {
        durations.push_back(list_.jobs().at(row).duration_us);
    }
    overview_.start(durations, refused_jobs_, convert::Clock::now());
    // Set before the engine starts, so the first progress and end events already count toward the
    // overview.
    in_progress_ = true;
    report(RunPhase::converting);

    if (!closed_) {
        engine_.on_progress([this](const media::TProgressInfo& info) { show_progress(info); });
        engine_.on_terminate([this](const media::TTerminateInfo& info) { task_ended(info); });
    }
    // The thread-count text from the options, "1" without them, decides how many tasks run at
    // once.
    const QString threads =
        options_ != nullptr ? options_->thread_count_text() : QStringLiteral("1");
    engine_.start(convert::simultaneous_tasks(threads.toStdString()));
}

void RunController::give_list_back() {
    // Add is always given back. Edit, Clear and Start come back only while rows remain.
    const GroupState rows = list_.row_count() > 0 ? GroupState::Enabled : GroupState::Disabled;
    groups_.set(ControlGroup::Add, GroupState::Enabled);
    groups_.set(ControlGroup::Edit, rows);
    groups_.set(ControlGroup::Clear, rows);
    groups_.set(ControlGroup::Start, rows);
}

void RunController::stop() {
    groups_.set(ControlGroup::Stop, GroupState::Disabled);
    groups_.set(ControlGroup::Start, GroupState::Enabled, GroupReach::ToolbarButtonOnly);
    steps_.release_presets();
    // Blocks until the engine has stopped. Only then are the rows still marked converting reset.
    engine_.stop_and_wait();
    settle_converting_jobs();
    // The controls are given back and the stop is reported only for a run in progress; a second
    // stop only repeats the button and engine steps.
    if (in_progress_) {
        in_progress_ = false;
        give_list_back();
        report(RunPhase::stopped);
    }
}

void RunController::pause() {
    groups_.set(ControlGroup::Pause, GroupState::Disabled);
    groups_.set(ControlGroup::Resume, GroupState::Enabled);
    // The buttons and the engine change even with no run in progress; the overview pauses only for
    // a run in progress.
    engine_.pause();
    if (in_progress_) {
        overview_.pause(convert::Clock::now());
        report(RunPhase::paused);
    }
}

void RunController::resume() {
    groups_.set(ControlGroup::Pause, GroupState::Enabled);
    groups_.set(ControlGroup::Resume, GroupState::Disabled);
    engine_.resume();
    if (in_progress_) {
        overview_.resume(convert::Clock::now());
        report(RunPhase::converting);
    }
}

// Gives -1 for a task outside task_rows_ or one whose job has gone. Example: with task_rows_ {2,
// 5}, task 1 is row 5 and task 2 is -1.
int RunController::row_of_task(int task) const {
    if (task_rows_.empty()) {
        // No run was built yet: the engine's tasks are those made as the rows were added, one a
        // row in list order.
        return list_.jobs().has_row(task) ? task : -1;
    }
    if (task < 0 || task >= static_cast<int>(task_rows_.size())) {
        return -1;
    }
    const int row = task_rows_[static_cast<size_t>(task)];
    return list_.jobs().has_row(row) ? row : -1;
}

void RunController::report(RunPhase phase) {
    if (steps_.show_run_status) {
        steps_.show_run_status(
            RunStatus{phase, overview_.summary(convert::Clock::now()), failed_inputs_});
    }
}

RunPhase RunController::phase_in_progress() const {
    // Resume is on exactly while a run in progress is paused.
    return groups_.state(ControlGroup::Resume) == GroupState::Enabled ? RunPhase::paused
                                                                      : RunPhase::converting;
}

void RunController::show_progress(const media::TProgressInfo& info) {
    const int row = row_of_task(info.TaskIndex);
    // Progress of a task whose row is unknown changes nothing.
    if (row < 0) {
        return;
    }
    jobs::JobList& jobs = list_.jobs();
    const convert::ProgressCells cells = convert::progress_cells(info);
    // The first progress of a task is a change of its job's state; the others only move texts.
    const bool started = jobs.at(row).run_state != jobs::RunState::Converting;
    jobs.edit(row, started ? jobs::JobChange::RunState : jobs::JobChange::Progress,
              [&cells](jobs::Job& job) {
                  job.progress.progress = cells.progress;
                  // A progress without an encoding speed keeps the speed shown last.
                  if (cells.encode_fps) {
                      job.progress.encode_fps = *cells.encode_fps;
                  }
                  job.progress.current_time = cells.current_time;
                  job.progress.converted_size = cells.converted_size;
                  job.run_state = jobs::RunState::Converting;
              });
    if (in_progress_) {
        overview_.progress(info.TaskIndex, info.CurrentDuration, info.TotalDuration);
        report(phase_in_progress());
    }
}

// Used after a stop and at the run's end, so no row is left showing "converting".
void RunController::settle_converting_jobs() {
    jobs::JobList& jobs = list_.jobs();
    for (int row = 0; row < jobs.size(); ++row) {
        if (jobs.at(row).run_state == jobs::RunState::Converting) {
            jobs.edit(row, jobs::JobChange::RunState,
                      [](jobs::Job& job) { job.run_state = jobs::RunState::NotConverted; });
        }
    }
}

void RunController::task_ended(const media::TTerminateInfo& info) {
    // A negative TaskIndex is the end of the whole run, not of one task.
    if (info.TaskIndex >= 0) {
        const int row = row_of_task(info.TaskIndex);
        if (row < 0) {
            return;
        }
        list_.jobs().edit(row, jobs::JobChange::RunState, [&info](jobs::Job& job) {
            if (info.Finished) {
                job.progress.progress = "100%";
                // The name a taken one made the output take (NAME_1.EXT): what is written.
                if (!info.OutputFile.empty()) {
                    job.output_file = std::filesystem::path(info.OutputFile).filename().string();
                }
            }
            // Exception wins over Finished. A task that reports both keeps "100%" and its output
            // name, yet its row ends as Failed.
            job.run_state = info.Exception  ? jobs::RunState::Failed
                            : info.Finished ? jobs::RunState::Finished
                                            : jobs::RunState::NotConverted;
            // The reason is cleared on every other outcome, so a job that converts leaves no old
            // message behind.
            job.failure_reason = info.Exception ? convert::failure_message(info) : std::string();
        });
        if (info.Exception) {
            failed_inputs_.push_back(list_.jobs().at(row).input_file);
        }
        // The row says what happened; a box would wait for the user in the middle of the run.
        if (in_progress_) {
            overview_.task_ended(info.TaskIndex, info.Exception ? convert::TaskOutcome::failed
                                                 : info.Finished
                                                     ? convert::TaskOutcome::converted
                                                     : convert::TaskOutcome::not_converted);
            report(phase_in_progress());
        }
        return;
    }

    // The whole run has ended: the converting rows are reset and the controls return to their idle
    // states.
    settle_converting_jobs();
    groups_.set(ControlGroup::Stop, GroupState::Disabled);
    groups_.set(ControlGroup::Pause, GroupState::Disabled);
    groups_.set(ControlGroup::Resume, GroupState::Disabled);
    give_list_back();
    steps_.release_presets();
    // A run that stop() already ended has in_progress_ false, so it gets no second report and no
    // notice.
    const bool was_in_progress = in_progress_;
    in_progress_ = false;
    if (was_in_progress) {
        report(RunPhase::ended);
        if (!failed_inputs_.empty()) {
            // Told without waiting for the user: the after-done action follows at once.
            QString text = QStringLiteral(
                               "有 %1 个文件转换失败，列表中已标为“失败”，"
                               "把鼠标停在“失败”上可以看到原因：")
                               .arg(failed_inputs_.size());
            // At most 20 names are listed. Example: with 23 failures the count says 23, 20 names
            // follow and then a line "……".
            constexpr size_t kNamesShown = 20;
            for (size_t i = 0; i < failed_inputs_.size() && i < kNamesShown; ++i) {
                text += QStringLiteral("\n") +
                        QFileInfo(QFile::decodeName(QByteArray::fromStdString(failed_inputs_[i])))
                            .fileName();
            }
            if (failed_inputs_.size() > kNamesShown) {
                text += QStringLiteral("\n……");
            }
            services_.boxes.notice(services_.box_parent, services_.box_title, text);
        }
    }
    // The after-done action runs on every end of the run while options are set, including an end
    // that follows a stop.
    if (options_ != nullptr) {
        // The dialog's buttons as they are now: a change made during the run counts.
        convert::run_after_done(
            options_->after_done(),
            {steps_.open_output_folder, [this] { power_off(); }, [this] { play_done_sound(); }});
    }
}

// The tasks follow their jobs. Example: exchange(1, 3) turns task_rows_ {1, 3} into {3, 1}.
void RunController::exchanged(int a, int b) {
    for (int& row : task_rows_) {
        if (row == a) {
            row = b;
        } else if (row == b) {
            row = a;
        }
    }
}

// The removed job's task maps to -1 and the rows after it move up. Example: removing row 5 turns
// {2, 5, 7} into {2, -1, 6}.
void RunController::after_remove(int removed) {
    for (int& row : task_rows_) {
        if (row == removed) {
            row = -1;
        } else if (row > removed) {
            --row;
        }
    }
}

void RunController::after_reset() {
    // task_rows_ keeps its size, so row_of_task gives -1 for each task instead of falling back to
    // list order.
    std::fill(task_rows_.begin(), task_rows_.end(), -1);
}

void RunController::power_off() {
    // No confirmation and no message: a refused power-off leaves the program running.
    services_.desktop.power_off();
}

void RunController::play_done_sound() {
    // The sound lives under data_dir; when the file is missing, nothing plays and nothing is said.
    const QString sound = services_.data_dir + QStringLiteral("/sounds/ring001.wav");
    if (QFileInfo::exists(sound)) {
        services_.desktop.play_sound_async(sound);
    }
}

}  // namespace velmora::app
