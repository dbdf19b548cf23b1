#include "media/worker_fork_server.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "media/process_exit.h"

namespace velmora::media {
namespace {

// A request: the mode's index, the worker's socket travelling as SCM_RIGHTS.
// The answer: the worker's process id, or minus an errno value.
// The last request, kEndRequest without a socket, is answered with the process id of the spare
// worker (0 for none), which then leaves with the server.
constexpr int32_t kEndRequest = -2;

// A request as a message: its mode index and room for one descriptor.
struct RequestMessage {
    explicit RequestMessage(int32_t& mode_index) : data{&mode_index, sizeof mode_index} {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    RequestMessage(const RequestMessage&) = delete;
    RequestMessage& operator=(const RequestMessage&) = delete;
    iovec data;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
};

bool send_request(int control_fd, int32_t mode_index, int socket_fd) {
    RequestMessage request(mode_index);
    msghdr& message = request.message;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &socket_fd, sizeof(int));
    ssize_t sent;
    do {
        sent = sendmsg(control_fd, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof mode_index);
}

// False when the other side has gone.
bool receive_request(int control_fd, int32_t& mode_index, int& socket_fd) {
    RequestMessage request(mode_index);
    msghdr& message = request.message;
    ssize_t got;
    do {
        got = recvmsg(control_fd, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof mode_index)) {
        return false;
    }
    socket_fd = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            std::memcpy(&socket_fd, CMSG_DATA(header), sizeof(int));
        }
    }
    return true;
}

bool read_whole(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// In the new worker: the socket becomes its standard input and output, signals are as a
// freshly started program has them, and the mode runs.
[[noreturn]] void become_worker(const ForkedMode& mode, int socket_fd) {
    dup2(socket_fd, 0);
    dup2(socket_fd, 1);
    if (socket_fd > 1) {
        close(socket_fd);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    prctl(PR_SET_NAME, mode.worker_switch.c_str() + 2);  // "engine-worker", "probe-worker"
    leave_process(mode.main_function());
}

// In the server: forks a short-lived middle process that forks the child and ends, so the
// child is handed to the starting process (the nearest subreaper) and never waited for here.
// The child closes the server's socket and runs body; its process id, or minus an errno value.
template <typename Body>
int32_t fork_adopted(int control_fd, const Body& body) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return -errno;
    }
    const pid_t middle = fork();
    if (middle == 0) {
        close(report[0]);
        const pid_t child = fork();
        if (child == 0) {
            close(report[1]);
            close(control_fd);
            body();
        }
        const int32_t value = child > 0 ? child : -errno;
        const ssize_t written = write(report[1], &value, sizeof value);
        _exit(written == static_cast<ssize_t>(sizeof value) ? 0 : 1);
    }
    const int fork_error = errno;
    close(report[1]);
    int32_t value = -fork_error;
    if (middle > 0) {
        if (!read_whole(report[0], &value, sizeof value)) {
            value = -EPIPE;
        }
        while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    return value;
}

// A worker forked ahead of its request, waiting to learn its mode and socket, so a request is
// answered at once; it leaves when the server does.
struct SpareWorker {
    pid_t pid = -1;
    int handoff_fd = -1;
};

// In a worker forked ahead: waits for its mode and socket, and runs it; leaves when the other
// end of handoff_fd closes first.
[[noreturn]] void await_mode(const std::vector<ForkedMode>& modes, int handoff_fd) {
    int32_t mode_index = -1;
    int socket_fd = -1;
    if (!receive_request(handoff_fd, mode_index, socket_fd) || socket_fd < 0 || mode_index < 0 ||
        static_cast<size_t>(mode_index) >= modes.size()) {
        _exit(0);
    }
    close(handoff_fd);
    become_worker(modes[static_cast<size_t>(mode_index)], socket_fd);
}

SpareWorker fork_spare(const std::vector<ForkedMode>& modes, int control_fd) {
    int handoff[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, handoff) != 0) {
        return {};
    }
    const int32_t pid = fork_adopted(control_fd, [&] {
        close(handoff[0]);
        await_mode(modes, handoff[1]);
    });
    close(handoff[1]);
    if (pid <= 0) {
        close(handoff[0]);
        return {};
    }
    return {pid, handoff[0]};
}

// Starts the mode in the spare, or in a worker forked now when there is none; the worker's
// process id, or minus an errno value.
int32_t start_worker(const std::vector<ForkedMode>& modes, int32_t mode_index, int control_fd,
                     int socket_fd, SpareWorker& spare) {
    if (spare.pid > 0) {
        const bool handed = send_request(spare.handoff_fd, mode_index, socket_fd);
        const pid_t pid = spare.pid;
        close(spare.handoff_fd);
        spare = {};
        if (handed) {
            return pid;
        }
        // That spare has died; its end is the starting process's to collect.
    }
    const ForkedMode& mode = modes[static_cast<size_t>(mode_index)];
    return fork_adopted(control_fd, [&] { become_worker(mode, socket_fd); });
}

[[noreturn]] void serve(const std::vector<ForkedMode>& modes, int control_fd) {
    prctl(PR_SET_NAME, "velmora-forks");
    SpareWorker spare = fork_spare(modes, control_fd);
    for (;;) {
        int32_t mode_index = -1;
        int socket_fd = -1;
        if (!receive_request(control_fd, mode_index, socket_fd)) {
            _exit(0);
        }
        if (mode_index == kEndRequest) {
            const int32_t spare_pid = spare.pid > 0 ? spare.pid : 0;
            send(control_fd, &spare_pid, sizeof spare_pid, MSG_NOSIGNAL);
            _exit(0);
        }
        int32_t answer = -EINVAL;
        if (socket_fd >= 0 && mode_index >= 0 && static_cast<size_t>(mode_index) < modes.size()) {
            answer = start_worker(modes, mode_index, control_fd, socket_fd, spare);
        }
        if (socket_fd >= 0) {
            close(socket_fd);
        }
        if (send(control_fd, &answer, sizeof answer, MSG_NOSIGNAL) < 0) {
            _exit(0);
        }
        // The next one, once this request is answered.
        if (spare.pid <= 0) {
            spare = fork_spare(modes, control_fd);
        }
    }
}

}  // namespace

