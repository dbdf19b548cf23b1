// What a conversion run asks of the engine, behind a seam so the run's control is testable
// without converting anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "convert/task_building.h"
#include "jobs/job_list.h"
#include "media/options.h"

namespace velmora::media {
class Encoder;
}

namespace velmora::app {

// The tasks a run was given: the row of each task index, and the jobs that could not become
// tasks, each with its reason.
struct RunTasks {
    std::vector<int> task_rows;
    std::vector<convert::BuildProblem> refused;
};

class RunEngine {
  public:
    virtual ~RunEngine() = default;
    // Empties the task list.
    virtual void clear_tasks() = 0;
    // Turns the jobs into the engine's tasks (the task list is emptied first), whose outputs
    // treat a file of their name as existing says. A job that cannot become a task is left out
    // with its reason; the others are loaded.
    virtual RunTasks load_tasks(jobs::JobList& jobs, const std::string& output_folder,
                                media::ExistingOutputFile existing) = 0;
    virtual void set_thread_priority(media::TThreadPriority priority) = 0;
    // Where the run's notifications go (on the user-interface thread).
    virtual void on_progress(std::function<void(const media::TProgressInfo&)> handler) = 0;
    virtual void on_terminate(std::function<void(const media::TTerminateInfo&)> handler) = 0;
    virtual void start(int simultaneous) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops the run and waits until its running tasks have ended.
    virtual void stop_and_wait() = 0;
};

// The program's engine.
class EncoderRunEngine final : public RunEngine {
  public:
    explicit EncoderRunEngine(media::Encoder& encoder) : encoder_(encoder) {}

    void clear_tasks() override;
    RunTasks load_tasks(jobs::JobList& jobs, const std::string& output_folder,
                        media::ExistingOutputFile existing) override;
    void set_thread_priority(media::TThreadPriority priority) override;
    void on_progress(std::function<void(const media::TProgressInfo&)> handler) override;
    void on_terminate(std::function<void(const media::TTerminateInfo&)> handler) override;
    void start(int simultaneous) override;
    void pause() override;
    void resume() override;
    void stop_and_wait() override;

  private:
    media::Encoder& encoder_;
};

}  // namespace velmora::app
