// Editing the job list: removing the selected job, clearing the list, moving a job up or down,
// and the controls that follow whether the list has rows.
#pragma once

#include <functional>

#include "app/control_groups.h"

class QWidget;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::media {
class Encoder;
}

namespace velmora::platform {
class MessageBoxes;
}

namespace velmora::app {

// The engine's tasks behind the rows.
class JobTasks {
  public:
    virtual ~JobTasks() = default;
    // Removes task `task` (0-based); the later ones move up.
    virtual void remove_task(int task) = 0;
    virtual void clear_tasks() = 0;
    // A run is converting.
    virtual bool running() const = 0;
};

class EncoderJobTasks final : public JobTasks {
  public:
    explicit EncoderJobTasks(media::Encoder& encoder) : encoder_(encoder) {}
    void remove_task(int task) override;
    void clear_tasks() override;
    bool running() const override;

  private:
    media::Encoder& encoder_;
};

// The window's parts an edit reaches beyond the list and the control groups.
struct EditingSteps {
    std::function<void()> focus_job_list;
    // The list became empty: the picture panel shows, the preview closes.
    std::function<void()> show_empty_list;
};

class EditingController {
  public:
    EditingController(JobTasks& tasks, jobs::JobListView& list, ControlGroups& groups,
                      platform::MessageBoxes& boxes, QWidget* box_parent, EditingSteps steps);

    // "删除": removes the selected job and its engine task.
    void remove_selected();
    // "清空": removes every job.
    void clear();
    // "上移" (-1) and "下移" (+1): exchanges the selected job with the one offset rows away.
    void move_selected(int offset);

  private:
    // Enables remove, rename, clear and start while the list has rows.
    void set_editing_controls(int rows);

    JobTasks& tasks_;
    jobs::JobListView& list_;
    ControlGroups& groups_;
    platform::MessageBoxes& boxes_;
    QWidget* box_parent_;
    EditingSteps steps_;
};

}  // namespace velmora::app
