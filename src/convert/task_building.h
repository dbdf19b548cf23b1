// Turning the jobs into engine tasks: each job's settings laid over its own output record.
#pragma once

#include <string>
#include <vector>

#include "jobs/job_list.h"
#include "jobs/text_format.h"
#include "media/options.h"

namespace velmora::convert {

using jobs::parse_decimal_integer;

// Lays a job's settings over an output record, exactly by the overlay rules: a setting that is
// not set leaves the record's value, VideoDisabled and NormType always decide.
void overlay_settings_on_output(const jobs::JobSettings& settings, media::TOutputOptions& output);

// What one job becomes: its row, the task's input record, output path and output record.
struct PlannedTask {
    int row = 0;
    media::TInputOptions input;
    std::string output_path;
    media::TOutputOptions output;
};

// Why a job cannot become a task: its row (0-based), the kind of failure and a text for the user
// that says what to do.
struct BuildProblem {
    int row = 0;
    std::string message;
    media::FailureKind kind = media::FailureKind::internal;
};

// The tasks of a run, in list order, and the jobs that cannot be converted.
struct TaskPlan {
    std::vector<PlannedTask> tasks;
    std::vector<BuildProblem> refused;
};

// Plans one task per job, in list order, with output folder + separator + output file name.
// The overlay changes the jobs' own output records, so a run's values stay for the next run.
// Refuses a job whose output would overwrite an input of the list, or whose output a job before
// it already writes; the other jobs are planned all the same.
TaskPlan plan_tasks(jobs::JobList& jobs, const std::string& output_folder);

}  // namespace velmora::convert
