// Writing an output so that only a finished, checked file ever appears under a name: the
// output grows as an unnamed file of its folder (a hidden name where the file system has no
// unnamed files) and is linked in under its final name once it is done, without replacing
// anything that was not meant to be replaced.
#pragma once

#include <cstdint>
#include <string>

#include "media/options.h"

namespace velmora::media {

// Which file an output may replace: the one at its name when the run started (recorded in
// TOutputOptions::Replaceable*), and only with ExistingOutputFile::replace_file_of_the_plan.
struct ReplaceableFile {
    ExistingOutputFile rule = ExistingOutputFile::take_numbered_name;
    int64_t device = 0;  // 0: none
    int64_t inode = 0;
};

ReplaceableFile replaceable_file_of(const TOutputOptions& output);

// Records in output the file at its name now, which a run started now planned over.
void record_replaceable_file(TOutputOptions& output);

class PendingOutput {
  public:
    // Prepares an unnamed file in the folder of final_path. ok() is false, with error_text
    // set, when that folder does not exist or cannot be written.
    explicit PendingOutput(std::string final_path, ReplaceableFile replaceable = {});
    // Discards the file unless it was committed.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    bool ok() const { return error_text_.empty(); }
    const std::string& error_text() const { return error_text_; }
    // Where the file is written and read back while it is pending.
    const std::string& temporary_path() const { return temporary_path_; }
    // The name asked for (shortened to what the file system holds); after commit(), the name
    // the file took.
    const std::string& final_path() const { return final_path_; }

    // Gives the file its final name: the one asked for when it is free (or holds the file the
    // run may replace), else the first free of NAME_1.EXT, NAME_2.EXT, ... False with
    // error_text on failure, the file then discarded.
    bool commit(std::string& error_text);
    // Discards the file.
    void discard();

  private:
    bool link_as(const std::string& path, int& error_number);
    bool replace_planned_file(int& error_number);

    std::string final_path_;
    std::string temporary_path_;
    std::string error_text_;
    ReplaceableFile replaceable_;
    int fd_ = -1;         // the unnamed file, open while pending
    bool named_ = false;  // written under a hidden name instead
    bool done_ = false;
};

// The longest name (in bytes) a file of folder may have.
int longest_file_name(const std::string& folder);

// stem + suffix + extension, the stem cut short (at a whole UTF-8 character) so that the name
// fits in max_bytes; the suffix and the extension are kept whole.
std::string fitted_file_name(const std::string& stem, const std::string& suffix,
                             const std::string& extension, int max_bytes);

// Removes the hidden files of unfinished outputs in folder whose process has ended (crashed,
// killed); a live process's file stays. only_process_id > 0 limits it to that process's files.
void discard_partial_outputs(const std::string& folder, int only_process_id = 0);

}  // namespace velmora::media
