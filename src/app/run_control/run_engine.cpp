/*
 * Forwards each RunEngine call to the media::Encoder it holds, so the run's control can be tested
 * against another RunEngine. Only load_tasks has steps of its own: it plans tasks from the job
 * list, loads them into the encoder and merges the refusals of both stages.
 */
#include "app/run_control/run_engine.h"

#include "convert/task_building.h"
#include "convert/task_list.h"
#include "media/encoder.h"

namespace velmora::app {

void EncoderRunEngine::clear_tasks() {
    encoder_.clear_tasks();
}

RunTasks EncoderRunEngine::load_tasks(jobs::JobList& jobs, const std::string& output_folder,
                                      media::ExistingOutputFile existing) {
    convert::TaskPlan plan = convert::plan_tasks(jobs, output_folder);
    for (convert::PlannedTask& task : plan.tasks) {
        // Every planned output gets the same existing-file rule before loading, so the encoder
        // receives that rule with each task.
        task.output.ExistingFile = existing;
    }
    convert::LoadedTasks loaded = convert::load_planned_tasks(encoder_, plan.tasks);
    RunTasks tasks{std::move(loaded.task_rows), std::move(plan.refused)};
    // Load refusals are appended after the planning ones, so refused lists the planning problems
    // first.
    tasks.refused.insert(tasks.refused.end(), loaded.refused.begin(), loaded.refused.end());
    return tasks;
}

void EncoderRunEngine::set_thread_priority(media::TThreadPriority priority) {
    encoder_.set_thread_priority(priority);
}

void EncoderRunEngine::on_progress(std::function<void(const media::TProgressInfo&)> handler) {
    encoder_.on_progress(std::move(handler));
}

void EncoderRunEngine::on_terminate(std::function<void(const media::TTerminateInfo&)> handler) {
    encoder_.on_terminate(std::move(handler));
}

void EncoderRunEngine::start(int simultaneous) {
    encoder_.start(simultaneous);
}

void EncoderRunEngine::pause() {
    encoder_.pause();
}

void EncoderRunEngine::resume() {
    encoder_.resume();
}

void EncoderRunEngine::stop_and_wait() {
    encoder_.stop_and_wait();
}

}  // namespace velmora::app
