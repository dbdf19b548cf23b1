/*
 * Keeps a list of conversion tasks and runs it on slot threads, each taking task indexes in turn
 * from the shared waiting_ queue under mutex_ and handing each task to a thread runner or a
 * process runner. start snapshots tasks_ into run_tasks_ and fixes RunSettings, so later edits
 * never reach a running run. Progress, task ends, the run end and preview pictures travel back
 * through the notification queue under this object's own source. Probing takes a separate path
 * under probe_mutex_, through a long-lived probe client or the backend's probe. pause, resume,
 * set_preview and stop_and_wait reach running tasks through the runners_ set.
 */
#include "media/encoder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "media/logger.h"
#include "media/output_file.h"
#include "media/preview_window.h"
#include "media/probe_client.h"
#include "media/probe_worker.h"

namespace velmora::media {
namespace {

// Enough for the largest job lists; beyond it the memory of validated outputs starts anew.
constexpr size_t kValidatedOutputsKept = 4096;

}  // namespace

// An own source on the shared queue lets this object pump, release and detach its notifications
// apart from the logger's and the player's.
Encoder::Encoder(NotificationQueue& queue, EngineBackend backend, WorkerCommand worker)
    : queue_(queue),
      source_(queue.open_source()),
      backend_(std::move(backend)),
      worker_(std::move(worker)) {}

Encoder::~Encoder() {
    // Clearing the handlers first means the progress notifications pumped during the wait below
    // call nothing once the object is going away.
    detach_notifications();
    stop_and_wait();
    join_slots();
}

bool Encoder::load_libraries(const std::string& libav_dir, std::string& error) {
    env_.libav_dir = libav_dir;
    {
        std::lock_guard lock(mutex_);
        // Validation results depend on the libraries, so every remembered result is dropped when
        // they change.
        validated_.clear();
    }
    // Without a check function the libraries simply count as loaded.
    if (!backend_.check_libraries) {
        libraries_loaded_ = true;
        return true;
    }
    libraries_loaded_ = backend_.check_libraries(libav_dir, error);
    return libraries_loaded_;
}

void Encoder::set_worker_mode(WorkerMode mode) {
    // mode_ is read only by start, so a change affects the next run; probe_mode_ is the copy
    // probes read from other threads under probe_mutex_.
    mode_ = mode;
    std::lock_guard lock(probe_mutex_);
    probe_mode_ = mode;
}

void Encoder::set_worker_limits(WorkerLimits limits) {
    limits_ = limits;
    std::lock_guard lock(probe_mutex_);
    probe_budget_ms_ = limits.probe_budget_ms;
    // A probe worker already started takes the new budget at once; one started later gets
    // probe_budget_ms_.
    if (probe_client_) {
        probe_client_->set_budget_ms(limits.probe_budget_ms);
    }
}

ProbeResult Encoder::probe(const std::string& path, const std::string& format_name,
                           const std::atomic<bool>* stop) {
    std::shared_ptr<ProbeClient> client;
    {
        std::lock_guard lock(probe_mutex_);
        // Thread mode answers here without a client; an engine without a probe gets a result
        // holding only an error text.
        if (probe_mode_ == WorkerMode::thread) {
            if (!backend_.probe) {
                ProbeResult none;
                none.error_text = "Cannot read " + path + ": no probe in this engine";
                return none;
            }
        } else {
            if (!probe_client_) {
                probe_client_ = std::make_shared<ProbeClient>(
                    WorkerCommand{worker_.executable, {kProbeWorkerSwitch}, worker_.fork_server},
                    probe_budget_ms_);
            }
            // The local copy keeps the client alive for this probe even if end_probing drops
            // probe_client_ meanwhile.
            client = probe_client_;
        }
    }
    // The client stays null only in thread mode, where the backend probes in this process, outside
    // the lock.
    if (client == nullptr) {
        return backend_.probe(path, format_name, stop);
    }
    // The logger is loaded at each line, so lines arriving with no logger set are dropped.
    return client->probe(path, format_name, stop, [this](const LogLine& line) {
        if (Logger* logger = logger_.load()) {
            logger->deliver(line);
        }
    });
}

void Encoder::end_probing() {
    std::shared_ptr<ProbeClient> ended;
    {
        std::lock_guard lock(probe_mutex_);
        // Moving the pointer out under the lock lets the worker's teardown run after the lock is
        // released, when ended goes out of scope.
        ended = std::move(probe_client_);
    }
    // The worker ends here, outside the lock, unless a probe still uses it.
}

int Encoder::add_task(const std::string& input_path, TInputOptions& options, std::string& error,
                      std::string info_text) {
    // The backend sees a copy with the file name set; the caller's options get it only once the
    // check passes.
    TInputOptions input = options;
    input.FileName = input_path;
    Task task;
    if (backend_.check_input) {
        InputCheck check = backend_.check_input(input);
        if (!check.ok) {
            // A refusal without its own text gets a generic one naming the input.
            error = check.error_text.empty() ? "Cannot open " + input_path : check.error_text;
            return -1;
        }
        task.info_text = std::move(check.info_text);
    }
    // A description passed by the caller replaces whatever the backend found.
    if (!info_text.empty()) {
        task.info_text = std::move(info_text);
    }
    options.FileName = input_path;
    task.input = input;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // The size is read under the same lock as the push, so the index returned is the new task's
    // position.
    return static_cast<int>(tasks_.size()) - 1;
}

bool Encoder::set_output_file(int task, const std::string& path, TOutputOptions& options,
                              std::string& error) {
    // The cache compares the whole output options, so the same path with other options is
    // validated anew.
    TOutputOptions output = options;
    output.FileName = path;
    std::optional<std::string> known;
    {
        std::lock_guard lock(mutex_);
        if (task < 0 || task >= static_cast<int>(tasks_.size())) {
            error = "There is no task " + std::to_string(task) + ".";
            return false;
        }
        const auto found = validated_.find(path);
        if (found != validated_.end() && found->second.output == output) {
            known = found->second.problem;
        }
    }
    // Validating may open an encoder on trial: a millisecond or more, per task.
    std::string problem;
    // A remembered result is reused as is, including a remembered refusal.
    if (known) {
        problem = *known;
    } else if (backend_.validate_output) {
        problem = backend_.validate_output(output, env_);
        std::lock_guard lock(mutex_);
        // The memory is wiped whole at 4096 entries rather than evicting single paths.
        if (validated_.size() >= kValidatedOutputsKept) {
            validated_.clear();
        }
        validated_[path] = Validated{output, problem};
    }
    {
        std::lock_guard lock(mutex_);
        // The lock was released while validating, so the task may have gone; negative indexes were
        // already turned away above.
        if (task >= static_cast<int>(tasks_.size())) {
            error = "There is no task " + std::to_string(task) + ".";
            return false;
        }
        Task& entry = tasks_[static_cast<size_t>(task)];
        // The output is attached even when refused, so run_task reports this problem rather than a
        // missing output.
        entry.output_attached = true;
        entry.output = output;
        entry.output_error = problem;
    }
    if (!problem.empty()) {
        error = problem;
        return false;
    }
    // The caller's options get the path only when the output was accepted.
    if (options.FileName.empty()) {
        options.FileName = path;
    }
    return true;
}

void Encoder::remove_task(int task) {
    std::lock_guard lock(mutex_);
    // During a run, indexes in waiting_ point into run_tasks_, and removals are refused until the
    // run ends.
    if (run_running_ > 0 || !waiting_.empty() || task < 0 ||
        task >= static_cast<int>(tasks_.size())) {
        return;
    }
    tasks_.erase(tasks_.begin() + task);
}

void Encoder::clear_tasks() {
    std::lock_guard lock(mutex_);
    if (run_running_ > 0 || !waiting_.empty()) {
        return;
    }
    tasks_.clear();
}

int Encoder::task_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
}

