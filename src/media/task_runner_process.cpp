// The process runner: each task converts in a worker process of its own, so a crash or a hang
// of the decoders on a hostile file ends that task only.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "media/output_file.h"
#include "media/task_runner.h"
#include "media/worker_fork_server.h"

// posix_spawn hands this environment on to each worker.
extern char** environ;

namespace velmora::media {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes out of scope; -1 for none.
struct FileDescriptor {
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int fd;
};

// The run loop reads in slices of this length, and WorkerClock counts time in steps no shorter.
constexpr int kPollSlice_ms = 100;
// How long a worker that ended normally may take to exit before it is killed.
constexpr int kExitWait_ms = 3000;

// Waits up to timeout_ms for the child to end; true and its status when it did. A process
// descriptor wakes the wait the moment the child ends; without one it looks every 10 ms.
bool wait_for_exit(pid_t pid, int timeout_ms, int& status) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // pidfd_open may fail; fd then stays negative and the loop falls back to sleeping in 10 ms
    // steps.
    const FileDescriptor ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        // WNOHANG looks without blocking; an error other than EINTR, such as no such child, ends
        // the wait as not exited.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return done == pid;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return false;
        }
        if (ended.fd >= 0) {
            pollfd wake{ended.fd, POLLIN, 0};
            // Rounding up keeps poll from waking just before the deadline and then spinning on a
            // zero timeout.
            poll(&wake, 1,
                 static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

int kill_and_reap(pid_t pid) {
    // SIGKILL cannot be caught, so the blocking waitpid returns; the EINTR retry keeps the child
    // from being left unreaped.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Time that counts against a worker: only while it could run. A worker at idle priority on a
// busy machine may get no processor for minutes; that is not a hang. Runnable without gaining
// processor time, or stopped by a signal, does not count; blocked or computing does.
class WorkerClock {
  public:
    explicit WorkerClock(pid_t pid) : pid_(pid), last_(Clock::now()) { could_run(); }

    // Called often; paused: silent by design; stopping: the stop request is pending.
    void tick(bool paused, bool stopping) {
        const auto now = Clock::now();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - last_).count();
        // Earlier calls are skipped and last_ stays, so their time is counted with the next slice.
        if (elapsed < kPollSlice_ms) {
            return;
        }
        // last_ moves on even when the slice does not count, so time the worker could not run is
        // dropped rather than carried over.
        last_ = now;
        if (!could_run()) {
            return;
        }
        // Pausing resets the hang counter instead of freezing it. With 100 ms slices, a
        // hang_timeout_ms of 60000 needs about 600 counted slices without progress.
        silent_ms_ = paused ? 0 : silent_ms_ + elapsed;
        if (stopping) {
            stop_wait_ms_ += elapsed;
        }
    }
    void progressed() { silent_ms_ = 0; }
    int64_t silent_ms() const { return silent_ms_; }
    int64_t stop_wait_ms() const { return stop_wait_ms_; }

  private:
    // The state letter and the processor ticks (user + system) of one /proc stat line.
    static bool read_stat(const std::string& path, char& state, long long& cpu) {
        std::ifstream stat(path);
        std::string text;
        std::getline(stat, text);
        // The command name in parentheses may hold spaces or ')', so fields are read from two
        // characters past the last ')', where the state letter stands.
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size()) {
            return false;
        }
        std::istringstream fields(text.substr(close + 2));
        std::string skip;
        fields >> state;
        for (int i = 0; i < 10; ++i) {
            fields >> skip;  // ppid .. cmajflt
        }
        long long user = 0;
        long long system = 0;
        // Fields 14 and 15, user and system time in clock ticks; only a change between calls
        // matters, so the unit never needs converting.
        fields >> user >> system;
        cpu = user + system;
        return true;
    }

    // Whether the last slice counts: the worker computed, or every thread of it is blocked
    // (a deadlock counts); a thread waiting for a processor it does not get does not.
    bool could_run() {
        char state = '?';
        long long cpu = 0;
        const std::string proc = "/proc/" + std::to_string(pid_);
        if (!read_stat(proc + "/stat", state, cpu)) {
            // A stat that cannot be read, as after the process is gone, lets the slice count.
            return true;
        }
        // cpu_ starts at -1, so the constructor's call always sees a change and only sets the
        // baseline.
        const bool gained = cpu != cpu_;
        cpu_ = cpu;
        // Stopped or traced: the slice does not count, whatever the processor time.
        if (state == 'T' || state == 't') {
            return false;
        }
        if (gained) {
            return true;
        }
        std::error_code ec;
        // With no processor gained, one thread in state R means the worker is kept waiting for a
        // processor and the slice is not held against it; sleeping, blocked or disk-waiting
        // threads alone count, so a deadlock still times out.
        for (std::filesystem::directory_iterator it(proc + "/task", ec), end; !ec && it != end;
             it.increment(ec)) {
            char thread_state = '?';
            long long thread_cpu = 0;
            if (read_stat((it->path() / "stat").string(), thread_state, thread_cpu) &&
                thread_state == 'R') {
                return false;
            }
        }
        return true;
    }

    pid_t pid_;
    Clock::time_point last_;
    long long cpu_ = -1;
    int64_t silent_ms_ = 0;
    int64_t stop_wait_ms_ = 0;
};

// pid_ and writer_ exist only during run. set_paused, request_stop and set_preview come from the
// user-interface thread under mutex_: with a worker they write a control record at once, before
// one starts they only set state that run puts into the task it sends.
class ProcessTaskRunner : public TaskRunner {
  public:
    ProcessTaskRunner(WorkerCommand command, WorkerLimits limits)
        : command_(std::move(command)), limits_(limits) {}

    TTerminateInfo run(const WorkerTask& task, const TaskEvents& events) override;

    void set_paused(bool paused) override {
        std::lock_guard lock(mutex_);
        // Kept without a worker too, so the next run starts its worker already paused.
        paused_ = paused;
        if (writer_) {
            writer_->write(paused ? RecordType::pause : RecordType::resume);
        }
    }

    void request_stop() override {
        std::lock_guard lock(mutex_);
        // A second request writes nothing more; stop_requested_ then also makes run send a stop
        // right after its task.
        if (stop_requested_) {
            return;
        }
        stop_requested_ = true;
        if (writer_) {
            writer_->write(RecordType::stop);
        }
    }

    void set_preview(bool on) override {
        std::lock_guard lock(mutex_);
        preview_ = on;
        if (writer_) {
            writer_->write(on ? RecordType::preview_on : RecordType::preview_off);
        }
    }

  private:
    TTerminateInfo failure(const WorkerTask& task, std::string text,
                           FailureKind kind = FailureKind::internal) const {
        TTerminateInfo info;
        info.TaskIndex = task.task_index;
        info.Exception = true;
        info.ExceptionMsg = std::move(text);
        info.Kind = kind;
        return info;
    }

    WorkerCommand command_;
    WorkerLimits limits_;
    pid_t pid_ = -1;
    std::mutex mutex_;
    std::unique_ptr<RecordWriter> writer_;
    bool paused_ = false;
    bool preview_ = false;
    bool stop_requested_ = false;
};

TTerminateInfo ProcessTaskRunner::run(const WorkerTask& task, const TaskEvents& events) {
    const std::string& input = task.input.FileName;
    int fd = -1;
    std::string error;
    {
        std::lock_guard lock(mutex_);
        // Spawning and sending under the lock means a control call lands either in the sent task's
        // fields or after the task record, never before it.
        if (!spawn_worker(command_, pid_, fd, error)) {
            return failure(
                task, "Cannot start the conversion worker for " + quoted(input) + ": " + error);
        }
        WorkerTask sent = task;
        // Pause and preview chosen before the worker existed travel inside the task record.
        sent.start_paused = paused_;
        sent.preview = preview_;
        writer_ = std::make_unique<RecordWriter>(fd);
        writer_->write(RecordType::task, encode_task(sent));
        if (stop_requested_) {
            writer_->write(RecordType::stop);
        }
    }

    enum class Broken { no, hang, stop_unanswered, protocol };
    Broken broken = Broken::no;
    std::optional<TranscodeResult> result;
    RecordReader reader(fd);
    Record record;
    // Made after the spawn, so the time to start the worker is not counted.
    WorkerClock clock(pid_);
    while (!result && broken == Broken::no) {
        const ReadStatus status = reader.read(record, kPollSlice_ms);
        // A closed or failed socket ends the loop with no result; the exit status then picks the
        // message.
        if (status == ReadStatus::end || status == ReadStatus::error) {
            break;
        }
        {
            std::lock_guard lock(mutex_);
            // Paused counts only without a pending stop, so a paused worker ignoring a stop still
            // passes stop_grace_ms; with the defaults a stop unanswered for just over 5000 ms of
            // counted time is reported before the 60000 ms hang limit.
            clock.tick(paused_ && !stop_requested_, stop_requested_);
            if (clock.stop_wait_ms() > limits_.stop_grace_ms) {
                broken = Broken::stop_unanswered;
            } else if (clock.silent_ms() > limits_.hang_timeout_ms) {
                broken = Broken::hang;
            }
        }
        // The limits are checked on every pass, even one that brought a record; a timeout only
        // skips the dispatch.
        if (status == ReadStatus::timeout) {
            continue;
        }
        switch (record.type) {
            case RecordType::progress: {
                TProgressInfo info;
                if (!decode_progress(record.payload, info)) {
                    broken = Broken::protocol;
                    break;
                }
                info.TaskIndex = task.task_index;
                if (events.progress) {
                    events.progress(info);
                }
                // The acknowledgement goes only after the handler returned, and only then does the
                // hang counter restart; the lock is needed because control calls write on writer_
                // too.
                std::lock_guard lock(mutex_);
                writer_->write(RecordType::progress_ack);
                clock.progressed();
                break;
            }
            case RecordType::log_line: {
                LogLine line;
                if (decode_log_line(record.payload, line) && events.log) {
                    events.log(line);
                }
                break;
            }
            case RecordType::preview_frame: {
                PreviewPicture picture;
                if (decode_preview(record.payload, picture) && events.preview) {
                    picture.task_index = task.task_index;
                    events.preview(std::move(picture));
                }
                break;
            }
            case RecordType::result: {
                TranscodeResult decoded;
                if (decode_result(record.payload, decoded)) {
                    // A result ends the loop; records after it are left unread.
                    result = decoded;
                } else {
                    broken = Broken::protocol;
                }
                break;
            }
            // A record type the worker is not expected to send counts as damage.
            default:
                broken = Broken::protocol;
                break;
        }
    }

    {
        std::lock_guard lock(mutex_);
        // Dropping the writer under the lock keeps control calls from writing on the descriptor
        // closed next.
        writer_.reset();
    }
    // The shutdown before the wait lets a worker still reading its input see the end at once.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    // A broken worker is killed at once; one that sent a result or closed its socket gets
    // kExitWait_ms to exit by itself.
    const int status = end_worker(pid_, broken != Broken::no ? 0 : kExitWait_ms);
    // Partial outputs are removed when the worker was broken or gave no result, naming the
    // output's folder and the worker's pid.
    if ((broken != Broken::no || !result) && !task.output.FileName.empty()) {
        // A worker that died cannot remove the output it was writing.
        discard_partial_outputs(std::filesystem::path(task.output.FileName).parent_path().string(),
                                pid_);
    }
    pid_ = -1;

    // A broken worker's message wins even over a result read in the same pass; hang and unanswered
    // stop share the worker_hung kind.
    switch (broken) {
        case Broken::hang:
            return failure(task,
                           "The conversion of " + quoted(input) + " stopped responding for " +
                               std::to_string(limits_.hang_timeout_ms / 1000) +
                               " s; its worker process was ended.",
                           FailureKind::worker_hung);
        case Broken::stop_unanswered:
            return failure(task,
                           "The conversion of " + quoted(input) +
                               " did not answer the stop request; its worker process was "
                               "ended and its unfinished output removed.",
                           FailureKind::worker_hung);
        case Broken::protocol:
            return failure(task, "The conversion worker of " + quoted(input) +
                                     " sent damaged reports; it was ended.");
        case Broken::no:
            break;
    }
    if (result) {
        return terminate_info_of(*result, task.task_index);
    }
    // Without a result a signal means a crash; any exit, status 0 included, still means no result
    // was sent.
    if (WIFSIGNALED(status)) {
        return failure(task,
                       "The conversion of " + quoted(input) + " crashed its worker process (" +
                           worker_end_text(status) + "); the other tasks go on.",
                       FailureKind::worker_crashed);
    }
    return failure(task,
                   "The conversion worker of " + quoted(input) + " ended without a result (" +
                       worker_end_text(status) + ").",
                   FailureKind::worker_crashed);
}

}  // namespace

