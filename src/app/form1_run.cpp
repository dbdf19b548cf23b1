// The run commands and the engine's run notifications, handed to the run control
// (run_control/run_controller.h).
#include "app/form1.h"
#include "app/run_control/run_controller.h"
#include "app/run_control/run_engine.h"
#include "app/run_control/run_options.h"
#include "jobs/job_list_view.h"

namespace velmora::app {

// The run engine is built over the shared encoder before the controller, because RunController
// takes it by reference. The RunWindowSteps lambdas hand the controller this form's own handlers
// and state, in the order the struct lists them. These include the add check, two button handlers,
// the pause/resume toggle, the output folder and the status display.
void TForm1::connect_run_control() {
    run_engine_ = std::make_unique<EncoderRunEngine>(encoder_);
    run_ = std::make_unique<RunController>(
        *run_engine_, *lvFiles_, groups_,
        RunServices{boxes_, this, kProgramTitle, desktop_, paths_.data_dir},
        RunWindowSteps{
            [this] { return adding(); },
            [this] { Button22Click(); },
            [this] { Button23Click(); },
            [this](ShownRunButton shown) { show_pause_button(shown == ShownRunButton::Pause); },
            [this] { return FileOutPutPath_; },
            [this] { Button20Click(); },
            [this](const RunStatus& status) { show_run_status(status); },
        });
}

// The form passes on whatever build_tasks reports.
bool TForm1::button28Click() {
    return run_->build_tasks();
}

void TForm1::btnStartClick() {
    run_->start();
}

void TForm1::btnStopClick() {
    run_->stop();
}

void TForm1::btnPauseClick() {
    run_->pause();
}

void TForm1::btnResumeClick() {
    run_->resume();
}

// Engine notifications are handed on as they come; the controller turns them into progress and
// per-task endings.
void TForm1::FFVCLProgress(const media::TProgressInfo& AProgressInfo) {
    run_->show_progress(AProgressInfo);
}

void TForm1::FFVCLTerminate(const media::TTerminateInfo& ATerminateInfo) {
    run_->task_ended(ATerminateInfo);
}

void TForm1::Button25Click() {
    run_->power_off();
}

void TForm1::Button29Click() {
    run_->play_done_sound();
}

}  // namespace velmora::app
