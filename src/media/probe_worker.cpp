/*
 * Runs the worker side of probing. probe_worker_main binds probe_file, probe_worker_main_with
 * hands the loop to run_on_record_stream, and run_probe_worker answers each probe_request with one
 * probe_reply until its input ends. LogCapture writes each captured log line as a log_line record
 * on the same writer, so a probe's log lines go out before its reply.
 */
#include "media/probe_worker.h"

#include <unistd.h>

#include <exception>

#include "media/logger.h"
#include "media/worker.h"
#include "media/worker_protocol.h"

namespace velmora::media {

int probe_worker_main() {
    return probe_worker_main_with([](const std::string& path, const std::string& format_name) {
        return probe_file(path, format_name);
    });
}

int probe_worker_main_with(const ProbeFunction& probe) {
    return run_on_record_stream(
        [&probe](int in_fd, int out_fd) { return run_probe_worker(in_fd, out_fd, probe); });
}

int run_probe_worker(int in_fd, int out_fd, const ProbeFunction& probe) {
    RecordReader reader(in_fd);
    RecordWriter writer(out_fd);
    LogCapture capture([&writer](const LogLine& line) {
        writer.write(RecordType::log_line, encode_log_line(line));
    });
    Record record;
    for (;;) {
        const ReadStatus status = reader.read(record);
        if (status == ReadStatus::end) {
            return 0;
        }
        ProbeRequest request;
        if (status != ReadStatus::record || record.type != RecordType::probe_request ||
            !decode_probe_request(record.payload, request)) {
            // Status 2 marks a read error or a record that is not a decodable probe_request.
            return 2;
        }
        ProbeResult result;
        try {
            result = probe(request.path, request.format_name);
        } catch (const std::exception& e) {
            result = ProbeResult{};
            result.error_text = "Cannot read " + request.path + ": " + e.what();
        }
        // A reply that cannot be written means the client has gone, which ends the worker
        // normally.
        if (!writer.write(RecordType::probe_reply, encode_probe_reply(result))) {
            return 0;
        }
    }
}

}  // namespace velmora::media