std::string Encoder::task_info_text(int task) const {
    std::lock_guard lock(mutex_);
    if (task < 0 || task >= static_cast<int>(tasks_.size())) {
        return {};
    }
    return tasks_[static_cast<size_t>(task)].info_text;
}

void Encoder::set_thread_priority(TThreadPriority priority) {
    priority_ = priority;
}

bool Encoder::running() const {
    std::lock_guard lock(mutex_);
    return run_running_ > 0 || !waiting_.empty();
}

int Encoder::tasks_taken() const {
    std::lock_guard lock(mutex_);
    return run_running_;
}

bool Encoder::paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

void Encoder::join_slots() {
    std::vector<std::thread> slots;
    {
        std::lock_guard lock(mutex_);
        slots.swap(slots_);
    }
    for (std::thread& slot : slots) {
        slot.join();
    }
}

void Encoder::start(int simultaneous) {
    if (running()) {
        return;
    }
    // Threads left from a finished run are joined before slots_ is filled again.
    join_slots();
    // Out-of-range counts are pulled in: 0 gives 1 slot, 25 gives 19.
    const int slots = std::clamp(simultaneous, 1, 19);
    std::lock_guard lock(mutex_);
    run_tasks_ = tasks_;
    // What the run plans over: the files an output may replace are the ones there now; what
    // runs that died left behind in the output folders goes.
    std::set<std::string> folders;
    for (Task& task : run_tasks_) {
        record_replaceable_file(task.output);
        folders.insert(std::filesystem::path(task.output.FileName).parent_path().string());
    }
    for (const std::string& folder : folders) {
        // An output given as a bare file name has an empty parent path, taken as the current
        // folder.
        discard_partial_outputs(folder.empty() ? "." : folder);
    }
    run_settings_ = RunSettings{env_, priority_, mode_, limits_};
    waiting_.clear();
    // Indexes 0..n-1 go in task order, so tasks start in the order they were added.
    for (int i = 0; i < static_cast<int>(run_tasks_.size()); ++i) {
        waiting_.push_back(i);
    }
    run_total_ = static_cast<int>(run_tasks_.size());
    run_ended_ = 0;
    run_running_ = 0;
    stopping_ = false;
    paused_ = false;
    run_end_sent_ = false;
    // With no tasks no thread starts and the run end is posted straight away, with task index -1.
    if (run_total_ == 0) {
        // Nothing to convert: the run has ended as soon as it started.
        run_end_sent_ = true;
        queue_.post(source_, NotificationKind::run_end, [this] {
            if (terminate_handler_) {
                terminate_handler_(TTerminateInfo{-1, true, false, {}});
            }
        });
        return;
    }
    // Never more threads than tasks: 4 slots for 2 tasks start 2 threads.
    for (int i = 0; i < std::min(slots, run_total_); ++i) {
        slots_.emplace_back([this] { slot_loop(); });
    }
}

