#include "app/run_control/run_controller.h"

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
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

RunController::RunController(RunEngine& engine, jobs::JobListView& list, ControlGroups& groups,
                             RunServices services, RunWindowSteps steps)
    : engine_(engine),
      list_(list),
      groups_(groups),
      services_(std::move(services)),
      steps_(std::move(steps)) {}

bool RunController::build_tasks() {
    engine_.clear_tasks();
    if (list_.row_count() == 0) {
        return true;
    }
    const std::optional<std::string> problem =
        engine_.load_tasks(list_.jobs(), QFile::encodeName(steps_.output_folder()).toStdString(),
                           options_ != nullptr ? options_->existing_output()
                                               : media::ExistingOutputFile::take_numbered_name);
    if (problem) {
        services_.boxes.error(services_.box_parent, services_.box_title, to_q(*problem));
        return false;
    }
    return true;
}

void RunController::start() {
    // Starting is held while an add command fills the list; its rows come first.
    if (steps_.adding()) {
        return;
    }
    engine_.set_thread_priority(options_ != nullptr ? options_->thread_priority()
                                                    : media::TThreadPriority::tpNormal);
    if (!build_tasks()) {
        return;
    }
    groups_.set(ControlGroup::Add, GroupState::Disabled);
    steps_.hold_presets();
    groups_.set(ControlGroup::Edit, GroupState::Disabled);
    groups_.set(ControlGroup::Clear, GroupState::Disabled);
    groups_.set(ControlGroup::Start, GroupState::Disabled);
    groups_.set(ControlGroup::Stop, GroupState::Enabled);
    groups_.set(ControlGroup::Pause, GroupState::Enabled);
    groups_.set(ControlGroup::Resume, GroupState::Disabled);
    steps_.show_run_button(ShownRunButton::Pause);

    if (!closed_) {
        engine_.on_progress([this](const media::TProgressInfo& info) { show_progress(info); });
        engine_.on_terminate([this](const media::TTerminateInfo& info) { task_ended(info); });
    }
    const QString threads =
        options_ != nullptr ? options_->thread_count_text() : QStringLiteral("1");
    engine_.start(convert::simultaneous_tasks(threads.toStdString()));
}

void RunController::stop() {
    groups_.set(ControlGroup::Stop, GroupState::Disabled);
    groups_.set(ControlGroup::Start, GroupState::Enabled, GroupReach::ToolbarButtonOnly);
    steps_.release_presets();
    engine_.stop_and_wait();
    settle_converting_jobs();
}

void RunController::pause() {
    groups_.set(ControlGroup::Pause, GroupState::Disabled);
    groups_.set(ControlGroup::Resume, GroupState::Enabled);
    engine_.pause();
}

void RunController::resume() {
    groups_.set(ControlGroup::Pause, GroupState::Enabled);
    groups_.set(ControlGroup::Resume, GroupState::Disabled);
    engine_.resume();
}

void RunController::show_progress(const media::TProgressInfo& info) {
    const int row = info.TaskIndex;
    jobs::JobList& jobs = list_.jobs();
    if (!jobs.has_row(row)) {
        return;
    }
    const convert::ProgressCells cells = convert::progress_cells(info);
    // The first progress of a task is a change of its job's state; the others only move texts.
    const bool started = jobs.at(row).run_state != jobs::RunState::Converting;
    jobs.edit(row, started ? jobs::JobChange::RunState : jobs::JobChange::Progress,
              [&cells](jobs::Job& job) {
                  job.progress.progress = cells.progress;
                  if (cells.encode_fps) {
                      job.progress.encode_fps = *cells.encode_fps;
                  }
                  job.progress.current_time = cells.current_time;
                  job.progress.converted_size = cells.converted_size;
                  job.run_state = jobs::RunState::Converting;
              });
}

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
    const int row = info.TaskIndex;
    if (row >= 0) {
        list_.jobs().edit(row, jobs::JobChange::RunState, [&info](jobs::Job& job) {
            if (info.Finished) {
                job.progress.progress = "100%";
                // The name a taken one made the output take (NAME_1.EXT): what is written.
                if (!info.OutputFile.empty()) {
                    job.output_file = std::filesystem::path(info.OutputFile).filename().string();
                }
            }
            job.run_state = info.Exception  ? jobs::RunState::Failed
                            : info.Finished ? jobs::RunState::Finished
                                            : jobs::RunState::NotConverted;
        });
    } else {
        settle_converting_jobs();
        groups_.set(ControlGroup::Edit, GroupState::Disabled);
        groups_.set(ControlGroup::Clear, GroupState::Enabled);
        groups_.set(ControlGroup::Stop, GroupState::Disabled);
        groups_.set(ControlGroup::Pause, GroupState::Disabled);
        groups_.set(ControlGroup::Resume, GroupState::Disabled);
        steps_.release_presets();
        if (options_ != nullptr) {
            // The dialog's buttons as they are now: a change made during the run counts.
            convert::run_after_done(options_->after_done(),
                                    {steps_.open_output_folder, [this] { power_off(); },
                                     [this] { play_done_sound(); }});
        }
    }
    if (info.Exception) {
        services_.boxes.warning(services_.box_parent, services_.box_title,
                                to_q(convert::failure_message(info)));
    }
}

void RunController::power_off() {
    // No confirmation and no message: a refused power-off leaves the program running.
    services_.desktop.power_off();
}

void RunController::play_done_sound() {
    const QString sound = services_.data_dir + QStringLiteral("/sounds/ring001.wav");
    if (QFileInfo::exists(sound)) {
        services_.desktop.play_sound_async(sound);
    }
}

}  // namespace velmora::app
