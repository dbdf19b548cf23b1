/*
 * Frames the worker's record stream and packs the structures sent on it. RecordWriter puts an
 * 8-byte header, type then payload length, before each payload and writes the record whole.
 * RecordReader gathers bytes from its descriptor into a buffer and hands out one complete record
 * per read. PayloadWriter builds payloads and PayloadReader reads them back; once a read fails,
 * the reader stays failed. FieldWriter and FieldReader walk a structure with visit_fields in the
 * same order, so each encode_ function has a decode_ counterpart that fails on short, trailing or
 * out-of-range data, with extra checks for some types.
 */
#include "media/worker_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::media {
namespace {

// Writes all bytes; sockets never raise SIGPIPE, plain pipes fall back to write().
bool write_all(int fd, const char* data, size_t size) {
    // send and write may take only part of the bytes, so the loop goes on from where the last call
    // stopped. An interrupted call is retried, and any other error ends the write with false.
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(fd, data, size);
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A 32-bit record type followed by the 32-bit payload length, both copied in this machine's byte
// order.
constexpr size_t kHeaderSize = 8;

}  // namespace

// The whole record is built first and the lock is held only for the write. This way the records of
// threads sharing one writer never interleave on the stream.
bool RecordWriter::write(RecordType type, const std::string& payload) {
    std::string bytes(kHeaderSize, '\0');
    const auto type_value = static_cast<uint32_t>(type);
    const auto length = static_cast<uint32_t>(payload.size());
    std::memcpy(bytes.data(), &type_value, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    bytes += payload;
    std::lock_guard lock(mutex_);
    return write_all(fd_, bytes.data(), bytes.size());
}

// Returns false until the buffer holds a complete record. For example, a header with length 5
// needs 13 bytes, so with 10 buffered it waits for more.
bool RecordReader::take_buffered(Record& record, bool& broken) {
    if (buffer_.size() < kHeaderSize) {
        return false;
    }
    uint32_t type_value = 0;
    uint32_t length = 0;
    std::memcpy(&type_value, buffer_.data(), 4);
    std::memcpy(&length, buffer_.data() + 4, 4);
    // The length is checked before waiting for the payload, so a bad header ends the stream at
    // once instead of making the reader buffer up to the length it claims.
    if (length > kMaxRecordPayload) {
        broken = true;
        return false;
    }
    if (buffer_.size() < kHeaderSize + length) {
        return false;
    }
    record.type = static_cast<RecordType>(type_value);
    record.payload.assign(buffer_, kHeaderSize, length);
    buffer_.erase(0, kHeaderSize + length);
    return true;
}

// Records already buffered are returned without polling, so several records read in one chunk come
// out on successive calls. timeout_ms bounds each wait, not the whole call.
ReadStatus RecordReader::read(Record& record, int timeout_ms) {
    for (;;) {
        bool broken = false;
        if (take_buffered(record, broken)) {
            return ReadStatus::record;
        }
        if (broken) {
            return ReadStatus::error;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ReadStatus::error;
        }
        if (ready == 0) {
            return ReadStatus::timeout;
        }
        char chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            // A reset connection means the worker has gone and is reported like an orderly end.
            return errno == ECONNRESET ? ReadStatus::end : ReadStatus::error;
        }
        // Bytes of a partial record left in the buffer are never returned.
        if (n == 0) {
            return ReadStatus::end;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

void PayloadWriter::put_bytes(const void* data, size_t size) {
    data_.append(static_cast<const char*>(data), size);
}
void PayloadWriter::put_i32(int32_t value) {
    put_bytes(&value, sizeof value);
}
void PayloadWriter::put_i64(int64_t value) {
    put_bytes(&value, sizeof value);
}
void PayloadWriter::put_f32(float value) {
    put_bytes(&value, sizeof value);
}
// A string is its 32-bit length followed by its bytes, with no terminator.
void PayloadWriter::put_string(const std::string& text) {
    put_i32(static_cast<int32_t>(text.size()));
    put_bytes(text.data(), text.size());
}

// The size test subtracts rather than adds, so it cannot overflow. After any failure every later
// read fails and yields zeros.
bool PayloadReader::take(void* out, size_t size) {
    if (!ok_ || data_.size() - pos_ < size) {
        ok_ = false;
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, data_.data() + pos_, size);
    pos_ += size;
    return true;
}
int32_t PayloadReader::get_i32() {
    int32_t value = 0;
    take(&value, sizeof value);
    return value;
}
int64_t PayloadReader::get_i64() {
    int64_t value = 0;
    take(&value, sizeof value);
    return value;
}
float PayloadReader::get_f32() {
    float value = 0;
    take(&value, sizeof value);
    return value;
}
std::string PayloadReader::get_string() {
    const int32_t size = get_i32();
    // A negative length or one beyond the remaining bytes marks the reader failed and yields an
    // empty string.
    if (!ok_ || size < 0 || static_cast<size_t>(size) > data_.size() - pos_) {
        ok_ = false;
        return {};
    }
    std::string text(data_, pos_, static_cast<size_t>(size));
    pos_ += static_cast<size_t>(size);
    return text;
}

namespace {

// Writes each visited field: integers and enums as 32 or 64 bits, bools as 32 bits, floats as
// 32 bits, texts and byte lists as a 32-bit length and the bytes.
class FieldWriter {
  public:
    // The fold expression writes the visited fields strictly left to right, which is the order
    // FieldReader reads them.
    template <class... Fields>
    void operator()(const Fields&... fields) {
        (put(fields), ...);
    }
    const std::string& data() const { return out_.data(); }

  private:
    template <class F>
    void put(const F& field) {
        if constexpr (std::is_same_v<F, bool>) {
            out_.put_bool(field);
        } else if constexpr (std::is_enum_v<F>) {
            out_.put_i32(static_cast<int32_t>(field));
        } else if constexpr (std::is_integral_v<F> && sizeof(F) == 4) {
            out_.put_i32(field);
        } else if constexpr (std::is_integral_v<F> && sizeof(F) == 8) {
            out_.put_i64(field);
        } else if constexpr (std::is_same_v<F, float>) {
            out_.put_f32(field);
        } else if constexpr (std::is_same_v<F, std::string>) {
            out_.put_string(field);
        } else if constexpr (std::is_same_v<F, std::vector<uint8_t>>) {
            // A byte list uses the same layout as a string, which lets FieldReader read it back
            // with get_string.
            out_.put_i32(static_cast<int32_t>(field.size()));
            out_.put_bytes(field.data(), field.size());
        } else {
            // Any other field is taken to be a nested structure and is written field by field
            // through its own visit_fields.
            visit_fields(*this, field);
        }
    }

    PayloadWriter out_;
};

// Reads the fields in the same order as FieldWriter writes them.
class FieldReader {
  public:
    explicit FieldReader(const std::string& payload) : in_(payload) {}
    template <class... Fields>
    void operator()(Fields&... fields) {
        (get(fields), ...);
    }
    // Every field was there and in range, and nothing follows the last.
    bool complete() const { return in_range_ && in_.ok() && in_.at_end(); }

  private:
    template <class F>
    void get(F& field) {
        if constexpr (std::is_same_v<F, bool>) {
            field = in_.get_bool();
        } else if constexpr (std::is_enum_v<F>) {
            static_assert(sizeof(F) <= sizeof(int32_t));
            const int32_t value = in_.get_i32();
            // A value outside 0 to the enum's last value is still stored, but it makes complete()
            // false. For example, with last value 3, reading 5 fails the decode.
            in_range_ = in_range_ && value >= 0 && value <= static_cast<int32_t>(last_value(F{}));
            field = static_cast<F>(value);
        } else if constexpr (std::is_integral_v<F> && sizeof(F) == 4) {
            field = in_.get_i32();
        } else if constexpr (std::is_integral_v<F> && sizeof(F) == 8) {
            field = in_.get_i64();
        } else if constexpr (std::is_same_v<F, float>) {
            field = in_.get_f32();
        } else if constexpr (std::is_same_v<F, std::string>) {
            field = in_.get_string();
        } else if constexpr (std::is_same_v<F, std::vector<uint8_t>>) {
            const std::string bytes = in_.get_string();
            field.assign(bytes.begin(), bytes.end());
        } else {
            visit_fields(*this, field);
        }
    }

    PayloadReader in_;
    bool in_range_ = true;
};

template <class Record>
std::string encode_fields(const Record& record) {
    FieldWriter writer;
    visit_fields(writer, record);
    return writer.data();
}

// On failure the record may be partly filled, so a caller should not use it.
template <class Record>
bool decode_fields(const std::string& payload, Record& record) {
    FieldReader reader(payload);
    visit_fields(reader, record);
    return reader.complete();
}

// The largest preview picture a worker sends is far below this.
constexpr int kMaxPreviewSide = 4096;

}  // namespace

std::string encode_task(const WorkerTask& task) {
    return encode_fields(task);
}

bool decode_task(const std::string& payload, WorkerTask& task) {
    return decode_fields(payload, task);
}

std::string encode_progress(const TProgressInfo& info) {
    return encode_fields(info);
}

bool decode_progress(const std::string& payload, TProgressInfo& info) {
    return decode_fields(payload, info);
}

std::string encode_log_line(const LogLine& line) {
    return encode_fields(line);
}

bool decode_log_line(const std::string& payload, LogLine& line) {
    // A log line's level must also lie between 0 and 7.
    return decode_fields(payload, line) && line.level >= 0 && line.level <= 7;
}

std::string encode_preview(const PreviewPicture& picture) {
    return encode_fields(picture);
}

bool decode_preview(const std::string& payload, PreviewPicture& picture) {
    // The pixel data must match the stated size exactly: 320 x 240 needs 230400 bytes. The side
    // limit keeps that product at most 4096*4096*3.
    return decode_fields(payload, picture) && picture.width > 0 && picture.height > 0 &&
           picture.width <= kMaxPreviewSide && picture.height <= kMaxPreviewSide &&
           picture.rgb.size() == static_cast<size_t>(picture.width) * 3 * picture.height;
}

std::string encode_result(const TranscodeResult& result) {
    return encode_fields(result);
}

bool decode_result(const std::string& payload, TranscodeResult& result) {
    return decode_fields(payload, result);
}

std::string encode_probe_request(const ProbeRequest& request) {
    return encode_fields(request);
}

bool decode_probe_request(const std::string& payload, ProbeRequest& request) {
    return decode_fields(payload, request);
}

// Like the task, progress, result and probe request, a probe reply is accepted once decode_fields
// finds it complete, with no further check.
std::string encode_probe_reply(const ProbeResult& result) {
    return encode_fields(result);
}

bool decode_probe_reply(const std::string& payload, ProbeResult& result) {
    return decode_fields(payload, result);
}

}  // namespace velmora::media
