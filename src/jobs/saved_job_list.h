// The saved job list: the jobs and the selection as a versioned text file, so that the list
// outlives the program. The format (README.md, "Saved job list"):
//
//   velmora-job-list<TAB>2              first line: the format and its version
//   selected<TAB>ROW                    the selected row, -1 for none
//   job                                 each job starts with this line, then its fields
//   KEY<TAB>VALUE                       one field a line: the column texts by column name, the
//                                       probe's numbers, the run state, the job's records
//
// Values are the texts the job list shows (sentinels as they are) with "\" escaping a
// backslash ("\\"), a tab ("\t"), a line feed ("\n") and a carriage return ("\r").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jobs/job.h"

namespace velmora::jobs {

inline constexpr std::string_view kSavedListMagic = "velmora-job-list";
// 2 added FailureReason; version 1 files are read as they are.
inline constexpr int kSavedListVersion = 2;

struct SavedList {
    std::vector<Job> jobs;
    int selected = -1;
};

std::string encode_job_list(const std::vector<Job>& jobs, int selected);

// What reading a saved list found.
enum class SavedListOutcome {
    Read,
    Damaged,  // not a saved list, cut short or holding a value no job can have
    Newer,    // written by a newer version of the program
};

struct DecodedList {
    SavedListOutcome outcome = SavedListOutcome::Damaged;
    SavedList list;
    std::string problem;  // what was wrong, for the log
};

DecodedList decode_job_list(std::string_view text);

// A list as the program finds it again at start: a job that was converting is not converted
// (its progress texts go), a job whose input file is gone is marked missing, and no job has an
// engine task (task number 0) until a run builds them.
void settle_restored_jobs(std::vector<Job>& jobs);

}  // namespace velmora::jobs
