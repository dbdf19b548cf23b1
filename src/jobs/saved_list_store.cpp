/*
 * Keeps the saved list file in step with the program. load runs at start: it removes temporaries
 * of ended programs, reads and decodes the file, settles a good list and renames a bad one aside.
 * After that, save hands each new text to a single writer thread started by the constructor. The
 * thread and its callers share pending_, writing_, stopping_ and last_write_ok_ under one mutex,
 * with wake_ signalling new work and written_ signalling a finished write.
 */
#include "jobs/saved_list_store.h"

#include <signal.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "jobs/text_format.h"
#include "platform/atomic_file.h"

namespace velmora::jobs {
namespace {

// The file's name with a suffix, numbered from 2 when that name is taken.
std::filesystem::path free_name_beside(const std::filesystem::path& file,
                                       const std::string& suffix) {
    // A check that fails ends the search and returns that name. For a file "list" and suffix
    // ".damaged" the names tried are "list.damaged", then "list.damaged-2", "list.damaged-3" and
    // so on.
    std::error_code error;
    std::filesystem::path candidate = file;
    candidate += suffix;
    for (int n = 2; std::filesystem::exists(candidate, error); ++n) {
        candidate = file;
        candidate += suffix + "-" + std::to_string(n);
    }
    return candidate;
}

// Removes the temporary files that writes of ended programs left beside the file
// (".NAME.PID.RANDOM.tmp", the program killed between writing and renaming). A program still
// running keeps its own.
void remove_leftover_temporaries(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp")) {
            continue;
        }
        const std::string rest = name.substr(prefix.size());
        // The PID is the text between the prefix and the next dot; one that does not parse counts
        // as not running, so its file is removed.
        const std::string pid_text = rest.substr(0, rest.find('.'));
        const std::optional<int> pid = parse_decimal_integer(pid_text);
        // kill with signal 0 sends nothing and only asks whether the process exists; EPERM means
        // it exists but belongs to another user.
        const bool running = pid && *pid > 0 && (::kill(*pid, 0) == 0 || errno == EPERM);
        if (!running) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

}  // namespace

// writer_ is declared last, so every other member is constructed before the thread enters
// write_loop.
SavedListStore::SavedListStore(std::filesystem::path file)
    : file_(std::move(file)), writer_([this] { write_loop(); }) {}

SavedListStore::~SavedListStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes the writer even when nothing is pending; a pending text is written first, and then the
    // loop finds stopping_ with nothing left and returns.
    wake_.notify_all();
    writer_.join();
}

LoadedList SavedListStore::load() {
    // Cleanup runs first and removes only temporaries whose process is gone.
    remove_leftover_temporaries(file_);
    LoadedList loaded;
    const platform::FileText read = platform::read_whole_file(file_);
    if (read.outcome != platform::ReadOutcome::Read) {
        // A missing or unreadable file leaves the outcome NoList.
        return loaded;
    }
    DecodedList decoded = decode_job_list(read.text);
    if (decoded.outcome == SavedListOutcome::Read) {
        loaded.outcome = LoadOutcome::Restored;
        loaded.list = std::move(decoded.list);
        settle_restored_jobs(loaded.list.jobs);
        return loaded;
    }
    loaded.outcome = LoadOutcome::SetAside;
    loaded.reason = decoded.outcome;
    loaded.problem = decoded.problem;
    loaded.set_aside_as =
        free_name_beside(file_, decoded.outcome == SavedListOutcome::Newer ? ".newer" : ".damaged");
    std::error_code error;
    std::filesystem::rename(file_, loaded.set_aside_as, error);
    // If the rename fails, the path is cleared, so the caller can tell that the file kept its old
    // name.
    if (error) {
        loaded.set_aside_as.clear();
    }
    return loaded;
}

void SavedListStore::save(std::string text) {
    {
        std::lock_guard lock(mutex_);
        // Replaces a text the writer has not picked up yet, so only the newest state is written.
        pending_ = std::move(text);
    }
    wake_.notify_one();
}

bool SavedListStore::wait_until_written() {
    std::unique_lock lock(mutex_);
    // Returns at once, with true, when nothing was ever saved.
    written_.wait(lock, [this] { return !pending_ && !writing_; });
    return last_write_ok_;
}

void SavedListStore::write_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) {
            return;  // stopping, nothing left to write
        }
        // Takes the text and unlocks before touching the disk, so save can queue a newer state
        // meanwhile; writing_ keeps wait_until_written from returning while this write is under
        // way.
        std::string text = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        std::error_code error;
        // A failure here is not checked; replace_file's result alone sets last_write_ok_.
        std::filesystem::create_directories(file_.parent_path(), error);
        const bool ok = platform::replace_file(file_, text);
        lock.lock();
        writing_ = false;
        last_write_ok_ = ok;
        written_.notify_all();
    }
}

}  // namespace velmora::jobs