void Encoder::slot_loop() {
    for (;;) {
        std::unique_lock lock(mutex_);
        // A stop clears waiting_, so every slot exits after its current task.
        if (stopping_ || waiting_.empty()) {
            return;
        }
        const int index = waiting_.front();
        waiting_.pop_front();
        // Counted before the lock is released, so running() stays true while the last task runs
        // with waiting_ already empty.
        ++run_running_;
        std::unique_ptr<TaskRunner> runner =
            run_settings_.mode == WorkerMode::thread
                ? make_thread_runner(backend_.transcode)
                : make_process_runner(worker_, run_settings_.limits);
        // A runner created while the run is paused starts paused, and follows the current preview
        // setting.
        runner->set_paused(paused_);
        runner->set_preview(preview_.load());
        // Registered so pause, resume, set_preview and stop_and_wait reach it; erased under the
        // lock below before the runner is destroyed at the end of the iteration.
        runners_.insert(runner.get());
        // Copies let run_task work without holding mutex_.
        const Task task = run_tasks_[static_cast<size_t>(index)];
        const RunSettings settings = run_settings_;
        lock.unlock();

        const TTerminateInfo end = run_task(index, task, settings, *runner);

        lock.lock();
        runners_.erase(runner.get());
        // Posted under the lock, so the run end always follows the last task end.
        queue_.post(source_, NotificationKind::task_end, [this, end] {
            if (terminate_handler_) {
                terminate_handler_(end);
            }
        });
        ++run_ended_;
        --run_running_;
        // run_ended_ reaches run_total_ only when every task was taken, so a run stopped before
        // all tasks started gets no run end notification.
        if (waiting_.empty() && run_ended_ == run_total_ && !run_end_sent_) {
            run_end_sent_ = true;
            queue_.post(source_, NotificationKind::run_end, [this] {
                if (terminate_handler_) {
                    terminate_handler_(TTerminateInfo{-1, true, false, {}});
                }
            });
        }
        // Wakes stop_and_wait as soon as a task ends instead of after its 10 ms timeout.
        slot_ended_.notify_all();
    }
}

TTerminateInfo Encoder::run_task(int index, const Task& task, const RunSettings& settings,
                                 TaskRunner& runner) {
    // Tasks without an accepted output end at once as an exception, without starting a runner.
    if (!task.output_attached || !task.output_error.empty()) {
        TTerminateInfo end;
        end.TaskIndex = index;
        end.Exception = true;
        end.ExceptionMsg = task.output_attached
                               ? task.output_error
                               : "No output file was set for \"" + task.input.FileName + "\".";
        return end;
    }
    WorkerTask work;
    work.input = task.input;
    work.output = task.output;
    work.env = settings.env;
    work.task_index = index;
    work.priority = settings.priority;
    TaskEvents events;
    events.progress = [this](const TProgressInfo& info) { post_progress(info); };
    events.log = [this](const LogLine& line) {
        if (Logger* logger = logger_.load()) {
            logger->deliver(line);
        }
    };
    events.preview = [this](PreviewPicture&& picture) { post_preview(std::move(picture)); };
    // Blocks this slot thread until the task ends; the callbacks run on the runner's side and only
    // post to the queue.
    return runner.run(work, events);
}

void Encoder::post_progress(const TProgressInfo& info) {
    // The posting thread waits until the handler has run on the user-interface thread, which holds
    // a worker back when progress arrives faster than the interface handles it.
    queue_.post(
        source_, NotificationKind::progress,
        [this, info] {
            if (progress_handler_) {
                progress_handler_(info);
            }
        },
        PostMode::wait_for_handler);
}

