// Turning one input file into a job: take what its probe found, add its engine task, give it the
// current preset's output and produce the texts of its row. The window's add commands and the
// command line share these steps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "jobs/job.h"
#include "media/options.h"
#include "media/probe.h"
#include "presets/preset_values.h"

namespace velmora::media {
class Encoder;
}

namespace velmora::convert {

// What adding a file asks of its caller.
struct JobFromFileSteps {
    // Appends one line to the diagnostic log.
    std::function<void(const std::string& line)> log;
    // The file passed the probe and has its task: applies the current preset for it (the
    // defaults, then the option lists' choices) and returns the current preset values, with
    // Video_OutPutFileName, afterwards.
    std::function<presets::PresetValues(const std::string& file)> apply_preset;
};

// How adding one file ended.
enum class AddOutcome {
    Added,    // the task exists with its output; the job's records are in AddedJob
    Skipped,  // the probe could not read the file; the command goes on with the next file
    Stopped,  // the engine refused the task or its output; the command ends
};

// A job that was added: its task and records, and what the probe found.
struct AddedJob {
    AddOutcome outcome = AddOutcome::Skipped;
    int task_index = -1;
    media::TInputOptions input;
    media::TOutputOptions output;
    presets::PresetValues values;  // the current preset values the output record came from
    int64_t duration_us = 0;
    int64_t size_bytes = 0;
    std::string error_text;  // why the file was skipped or the command stopped
};

// The per-file steps of adding, once the file was probed (Encoder::probe, never in the
// caller's own process): a failed probe logs "***File load error: " with its text; else add the
// task with the probe's information text and nothing opened again ("***File open error: "), log
// that text, apply the preset, fill the output record, attach the output (on failure remove the
// task again, "***Cannot do convert, error: ") and log "***Can do convert.". Each message line
// has an empty line before and after it.
AddedJob job_from_file(media::Encoder& encoder, const std::string& file,
                       const media::ProbeResult& probe, const JobFromFileSteps& steps);

// The job record of a job that was added: its input and what the probe found, the output file
// name, the task number, the preset code and list positions it was added with, the output
// record's settings, and the extension, video switch, target and norm of the preset values, so
// that a job converts as it says whether or not it was ever selected.
jobs::Job added_job_record(const AddedJob& job, int preset_code,
                           const jobs::OptionPositions& option_positions);

}  // namespace velmora::convert
