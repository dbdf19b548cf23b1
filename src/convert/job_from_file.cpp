/*
 * Carries one probed file through the engine's task and output steps into an AddedJob, logging
 * each outcome through the caller's steps, and turns an added job into its job-list record. A
 * failed probe skips the file before any task exists. A task or output failure stops the command,
 * and an output failure removes the task just added, so no task is left without its output.
 */
#include "convert/job_from_file.h"

#include "convert/output_record.h"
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
        // An empty probe error still gives a message naming the file.
        job.error_text = probe.error_text.empty() ? "Cannot read " + file : probe.error_text;
        log_framed(steps, "***File load error: " + job.error_text);
        job.outcome = AddOutcome::Skipped;
        return job;
    }

    std::string error;
    job.task_index = encoder.add_task(file, job.input, error, probe.info_text);
    // A negative index is the engine's refusal, with its reason in error.
    if (job.task_index < 0) {
        job.error_text = error;
        log_framed(steps, "***File open error: " + error);
        job.outcome = AddOutcome::Stopped;
        return job;
    }
    steps.log("");
    steps.log(encoder.task_info_text(job.task_index));

    // The preset is applied only once the task exists, and its values supply the output name and
    // the output record.
    job.values = steps.apply_preset(file);
    const presets::PresetValues& values = job.values;
    job.output = output_record_from(values);
    job.duration_us = probe.duration_us;
    job.size_bytes = probe.size_bytes;

    if (!encoder.set_output_file(job.task_index, values.Video_OutPutFileName, job.output, error)) {
        // The task is removed so that the engine holds no task without an output, and task_index
        // is reset so the job names no task.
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

jobs::Job added_job_record(const AddedJob& job, int preset_code,
                           const jobs::OptionPositions& option_positions) {
    using jobs::IntSetting;
    const media::TOutputOptions& out = job.output;
    jobs::Job record;
    record.input_file = job.input.FileName;
    record.duration_us = job.duration_us;
    record.size_bytes = job.size_bytes;
    // The row shows only the file-name part of the output path.
    record.output_file = std::string(presets::file_name_part(out.FileName));
    // Task numbers count from 1 while engine indices count from 0: index 0 becomes task 1.
    record.task_number = job.task_index + 1;
    record.preset_code = preset_code;
    record.option_positions = option_positions;
    jobs::JobSettings& settings = record.settings;
    settings.video_codec = out.VideoCodec;
    settings.audio_codec = out.AudioCodec;
    settings.audio_channels = IntSetting::of(out.AudioChannels);
    settings.video_tag = out.VideoTag;
    settings.frame_size = out.FrameSize;
    settings.video_bitrate_bps = IntSetting::of(out.VideoBitrate);
    settings.frame_rate = out.FrameRate;
    settings.audio_bitrate_bps = IntSetting::of(out.AudioBitrate);
    settings.audio_sample_rate_hz = IntSetting::of(out.AudioSampleRate);
    settings.frame_aspect_ratio = out.FrameAspectRatio;
    settings.file_ext = job.values.Video_FileExt;
    settings.video =
        job.values.Video_DisableVideo ? jobs::VideoSwitch::NoVideo : jobs::VideoSwitch::KeepVideo;
    jobs::set_column_text(record, jobs::TargetType, job.values.Video_TargetType);
    jobs::set_column_text(record, jobs::NormType, job.values.Video_NormType);
    record.input_record = job.input;
    record.output_record = job.output;
    return record;
}

}  // namespace velmora::convert