void Encoder::post_preview(PreviewPicture&& picture) {
    // With preview off, pictures are dropped before anything is stored.
    if (!preview_.load()) {
        return;
    }
    const int task = picture.task_index;
    {
        std::lock_guard lock(preview_mutex_);
        // One pending picture per task: if three pictures arrive before the interface runs, only
        // one notification is posted and it shows the third.
        std::unique_ptr<PreviewPicture>& slot = latest_preview_[task];
        const bool queued = slot != nullptr;
        slot = std::make_unique<PreviewPicture>(std::move(picture));
        if (queued) {
            return;
        }
    }
    queue_.post(source_, NotificationKind::preview_frame,
                [this, task] { show_latest_preview(task); });
}

void Encoder::show_latest_preview(int task) {
    std::unique_ptr<PreviewPicture> picture;
    {
        std::lock_guard lock(preview_mutex_);
        auto it = latest_preview_.find(task);
        if (it != latest_preview_.end()) {
            picture = std::move(it->second);
            // Erasing the slot makes the next picture of this task post a new notification.
            latest_preview_.erase(it);
        }
    }
    if (!picture || !preview_.load()) {
        return;
    }
    // One task at a time: the window follows a task until it has shown nothing for a second.
    const auto now = std::chrono::steady_clock::now();
    // Following task 2 last shown at time t, a task 3 picture at t+0.4 s is dropped; at t+1.2 s,
    // with no task 2 picture since t, the window switches to task 3.
    if (picture->task_index != preview_task_ && preview_task_ >= 0 &&
        now - preview_shown_at_ < std::chrono::seconds(1)) {
        return;
    }
    preview_task_ = picture->task_index;
    preview_shown_at_ = now;
    preview_sink().show(*picture);
}

PreviewSink& Encoder::preview_sink() {
    // A sink set from outside wins; the own window is created only when first needed.
    if (preview_sink_) {
        return *preview_sink_;
    }
    if (!preview_window_) {
        preview_window_ = std::make_unique<PreviewWindow>();
    }
    return *preview_window_;
}

void Encoder::set_preview_sink(PreviewSink* sink) {
    preview_sink_ = sink;
}

void Encoder::set_preview(bool on) {
    // The flag is set before the runners are told, so pictures already on their way are dropped by
    // post_preview and show_latest_preview.
    preview_ = on;
    {
        std::lock_guard lock(mutex_);
        for (TaskRunner* runner : runners_) {
            runner->set_preview(on);
        }
    }
    // Turning preview off hides only a sink or window that exists, so it never creates the window.
    if (!on && (preview_sink_ || preview_window_)) {
        preview_sink().hide();
    }
}

void Encoder::pause() {
    std::lock_guard lock(mutex_);
    // Outside a run pausing is ignored; during one, paused_ also reaches runners created later by
    // slot_loop.
    if (run_running_ == 0 && waiting_.empty()) {
        return;
    }
    paused_ = true;
    for (TaskRunner* runner : runners_) {
        runner->set_paused(true);
    }
}

void Encoder::resume() {
    std::lock_guard lock(mutex_);
    if (!paused_) {
        return;
    }
    paused_ = false;
    for (TaskRunner* runner : runners_) {
        runner->set_paused(false);
    }
}

void Encoder::stop_and_wait() {
    {
        std::lock_guard lock(mutex_);
        // Empty slots_ means no run was started since the last join, so there is nothing to stop.
        if (slots_.empty()) {
            return;
        }
        stopping_ = true;
        // Tasks not yet taken are dropped; tasks already taken still have to end before this
        // returns.
        waiting_.clear();
        for (TaskRunner* runner : runners_) {
            runner->request_stop();
        }
    }
    // Workers waiting for their progress handler go on at once; the handlers still run here.
    queue_.set_released(source_, true);
    for (;;) {
        queue_.pump_only(source_, NotificationKind::progress);
        std::unique_lock lock(mutex_);
        if (run_running_ == 0) {
            break;
        }
        // The timeout keeps the progress pumping going even when no task ends for a while.
        slot_ended_.wait_for(lock, std::chrono::milliseconds(10));
    }
    join_slots();
    // Progress posted by the last tasks just before they ended is pumped after the join.
    queue_.pump_only(source_, NotificationKind::progress);
    queue_.set_released(source_, false);
    std::lock_guard lock(mutex_);
    // paused() reports false once the stopped run is over.
    paused_ = false;
}

void Encoder::detach_notifications() {
    queue_.detach(source_);
    progress_handler_ = nullptr;
    terminate_handler_ = nullptr;
}

}  // namespace velmora::media
