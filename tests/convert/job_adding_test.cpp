// The plain steps of adding a job and running it: the output record of the preset values, the
// texts of the new row, the preselected option lists, progress texts and the after-done choice.
#include <gtest/gtest.h>

#include "convert/after_done.h"
#include "convert/job_from_file.h"
#include "convert/output_record.h"
#include "convert/preset_choice.h"
#include "convert/run_progress.h"
#include "convert/task_building.h"
#include "presets/defaults_table.h"
#include "presets/load_defaults.h"
#include "presets/option_tables.h"

namespace velmora::convert {
namespace {

using media::TOptionNormType;
using media::TOptionTargetType;

// Builds preset values the way a reset leaves them, the starting point every test below edits.
presets::PresetValues reset_values() {
    presets::PresetValues values;
    presets::reset_values(values);
    return values;
}

// Reset values give the engine's "unset" record: -1 for numeric fields, empty texts, volume 256,
// no target, automatic norm.
TEST(OutputRecord, ResetValuesGiveTheEngineDefaults) {
    const media::TOutputOptions out = output_record_from(reset_values());
    EXPECT_EQ(out.AudioChannels, -1);
    EXPECT_EQ(out.AudioSampleRate, -1);
    EXPECT_EQ(out.AudioBitrate, -1);
    EXPECT_EQ(out.VideoBitrate, -1);
    EXPECT_EQ(out.AudioVolume, 256);
    EXPECT_TRUE(out.VideoCodec.empty() && out.VideoPreset.empty() && out.AudioCodec.empty());
    EXPECT_TRUE(out.FileName.empty() && out.FileExt.empty() && out.FrameSize.empty());
    EXPECT_EQ(out.TargetType, TOptionTargetType::ttIgnore);
    EXPECT_EQ(out.NormType, TOptionNormType::ntAuto);
    EXPECT_EQ(out.TimeStart_us, -1);
    EXPECT_EQ(out.TimeLength_us, -1);
}

TEST(OutputRecord, VideoCodecAndItsPreset) {
    struct Case {
        const char* codec;
        const char* video_codec;
        const char* preset;
    } cases[] = {{"libx264", "libx264", "libx264-default"}, {"mpeg4", "mpeg4", ""}, {"", "", ""}};
    for (const Case& c : cases) {
        presets::PresetValues values = reset_values();
        values.Video_VideoCodec = c.codec;
        const media::TOutputOptions out = output_record_from(values);
        EXPECT_EQ(out.VideoCodec, c.video_codec) << c.codec;
        EXPECT_EQ(out.VideoPreset, c.preset) << c.codec;
    }
}

TEST(OutputRecord, SentinelsLeaveFieldsUnset) {
    presets::PresetValues values = reset_values();
    values.Video_AudioCodec = "AUTO";
    values.Video_AudioSampleRate = "AUTO";
    // -1000 is the preset values' "not set" bitrate; it gives -1 in the record.
    values.Video_AudioBitrate = -1000;
    values.Video_VideoBitrate = -1000;
    // A volume text that is not a number leaves -1, not the reset value of 256.
    values.Video_AudioVolume = "abc";
    values.Video_TargetType = "DVD";  // exact comparison: not "dvd"
    // The norm comparison is case-sensitive as well: "pal" gives the automatic norm, while "NTSC"
    // below maps to ntNTSC.
    values.Video_NormType = "pal";
    // A channel count text that is not a number stays unset.
    values.Video_AudioChannels = "two";
    media::TOutputOptions out = output_record_from(values);
    EXPECT_TRUE(out.AudioCodec.empty());
    EXPECT_EQ(out.AudioSampleRate, -1);
    EXPECT_EQ(out.AudioBitrate, -1);
    EXPECT_EQ(out.VideoBitrate, -1);
    EXPECT_EQ(out.AudioVolume, -1);
    EXPECT_EQ(out.AudioChannels, -1);
    EXPECT_EQ(out.TargetType, TOptionTargetType::ttIgnore);
    EXPECT_EQ(out.NormType, TOptionNormType::ntAuto);

    // A negative bitrate other than -1000 also gives -1.
    values.Video_AudioBitrate = -2000;
    EXPECT_EQ(output_record_from(values).AudioBitrate, -1);
}

TEST(OutputRecord, EveryGovernedFieldIsCopied) {
    presets::PresetValues values = reset_values();
    values.Video_AudioCodec = "libmp3lame";
    values.Video_FrameRate = "29.97";
    values.Video_DisableVideo = true;
    values.Video_AudioChannels = "2";
    values.Video_AudioSampleRate = "44100";
    // Frame sizes are written with an asterisk, as "352*288", and copied as text.
    values.Video_FrameSize = "352*288";
    values.Video_TargetType = "svcd";
    values.Video_NormType = "NTSC";
    values.Video_AudioVolume = "512";
    values.Video_FrameAspectRatio = "16:9";
    values.Video_AudioBitrate = 128000;
    values.Video_FileFormat = "asf";
    values.Video_VideoFilters = "hflip";
    values.Video_VideoTag = "XVID";
    values.Video_VideoBitrate = 816000;
    values.Video_FileExt = ".avi";
    const media::TOutputOptions out = output_record_from(values);
    EXPECT_EQ(out.AudioCodec, "libmp3lame");
    EXPECT_EQ(out.FrameRate, "29.97");
    EXPECT_TRUE(out.DisableVideo);
    EXPECT_EQ(out.AudioChannels, 2);
    EXPECT_EQ(out.AudioSampleRate, 44100);
    EXPECT_EQ(out.FrameSize, "352*288");
    EXPECT_EQ(out.TargetType, TOptionTargetType::ttSVCD);
    EXPECT_EQ(out.NormType, TOptionNormType::ntNTSC);
    EXPECT_EQ(out.AudioVolume, 512);
    EXPECT_EQ(out.FrameAspectRatio, "16:9");
    EXPECT_EQ(out.AudioBitrate, 128000);
    EXPECT_EQ(out.FileFormat, "asf");
    EXPECT_EQ(out.VideoFilters, "hflip");
    EXPECT_EQ(out.VideoTag, "XVID");
    EXPECT_EQ(out.VideoBitrate, 816000);
    EXPECT_TRUE(out.FileExt.empty());  // not governed by the preset values
}

TEST(JobRow, ColumnsOfANewJob) {
    AddedJob job;
    job.outcome = AddOutcome::Added;
    // task_index is zero-based, while the TaskNumber column counts from one: 4 shows as "5".
    job.task_index = 4;
    // 3,725,000,000 microseconds is 3725 s, which is 1 h 2 min 5 s, shown as "01:02:05".
    job.duration_us = 3'725'000'000;
    // 5 * 1024 * 1024 bytes shows as "5MB", so the size column counts in units of 1024 * 1024.
    job.size_bytes = 5 * 1024 * 1024;
    job.output.FileName = "/out/movie.avi";
    job.output.VideoCodec = "mpeg4";
    job.output.AudioCodec = "libmp3lame";
    job.output.VideoTag = "XVID";
    job.output.FrameSize = "320*240";
    job.output.VideoBitrate = 816000;
    job.output.FrameRate = "25";
    job.output.AudioBitrate = 128000;
    job.output.AudioSampleRate = 44100;
    // Takes the job, preset code 100, and the list positions parsed from a twelve-digit index
    // text; the dereference relies on that text parsing.
    const jobs::Job record = added_job_record(job, 100, *jobs::option_positions_of("000309100400"));
    auto at = [&record](jobs::JobColumn c) { return jobs::column_text(record, c); };
    EXPECT_EQ(at(jobs::Duration), "01:02:05");
    EXPECT_EQ(at(jobs::FileSize), "5MB");
    EXPECT_EQ(at(jobs::OutputFile), "movie.avi");
    // A new row has no progress or encoding rate yet, so both cells are empty.
    EXPECT_EQ(at(jobs::Progress), "");
    EXPECT_EQ(at(jobs::EncodeFps), "");
    EXPECT_EQ(at(jobs::TaskNumber), "5");
    EXPECT_EQ(at(jobs::PresetCode), "100");
    EXPECT_EQ(at(jobs::OptionIndices), "000309100400");
    EXPECT_EQ(at(jobs::VideoCodec), "mpeg4");
    // The output's channel count was never set, so the column shows its -1 as a number.
    EXPECT_EQ(at(jobs::AudioChannels), "-1");
    EXPECT_EQ(at(jobs::VideoTag), "XVID");
    EXPECT_EQ(at(jobs::VideoBitrate), "816000");
    EXPECT_EQ(at(jobs::AudioBitrate), "128000");
    EXPECT_EQ(at(jobs::AudioSampleRate), "44100");
    // The preset values' extension, video switch, target and norm come with the row.
    EXPECT_EQ(at(jobs::FileExt), "");
    // With default output fields, the video switch shows as "False" and target and norm stay
    // empty.
    EXPECT_EQ(at(jobs::VideoDisabled), "False");
    EXPECT_EQ(at(jobs::TargetType), "");
    EXPECT_EQ(at(jobs::NormType), "");

    job.duration_us = 0;
    // An empty set of positions is accepted, and a zero duration shows "N/A" rather than
    // "00:00:00".
    EXPECT_EQ(jobs::column_text(added_job_record(job, 100, {}), jobs::Duration), "N/A");
    // The records the job was added with stay with it.
    EXPECT_EQ(record.output_record.VideoTag, job.output.VideoTag);
    EXPECT_EQ(record.input_record.FileName, job.input.FileName);
}

// A row converts as it says from the moment it is added, whether or not it is ever selected:
// every preset's new row, built into a task, gives the preset's video switch, target, norm and
// the entries its lists show. (Rows once started with these columns empty, which task building
// reads as "video kept" and "norm automatic": audio presets wrote a video stream and a PAL disc
// preset could come out NTSC.)
TEST(JobRow, EveryPresetsNewRowBuildsItsOwnTask) {
    // No path counts as taken, so the naming never has to step around an existing file and the
    // names stay the same on every run.
    presets::OutputNaming naming;
    naming.output_folder = "/out";
    naming.path_exists = [](const std::string&) { return false; };
    // Checks every preset in the defaults table, so a preset added to the table is tested without
    // editing this test.
    for (const presets::PresetDefaults& preset : presets::defaults_table()) {
        const PresetChoice choice = preselected_choice(preset.code);
        AddedJob job;
        job.outcome = AddOutcome::Added;
        job.task_index = 0;
        job.values = preset_values_for(choice, "/in/clip.mov", naming);
        job.output = output_record_from(job.values);
        // The output file name is taken from the values here; the reset test shows
        // output_record_from leaves FileName empty.
        job.output.FileName = job.values.Video_OutPutFileName;
        job.input.FileName = "/in/clip.mov";
        jobs::Job record =
            added_job_record(job, preset.code, *jobs::option_positions_of(choice.option_indices));
        EXPECT_EQ(record.settings.file_ext, preset.file_ext) << preset.code;

        // A run rebuilds the record from the job's settings over a record of the engine's
        // defaults, so nothing of the adding can hide a setting the job lacks.
        record.output_record = media::TOutputOptions{};
        jobs::JobList list;
        list.append(record);
        // Plans a single-row list into the output folder; the checks below compare the planned
        // task with the record the adding built.
        const TaskPlan planned = plan_tasks(list, "/out");
        ASSERT_EQ(planned.tasks.size(), 1u) << preset.code;
        const media::TOutputOptions& out = planned.tasks[0].output;
        EXPECT_EQ(out.DisableVideo, preset.disable_video) << preset.code;
        EXPECT_EQ(out.TargetType, job.output.TargetType) << preset.code;
        EXPECT_EQ(out.NormType, job.output.NormType) << preset.code;
        EXPECT_EQ(out.FrameSize, job.output.FrameSize) << preset.code;
        EXPECT_EQ(out.FrameRate, job.output.FrameRate) << preset.code;
        EXPECT_EQ(out.FrameAspectRatio, job.output.FrameAspectRatio) << preset.code;
        EXPECT_EQ(out.AudioSampleRate, job.output.AudioSampleRate) << preset.code;
        EXPECT_EQ(out.AudioBitrate, job.output.AudioBitrate) << preset.code;
        EXPECT_EQ(out.VideoBitrate, job.output.VideoBitrate) << preset.code;
        EXPECT_EQ(out.VideoCodec, job.output.VideoCodec) << preset.code;
        EXPECT_EQ(out.AudioCodec, job.output.AudioCodec) << preset.code;
        // output_record_from leaves FileExt empty, so the preset's extension reaches the task only
        // through the row's settings.
        EXPECT_EQ(out.FileExt, preset.file_ext) << preset.code;
    }
}

TEST(PresetChoice, PickingAnEntryAsTheUserDoes) {
    // Starts from the entries preset 303 preselects and changes two lists, as choosing in the
    // window would.
    PresetChoice choice = preselected_choice(303);
    EXPECT_TRUE(pick_entry(choice, presets::OptionList::Resolution, "1920*1080"));
    // Entries are matched by their exact text as the list shows it.
    EXPECT_TRUE(pick_entry(choice, presets::OptionList::Aspect, "宽屏视频16:9模式"));
    EXPECT_EQ(choice.shown[static_cast<size_t>(presets::OptionList::Resolution)], "1920*1080");
    // Each list takes two digits of the index text: Resolution is at positions 0 and 1, Aspect at
    // 6 and 7, so the picks above stand at entries 6 and 2.
    EXPECT_EQ(choice.option_indices.substr(0, 2), "06");
    EXPECT_EQ(choice.option_indices.substr(6, 2), "02");
    // A copy of the choice, to prove the failed picks below change nothing.
    const PresetChoice before = choice;
    // A text the list does not offer leaves the choice as it was.
    EXPECT_FALSE(pick_entry(choice, presets::OptionList::Resolution, "1920x1080"));
    // For this preset "25" is not an entry of the frame-rate list, so the pick fails.
    EXPECT_FALSE(pick_entry(choice, presets::OptionList::FrameRate, "25"));
    EXPECT_EQ(choice.shown, before.shown);
    EXPECT_EQ(choice.option_indices, before.option_indices);
}

TEST(PresetChoice, ListsStandOnTheirPreselectedEntries) {
    const PresetChoice choice = preselected_choice(100);
    // The preset's row of list assignments; each assignment names the list's contents and the
    // index of its preselected entry.
    const auto row = presets::find_option_row(100);
    ASSERT_TRUE(row.has_value());
    for (presets::OptionList list : presets::kOptionLists) {
        const presets::ListAssignment& assignment = (*row)[list];
        // The shown text of each list is the entry at its preselected index.
        EXPECT_EQ(choice.shown[static_cast<size_t>(list)],
                  assignment.contents->items[static_cast<size_t>(assignment.preselected)]);
    }
    // Twelve digits: two for each list.
    EXPECT_EQ(choice.option_indices.size(), 12u);

    presets::OutputNaming naming;
    naming.output_folder = "/out";
    naming.path_exists = [](const std::string&) { return false; };
    const presets::PresetValues values = preset_values_for(choice, "/in/clip.mp4", naming);
    // The output name is the output folder, the input's stem and the preset's extension:
    // "/in/clip.mp4" becomes "/out/clip.avi".
    EXPECT_EQ(values.Video_OutPutFileName, "/out/clip.avi");
    EXPECT_EQ(values.Video_VideoCodec, "mpeg4");
    EXPECT_EQ(values.Video_VideoBitrate, 816000);  // "816 kbps" preselected
    EXPECT_TRUE(values.Video_FrameSize.empty());   // "保持原分辨率"
}

// A failed task's text says what happened and what to do in the user's words, then the detail.
TEST(RunProgress, FailureMessagesNameTheKindFirst) {
    using media::FailureKind;
    const struct {
        FailureKind kind;
        const char* begins;
    } cases[] = {
        {FailureKind::input_unreadable, "无法读取输入文件"},
        {FailureKind::input_refused, "无法读取输入文件"},
        {FailureKind::setting_refused, "编码器不接受所选的输出设置"},
        {FailureKind::disk_full, "磁盘空间不足"},
        {FailureKind::output_unwritable, "无法写入输出目录"},
        {FailureKind::worker_crashed, "转换进程意外退出"},
        {FailureKind::worker_hung, "转换进程长时间没有响应"},
        {FailureKind::input_missing, "输入文件不存在"},
        {FailureKind::input_no_access, "没有读取输入文件的权限"},
        {FailureKind::internal, "转换失败。"},
    };
    for (const auto& c : cases) {
        const std::string message =
            failure_message({0, false, true, "Cannot write: No space", c.kind});
        // rfind with a start of 0 can only match at position 0, which makes it a test of how the
        // message begins.
        EXPECT_EQ(message.rfind(c.begins, 0), 0u) << message;
        // The detail comes last, after a blank line and its label.
        EXPECT_TRUE(message.ends_with("\n\n详细信息：Cannot write: No space")) << message;
    }
}

TEST(RunProgress, CellsOfAProgressNotification) {
    media::TProgressInfo info;
    // A zero rate means none was measured, and the rate cell is left out.
    info.FPS = 0;
    info.CurrentDuration = 150'000'000;
    // 150 s of 600 s is 25%, and 150 s shows as "00:02:30".
    info.TotalDuration = 600'000'000;
    info.CurrentSize = 1024 * 1024;
    ProgressCells cells = progress_cells(info);
    EXPECT_EQ(cells.progress, "25%");
    EXPECT_FALSE(cells.encode_fps.has_value());
    EXPECT_EQ(cells.current_time, "00:02:30");
    EXPECT_EQ(cells.converted_size, "1MB");
    // A zero total makes the share unknown, shown as "N/A"; a rate of 30 now shows.
    info.TotalDuration = 0;
    info.FPS = 30;
    cells = progress_cells(info);
    EXPECT_EQ(cells.progress, "N/A");
    EXPECT_EQ(cells.encode_fps, "30");
}

TEST(RunProgress, SimultaneousTasksOfTheThreadCountText) {
    EXPECT_EQ(simultaneous_tasks("7"), 7);
    EXPECT_EQ(simultaneous_tasks("19"), 19);
    // An empty text, text that is not a number, trailing letters, zero and negatives all fall back
    // to one task.
    for (const char* text : {"", "abc", "2x", "0", "-3"}) {
        EXPECT_EQ(simultaneous_tasks(text), 1) << text;
    }
    // Values above 19 are held at 19: "40" gives 19, while "19" itself passes unchanged.
    EXPECT_EQ(simultaneous_tasks("40"), 19);
}

TEST(AfterDone, RunsOnlyTheChosenAction) {
    struct Case {
        settings::AfterDone choice;
        const char* ran;
    } cases[] = {{settings::AfterDone::OpenOutputFolder, "o"},
                 {settings::AfterDone::ShutDown, "s"},
                 {settings::AfterDone::PlaySound, "p"},
                 {settings::AfterDone::Nothing, ""}};
    for (const Case& c : cases) {
        std::string ran;
        // The three callbacks stand for opening the output folder, shutting down and playing a
        // sound, in that order; each adds its letter, so any extra call would show in the string.
        run_after_done(c.choice, {[&] { ran += "o"; }, [&] { ran += "s"; }, [&] { ran += "p"; }});
        EXPECT_EQ(ran, c.ran);
    }
}

}  // namespace
}  // namespace velmora::convert
