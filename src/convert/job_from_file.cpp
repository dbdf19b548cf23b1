#include "convert/job_from_file.h"

#include "convert/output_record.h"
#include "jobs/text_format.h"
#include "media/encoder.h"
#include "presets/output_naming.h"

namespace velmora::convert {
namespace {

// A message line of the log with an empty line before and after it.
void log_framed(const JobFromFileSteps& steps, const std::string& line) {
    steps.log("");
    steps.log(line);
    steps.log("");
}

}  // namespace

AddedJob job_from_file(media::Encoder& encoder, const std::string& file,
                       const media::ProbeResult& probe, const JobFromFileSteps& steps) {
    AddedJob job;
    if (!probe.ok) {
        job.error_text = probe.error_text.empty() ? "Cannot read " + file : probe.error_text;
        log_framed(steps, "***File load error: " + job.error_text);
        job.outcome = AddOutcome::Skipped;
        return job;
    }

    std::string error;
    job.task_index = encoder.add_task(file, job.input, error, probe.info_text);
    if (job.task_index < 0) {
        job.error_text = error;
        log_framed(steps, "***File open error: " + error);
        job.outcome = AddOutcome::Stopped;
        return job;
    }
    steps.log("");
    steps.log(encoder.task_info_text(job.task_index));

    job.values = steps.apply_preset(file);
    const presets::PresetValues& values = job.values;
    job.output = output_record_from(values);
    job.duration_us = probe.duration_us;
    job.size_bytes = probe.size_bytes;

    if (!encoder.set_output_file(job.task_index, values.Video_OutPutFileName, job.output, error)) {
        encoder.remove_task(job.task_index);
        job.error_text = error;
        log_framed(steps, "***Cannot do convert, error: " + error);
        job.task_index = -1;
        job.outcome = AddOutcome::Stopped;
        return job;
    }
    job.outcome = AddOutcome::Added;
    log_framed(steps, "***Can do convert.");
    return job;
}

std::array<std::string, jobs::kSubColumnCount> job_row_columns(const AddedJob& job, int preset_code,
                                                               const std::string& option_indices) {
    using jobs::JobColumn;
    std::array<std::string, jobs::kSubColumnCount> columns;
    auto set = [&columns](JobColumn column, std::string text) {
        columns[static_cast<size_t>(column)] = std::move(text);
    };
    const media::TOutputOptions& out = job.output;
    set(JobColumn::Duration, jobs::duration_text(job.duration_us));
    set(JobColumn::FileSize, jobs::megabyte_text(job.size_bytes));
    set(JobColumn::OutputFile, std::string(presets::file_name_part(out.FileName)));
    set(JobColumn::TaskNumber, std::to_string(job.task_index + 1));
    set(JobColumn::PresetCode, std::to_string(preset_code));
    set(JobColumn::OptionIndices, option_indices);
    set(JobColumn::VideoCodec, out.VideoCodec);
    set(JobColumn::AudioCodec, out.AudioCodec);
    set(JobColumn::AudioChannels, std::to_string(out.AudioChannels));
    set(JobColumn::VideoTag, out.VideoTag);
    set(JobColumn::FrameSize, out.FrameSize);
    set(JobColumn::VideoBitrate, std::to_string(out.VideoBitrate));
    set(JobColumn::FrameRate, out.FrameRate);
    set(JobColumn::AudioBitrate, std::to_string(out.AudioBitrate));
    set(JobColumn::AudioSampleRate, std::to_string(out.AudioSampleRate));
    set(JobColumn::FrameAspectRatio, out.FrameAspectRatio);
    set(JobColumn::FileExt, job.values.Video_FileExt);
    set(JobColumn::VideoDisabled, job.values.Video_DisableVideo ? "True" : "False");
    set(JobColumn::TargetType, job.values.Video_TargetType);
    set(JobColumn::NormType, job.values.Video_NormType);
    return columns;
}

}  // namespace velmora::convert
