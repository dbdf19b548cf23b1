#include "app/job_list/editing_controller.h"

#include "jobs/job_list_view.h"
#include "media/encoder.h"
#include "platform/message_boxes.h"

namespace velmora::app {
namespace {

const QString kHintTitle = QStringLiteral("提示");
const QString kNothingToRemove = QStringLiteral("请先选择您需要删除的项目！");

}  // namespace

void EncoderJobTasks::remove_task(int task) {
    encoder_.remove_task(task);
}

void EncoderJobTasks::clear_tasks() {
    encoder_.clear_tasks();
}

bool EncoderJobTasks::running() const {
    return encoder_.running();
}

EditingController::EditingController(JobTasks& tasks, jobs::JobListView& list,
                                     ControlGroups& groups, platform::MessageBoxes& boxes,
                                     QWidget* box_parent, EditingSteps steps)
    : tasks_(tasks),
      list_(list),
      groups_(groups),
      boxes_(boxes),
      box_parent_(box_parent),
      steps_(std::move(steps)) {}

void EditingController::set_editing_controls(int rows) {
    const GroupState state = rows > 0 ? GroupState::Enabled : GroupState::Disabled;
    groups_.set(ControlGroup::Edit, state);
    groups_.set(ControlGroup::Clear, state);
    groups_.set(ControlGroup::Start, state);
}

void EditingController::remove_selected() {
    const int k = list_.selected_index();
    if (k < 0) {
        boxes_.information(box_parent_, kHintTitle, kNothingToRemove);
        return;
    }
    // A job put back from the saved list has no engine task until a run builds them. The list
    // lowers the task numbers after the removed one as the engine's list closes up.
    if (const int n = list_.jobs().at(k).task_number; n > 0) {
        tasks_.remove_task(n - 1);
    }
    list_.jobs().remove(k);
    set_editing_controls(list_.row_count());
    steps_.focus_job_list();
    if (list_.row_count() > 0) {
        list_.select_row(0);
        steps_.focus_job_list();
    } else {
        steps_.show_empty_list();
    }
}

void EditingController::clear() {
    tasks_.clear_tasks();
    list_.jobs().clear();
    groups_.set(ControlGroup::Add, GroupState::Enabled);
    set_editing_controls(0);
    steps_.show_empty_list();
}

void EditingController::move_selected(int offset) {
    const int k = list_.selected_index();
    const int m = k + offset;
    if (k < 0 || m < 0 || m >= list_.row_count()) {
        return;
    }
    // The run's progress reaches rows by their place: a job moved now would show another
    // job's progress, so the order holds still while the encoder runs.
    if (tasks_.running()) {
        return;
    }
    list_.setUpdatesEnabled(false);
    list_.jobs().exchange(k, m);
    list_.setUpdatesEnabled(true);
    list_.select_row(m);
    steps_.focus_job_list();
}

}  // namespace velmora::app