bool spawn_worker(const WorkerCommand& command, pid_t& pid, int& socket_fd, std::string& error) {
    int sockets[2];
    // SOCK_CLOEXEC keeps both ends out of other children; the dup2 onto 0 and 1 gives the worker
    // copies without the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The fork server is used only when it serves the first argument, the worker switch.
    if (command.fork_server && !command.arguments.empty() &&
        command.fork_server->serves(command.arguments.front())) {
        std::string ignored;  // a server that has gone leaves posix_spawn to do it
        if (command.fork_server->launch(command.arguments.front(), sockets[1], pid, ignored)) {
            // From here on only the window's end of the pair is kept in this process.
            close(sockets[1]);
            socket_fd = sockets[0];
            return true;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    // The worker starts with no blocked signals and SIGPIPE at its default action, whatever this
    // process blocks or ignores.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // words owns the strings, so the pointers in argv stay valid through the posix_spawn call.
    std::vector<std::string> words;
    words.push_back(command.executable);
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid, command.executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Closed whether or not the spawn worked, so only the worker holds its end and its exit
    // reaches the window as end of input.
    close(sockets[1]);
    if (spawned != 0) {
        close(sockets[0]);
        pid = -1;
        // posix_spawn returns its error number instead of setting errno.
        error = command.executable + ": " + std::strerror(spawned);
        return false;
    }
    socket_fd = sockets[0];
    return true;
}

int end_worker(pid_t pid, int timeout_ms) {
    int status = 0;
    // A timeout of 0 or less skips the wait and kills at once.
    if (timeout_ms > 0 && wait_for_exit(pid, timeout_ms, status)) {
        return status;
    }
    return kill_and_reap(pid);
}

std::string worker_end_text(int status) {
    if (WIFSIGNALED(status)) {
        const int signal_number = WTERMSIG(status);
        // sigdescr_np gives null for a number it does not know.
        const char* name = sigdescr_np(signal_number);
        return "signal " + std::to_string(signal_number) + ", " + (name ? name : "unknown");
    }
    // -1 is printed when the status is neither a normal exit nor a signal.
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

std::unique_ptr<TaskRunner> make_process_runner(WorkerCommand command, WorkerLimits limits) {
    return std::make_unique<ProcessTaskRunner>(std::move(command), limits);
}

}  // namespace velmora::media
