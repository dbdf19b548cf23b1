/*
 * Drives the probe worker from the window's side. probe takes the mutex, starts a worker if none
 * runs, writes one probe_request record, then reads in short slices until a probe_reply arrives,
 * passing log_line records to the callback along the way. After each slice it checks the stop flag
 * and the budget. A damaged reply, a closed socket, a cancel or an overrun ends the worker through
 * end_worker_now, which sets pid_ back to -1 so the next probe starts a new one. The reader and
 * writer share the one socket descriptor fd_ and live only as long as the worker does.
 */
#include "media/probe_client.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace velmora::media {
namespace {

using Clock = std::chrono::steady_clock;

// Each read waits at most this long, so a raised stop flag or a passed deadline is seen within
// about 50 ms.
constexpr int kPollSlice_ms = 50;
// Grace for an orderly exit before end_worker kills: given at destruction and when the socket
// ended, while a cancel, an overrun or a damaged reply kill at once.
constexpr int kExitWait_ms = 1000;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string seconds_text(int ms) {
    char buffer[32];
    // Whole seconds print without a decimal: 10000 ms gives "10 s", 2500 ms gives "2.5 s".
    std::snprintf(buffer, sizeof buffer, ms % 1000 == 0 ? "%.0f s" : "%.1f s", ms / 1000.0);
    return buffer;
}

// ok stays false, its default, so only the text tells what went wrong.
ProbeResult failed(std::string text) {
    ProbeResult result;
    result.error_text = std::move(text);
    return result;
}

}  // namespace

ProbeClient::ProbeClient(WorkerCommand command, int budget_ms)
    : command_(std::move(command)), budget_ms_(budget_ms) {}

// Taking the lock makes destruction wait for a probe in progress on another thread to return
// first.
ProbeClient::~ProbeClient() {
    std::lock_guard lock(mutex_);
    end_worker_now(kExitWait_ms);
}

void ProbeClient::set_budget_ms(int budget_ms) {
    budget_ms_ = budget_ms;
}

bool ProbeClient::start_worker(std::string& error) {
    if (!spawn_worker(command_, pid_, fd_, error)) {
        return false;
    }
    reader_ = std::make_unique<RecordReader>(fd_);
    writer_ = std::make_unique<RecordWriter>(fd_);
    return true;
}

int ProbeClient::end_worker_now(int grace_ms) {
    if (pid_ < 0) {
        return 0;
    }
    // Its input ends: an idle worker leaves at once.
    shutdown(fd_, SHUT_RDWR);
    // The reader and writer are dropped right after the close so neither keeps a descriptor number
    // the system may hand out again.
    close(fd_);
    fd_ = -1;
    reader_.reset();
    writer_.reset();
    // With grace_ms 0 end_worker kills at once; otherwise it first waits that long for the worker
    // to exit.
    const int status = end_worker(pid_, grace_ms);
    // pid_ at -1 is what makes the next probe start a new worker.
    pid_ = -1;
    return status;
}

ProbeResult ProbeClient::probe(const std::string& path, const std::string& format_name,
                               const std::atomic<bool>* stop,
                               const std::function<void(const LogLine&)>& log) {
    // The lock covers the whole exchange, so a second caller blocks until this probe has its reply
    // or its failure.
    std::lock_guard lock(mutex_);
    std::string error;
    if (pid_ < 0 && !start_worker(error)) {
        return failed("Cannot start the helper process that reads " + quoted(path) + ": " + error);
    }
    // A worker left idle since the last probe may have died meanwhile; a failing write is how that
    // shows.
    if (!writer_->write(RecordType::probe_request,
                        encode_probe_request(ProbeRequest{path, format_name}))) {
        // The worker died while idle: once more with a new one.
        end_worker_now(0);
        if (!start_worker(error)) {
            return failed("Cannot start the helper process that reads " + quoted(path) + ": " +
                          error);
        }
        writer_->write(RecordType::probe_request,
                       encode_probe_request(ProbeRequest{path, format_name}));
    }
    // The budget is read once, so set_budget_ms during a probe applies from the next one; with
    // 10000 the deadline is ten seconds after the request was written.
    const int budget_ms = budget_ms_.load();
    const auto deadline = Clock::now() + std::chrono::milliseconds(budget_ms);
    Record record;
    for (;;) {
        const ReadStatus status = reader_->read(record, kPollSlice_ms);
        // Log lines may come any number of times before the reply and do not move the deadline.
        if (status == ReadStatus::record && record.type == RecordType::log_line) {
            LogLine line;
            if (decode_log_line(record.payload, line) && log) {
                log(line);
            }
            continue;
        }
        // Any other record type here, or a reply that does not decode, ends the worker without
        // grace instead of reading further.
        if (status == ReadStatus::record) {
            ProbeResult result;
            if (record.type == RecordType::probe_reply &&
                decode_probe_reply(record.payload, result)) {
                return result;
            }
            end_worker_now(0);
            return failed("The helper process reading " + quoted(path) +
                          " sent a damaged reply; it was ended and the file was skipped.");
        }
        // The worker closed its end or the read failed; up to kExitWait_ms lets an exiting worker
        // be reaped with its own status, which worker_end_text turns into the signal or exit code.
        if (status == ReadStatus::end || status == ReadStatus::error) {
            const int ended = end_worker_now(kExitWait_ms);
            return failed("Reading " + quoted(path) + " crashed its helper process (" +
                          worker_end_text(ended) + "); the file was skipped.");
        }
        // Stop and deadline are checked after every slice that brought no reply, including empty
        // timeouts.
        if (stop != nullptr && stop->load()) {
            end_worker_now(0);
            return failed("Reading " + quoted(path) + " was cancelled.");
        }
        if (Clock::now() >= deadline) {
            end_worker_now(0);
            return failed("Reading " + quoted(path) + " took longer than " +
                          seconds_text(budget_ms) +
                          "; its helper process was ended and the file was skipped.");
        }
    }
}

}  // namespace velmora::media
