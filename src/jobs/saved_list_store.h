// The saved job list on disk: reading it back at start, setting aside a file that cannot be
// read, and writing every new state of the list on a thread of its own, so the user-interface
// thread never waits for the disk.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "jobs/saved_job_list.h"

namespace velmora::jobs {

// What was found at start.
enum class LoadOutcome {
    NoList,    // nothing saved yet (or the file could not be opened)
    Restored,  // the list came back
    SetAside,  // the file was damaged or newer and was renamed; the list starts empty
};

struct LoadedList {
    LoadOutcome outcome = LoadOutcome::NoList;
    SavedList list;
    std::filesystem::path set_aside_as;  // SetAside: the new name of the file
    SavedListOutcome reason = SavedListOutcome::Read;
    std::string problem;
};

class SavedListStore {
  public:
    explicit SavedListStore(std::filesystem::path file);
    // Writes a list still waiting, then ends the writing thread.
    ~SavedListStore();
    SavedListStore(const SavedListStore&) = delete;
    SavedListStore& operator=(const SavedListStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Reads the saved list. A file that cannot be read as a list (damaged, or from a newer
    // version) is renamed beside itself (".damaged" or ".newer", numbered when taken) so that
    // nothing overwrites it, and the outcome says so.
    LoadedList load();

    // Hands a new state of the list to the writing thread, which replaces the file atomically
    // (temporary file, flushed to disk, renamed over it). A state that was not written yet is
    // dropped for the newer one.
    void save(std::string text);
    // Returns once every state handed over is on disk; false when the last write failed.
    bool wait_until_written();

  private:
    void write_loop();

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::optional<std::string> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    bool last_write_ok_ = true;
    std::thread writer_;
};

}  // namespace velmora::jobs