std::shared_ptr<WorkerForkServer> WorkerForkServer::start(std::vector<ForkedMode> modes,
                                                          std::string& error, WorkerStarts starts) {
    int control[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) {
        error = std::string("Cannot make the worker starter's socket: ") + std::strerror(errno);
        return nullptr;
    }
    // Workers forked by the server's middle processes become children of this process.
    if (starts == WorkerStarts::many && prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        error = std::string("Cannot adopt forked workers: ") + std::strerror(errno);
        close(control[0]);
        close(control[1]);
        return nullptr;
    }
    std::fflush(nullptr);
    // The server, or the one worker, which then waits on the socket for its mode.
    const pid_t child = fork();
    if (child < 0) {
        error = std::string("Cannot start the worker starter: ") + std::strerror(errno);
        close(control[0]);
        close(control[1]);
        return nullptr;
    }
    if (child == 0) {
        close(control[0]);
        if (starts == WorkerStarts::one) {
            await_mode(modes, control[1]);
        }
        serve(modes, control[1]);
    }
    close(control[1]);
    return std::shared_ptr<WorkerForkServer>(
        new WorkerForkServer(std::move(modes), starts, control[0], child));
}

WorkerForkServer::WorkerForkServer(std::vector<ForkedMode> modes, WorkerStarts starts,
                                   int control_fd, pid_t server_pid)
    : modes_(std::move(modes)), starts_(starts), control_fd_(control_fd), server_pid_(server_pid) {}

WorkerForkServer::~WorkerForkServer() {
    if (starts_ == WorkerStarts::one) {
        // A worker never launched leaves when its socket ends.
        if (control_fd_ >= 0) {
            close(control_fd_);
            while (waitpid(server_pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return;
    }
    // The server leaves, and its spare worker with it (a child of this process).
    int32_t spare_pid = 0;
    int32_t end_request = kEndRequest;
    if (send(control_fd_, &end_request, sizeof end_request, MSG_NOSIGNAL) !=
            static_cast<ssize_t>(sizeof end_request) ||
        !read_whole(control_fd_, &spare_pid, sizeof spare_pid)) {
        spare_pid = 0;
    }
    close(control_fd_);
    while (waitpid(server_pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    while (spare_pid > 0 && waitpid(spare_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool WorkerForkServer::serves(const std::string& worker_switch) const {
    for (const ForkedMode& mode : modes_) {
        if (mode.worker_switch == worker_switch) {
            return true;
        }
    }
    return false;
}

bool WorkerForkServer::launch(const std::string& worker_switch, int socket_fd, pid_t& pid,
                              std::string& error) {
    int32_t mode_index = -1;
    for (size_t i = 0; i < modes_.size(); ++i) {
        if (modes_[i].worker_switch == worker_switch) {
            mode_index = static_cast<int32_t>(i);
        }
    }
    if (mode_index < 0) {
        error = "no forked mode " + worker_switch;
        return false;
    }
    std::lock_guard lock(mutex_);
    if (starts_ == WorkerStarts::one) {
        const bool handed = control_fd_ >= 0 && send_request(control_fd_, mode_index, socket_fd);
        if (control_fd_ >= 0) {
            close(control_fd_);
            control_fd_ = -1;
        }
        const pid_t worker = server_pid_;
        server_pid_ = -1;
        if (!handed) {
            // Launched already, or it has died (then it is collected here).
            while (worker > 0 && waitpid(worker, nullptr, 0) < 0 && errno == EINTR) {
            }
            error = "the one worker started ahead has been used";
            return false;
        }
        pid = worker;
        return true;
    }
    int32_t answer = -EPIPE;
    if (!send_request(control_fd_, mode_index, socket_fd) ||
        !read_whole(control_fd_, &answer, sizeof answer)) {
        error = "the worker starter has ended";
        return false;
    }
    if (answer <= 0) {
        error = std::string("Cannot start a worker: ") + std::strerror(-answer);
        return false;
    }
    pid = answer;
    return true;
}

}  // namespace velmora::media
