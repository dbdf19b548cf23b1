/*
 * Builds the engine tasks of a run from the job list. overlay_settings_on_output writes a job's
 * settings into its own output record. plan_tasks applies that overlay to every job through the
 * list's edit and sets each input record's file name. It then joins the output folder and file
 * name and compares the resolved path with every input and every earlier accepted output. Each job
 * becomes a planned task, or a refused row with a message, in list order.
 */
#include "convert/task_building.h"

#include <filesystem>
#include <map>

namespace velmora::convert {
namespace {

using media::TOptionNormType;
using media::TOptionTargetType;

// Compares paths as the file system would resolve them (symbolic links, "..", doubled separators).
std::string comparable_path(const std::string& path) {
    // Resolution errors are ignored; when weakly_canonical gives nothing, the lexically normalised
    // path is compared instead.
    std::error_code ignored;
    const auto resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), ignored);
    return (resolved.empty() ? std::filesystem::path(path).lexically_normal() : resolved).string();
}

// Rows are 0-based inside the code and 1-based for the user: row 0 gives "第1行".
std::string row_label(int row) {
    return "第" + std::to_string(row + 1) + "行";
}

}  // namespace

void overlay_settings_on_output(const jobs::JobSettings& settings, media::TOutputOptions& output) {
    using Kind = jobs::IntSetting::Kind;
    const std::string& video_codec = settings.video_codec;
    // libx264 always gets its fixed preset name, and any other codec clears the preset. An empty
    // codec keeps both the record's codec and its preset.
    if (video_codec == "libx264") {
        output.VideoCodec = "libx264";
        output.VideoPreset = "libx264-default";
    } else if (!video_codec.empty()) {
        output.VideoCodec = video_codec;
        output.VideoPreset.clear();
    }

    // "AUTO" and an empty audio codec both leave the record's codec as it is.
    if (settings.audio_codec != "AUTO" && !settings.audio_codec.empty()) {
        output.AudioCodec = settings.audio_codec;
    }
    if (settings.audio_channels.kind == Kind::Number) {
        output.AudioChannels = settings.audio_channels.number;
    }

    const std::string& tag = settings.video_tag;
    // Unlike the other text settings, the tag is always written. An empty tag, or the libx264
    // codec, clears the record's tag.
    output.VideoTag = (tag.empty() || video_codec == "libx264") ? std::string() : tag;

    if (!settings.file_ext.empty()) {
        output.FileExt = settings.file_ext;
    }
    if (!settings.frame_size.empty()) {
        output.FrameSize = settings.frame_size;
    }
    // "-1000" and "-1" pass through and mean not set.
    if (settings.video_bitrate_bps.kind == Kind::Number) {
        output.VideoBitrate = settings.video_bitrate_bps.number;
    }
    if (!settings.frame_rate.empty()) {
        output.FrameRate = settings.frame_rate;
    }
    const jobs::IntSetting& audio_bitrate = settings.audio_bitrate_bps;
    // Only the audio bitrate skips -1000 and -2000, which leave the record's value; the video
    // bitrate writes every number.
    if (audio_bitrate.kind == Kind::Number && audio_bitrate.number != -1000 &&
        audio_bitrate.number != -2000) {
        output.AudioBitrate = audio_bitrate.number;
    }
    if (settings.audio_sample_rate_hz.kind == Kind::Number) {
        output.AudioSampleRate = settings.audio_sample_rate_hz.number;
    }
    if (!settings.frame_aspect_ratio.empty()) {
        output.FrameAspectRatio = settings.frame_aspect_ratio;
    }

    // Always assigned: any switch other than NoVideo, Unset included, enables video.
    output.DisableVideo = settings.video == jobs::VideoSwitch::NoVideo;

    switch (settings.target) {
        case jobs::DiscTarget::VCD:
            output.TargetType = TOptionTargetType::ttVCD;
            break;
        case jobs::DiscTarget::SVCD:
            output.TargetType = TOptionTargetType::ttSVCD;
            break;
        case jobs::DiscTarget::DVD:
            output.TargetType = TOptionTargetType::ttDVD;
            break;
        // An unset target leaves the record's target type as it was.
        case jobs::DiscTarget::Unset:
            break;
    }

    // The norm is always assigned; Unset becomes ntAuto rather than keeping the record's norm.
    output.NormType = settings.norm == jobs::TvNorm::PAL    ? TOptionNormType::ntPAL
                      : settings.norm == jobs::TvNorm::NTSC ? TOptionNormType::ntNTSC
                                                            : TOptionNormType::ntAuto;
}

TaskPlan plan_tasks(jobs::JobList& jobs, const std::string& output_folder) {
    TaskPlan plan;
    plan.tasks.reserve(static_cast<size_t>(jobs.size()));
    // emplace keeps the first row for a repeated input path, so a message names the earliest row
    // with that input.
    std::map<std::string, int> inputs;
    for (int r = 0; r < jobs.size(); ++r) {
        inputs.emplace(comparable_path(jobs.at(r).input_file), r);
    }
    std::map<std::string, int> outputs;
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);

    for (int r = 0; r < jobs.size(); ++r) {
        // The overlay runs before the refusal checks, so refused jobs also get their records
        // overwritten.
        jobs.edit(r, jobs::JobChange::Settings, [](jobs::Job& job) {
            job.input_record.FileName = job.input_file;
            overlay_settings_on_output(job.settings, job.output_record);
        });
        const jobs::Job& job = jobs.at(r);
        const std::string output_path = output_folder + separator + job.output_file;
        const std::string key = comparable_path(output_path);
        // The input clash is checked first, so a job that would overwrite an input is reported for
        // that even when its output also repeats.
        if (const auto input = inputs.find(key); input != inputs.end()) {
            plan.refused.push_back({r,
                                    row_label(r) + "的输出文件会覆盖" + row_label(input->second) +
                                        "的输入文件，请重新命名：" + output_path,
                                    media::FailureKind::setting_refused});
            continue;
        }
        if (const auto other = outputs.find(key); other != outputs.end()) {
            plan.refused.push_back({r,
                                    row_label(r) + "与" + row_label(other->second) +
                                        "的输出文件相同，请重新命名：" + output_path,
                                    media::FailureKind::setting_refused});
            continue;
        }
        // Only accepted outputs are registered, so with rows 0, 1 and 2 writing the same file,
        // both 1 and 2 are refused against row 0.
        outputs.emplace(key, r);
        // The records are taken after the edit, so the task carries the overlaid values.
        plan.tasks.push_back(PlannedTask{r, job.input_record, output_path, job.output_record});
    }
    return plan;
}

}  // namespace velmora::convert
