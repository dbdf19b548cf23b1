// Task building: how a job's settings become an output record, and which runs are refused.
#include <gtest/gtest.h>

#include "convert/task_building.h"
#include "support/temp_dir.h"

namespace velmora::convert {
namespace {

using jobs::JobColumn;
using media::TOptionNormType;
using media::TOptionTargetType;

// A job whose columns show the given texts.
jobs::Job job_with(std::initializer_list<std::pair<JobColumn, const char*>> cells,
                   const std::string& input = "/in/movie.avi") {
    // A job with fixed input and output names; its audio bitrate starts at the -1000 "not set"
    // value, so a test that sets no bitrate cell leaves the record's bitrate alone.
    jobs::Job job;
    job.input_file = input;
    job.output_file = "movie.mp4";
    job.settings.audio_bitrate_bps = jobs::IntSetting::of(-1000);
    for (const auto& [column, text] : cells) {
        // Each cell text must be accepted by its column; a rejected text fails here instead of
        // quietly changing nothing.
        EXPECT_TRUE(jobs::set_column_text(job, column, text)) << text;
    }
    return job;
}

// Overlays a job's settings onto a record, as task building does before a run.
void overlay(const jobs::Job& job, media::TOutputOptions& output) {
    overlay_settings_on_output(job.settings, output);
}

TEST(TaskBuilding, DecimalIntegersOnly) {
    EXPECT_EQ(parse_decimal_integer("128000"), 128000);
    EXPECT_EQ(parse_decimal_integer("-1000"), -1000);
    // Only plain decimal digits with an optional leading minus are accepted: an empty text, a sign
    // alone, letters, a space, a fraction, hex and a value too large for the result type are all
    // refused.
    for (const char* bad : {"", "-", "12a", " 12", "1.5", "0x10", "99999999999"}) {
        EXPECT_FALSE(parse_decimal_integer(bad).has_value()) << bad;
    }
}

TEST(TaskBuilding, OverlayRules) {
    // A record with values already set, so each overlay below shows which fields the job's
    // settings replace and which they keep.
    media::TOutputOptions o;
    o.VideoCodec = "mpeg4";
    o.AudioBitrate = 96000;
    o.AudioSampleRate = 22050;
    o.TargetType = TOptionTargetType::ttDVD;
    o.NormType = TOptionNormType::ntPAL;
    o.VideoTag = "OLD";

    // libx264 takes its preset and drops any tag; sentinels keep the record's values.
    overlay(job_with({{JobColumn::VideoCodec, "libx264"},
                      {JobColumn::VideoTag, "DX50"},
                      {JobColumn::AudioSampleRate, "AUTO"},
                      {JobColumn::AudioCodec, "AUTO"}}),
            o);
    EXPECT_EQ(o.VideoCodec, "libx264");
    EXPECT_EQ(o.VideoPreset, "libx264-default");
    EXPECT_EQ(o.VideoTag, "");
    // The job's bitrate is still -1000, so the record's 96000 stays; "AUTO" likewise keeps 22050.
    EXPECT_EQ(o.AudioBitrate, 96000);
    EXPECT_EQ(o.AudioSampleRate, 22050);
    // "AUTO" as an audio codec clears the codec rather than keeping "mpeg4"'s companion value from
    // the record.
    EXPECT_EQ(o.AudioCodec, "");
    EXPECT_EQ(o.TargetType, TOptionTargetType::ttDVD);  // empty target keeps the record's
    EXPECT_EQ(o.NormType, TOptionNormType::ntAuto);     // empty norm is always automatic
    EXPECT_FALSE(o.DisableVideo);

    overlay(job_with({{JobColumn::VideoCodec, "mpeg4"},
                      {JobColumn::VideoTag, "XVID"},
                      {JobColumn::AudioBitrate, "128000"},
                      {JobColumn::AudioSampleRate, "44100"},
                      {JobColumn::VideoDisabled, "True"},
                      {JobColumn::TargetType, "vcd"},
                      {JobColumn::NormType, "NTSC"},
                      {JobColumn::VideoBitrate, "-1000"},
                      {JobColumn::FrameSize, "640*480"}}),
            o);
    // Any codec other than libx264 clears the preset the earlier overlay set.
    EXPECT_EQ(o.VideoPreset, "");
    EXPECT_EQ(o.VideoTag, "XVID");
    EXPECT_EQ(o.AudioBitrate, 128000);
    EXPECT_EQ(o.AudioSampleRate, 44100);
    EXPECT_TRUE(o.DisableVideo);
    EXPECT_EQ(o.TargetType, TOptionTargetType::ttVCD);
    EXPECT_EQ(o.NormType, TOptionNormType::ntNTSC);
    // Unlike the audio bitrate, a video bitrate of -1000 is copied into the record as it stands.
    EXPECT_EQ(o.VideoBitrate, -1000);
    EXPECT_EQ(o.FrameSize, "640*480");

    // "False" keeps the video; an empty target keeps the record's, an empty norm is automatic.
    overlay(job_with({{JobColumn::VideoDisabled, "False"},
                      {JobColumn::TargetType, ""},
                      {JobColumn::NormType, ""}}),
            o);
    EXPECT_FALSE(o.DisableVideo);
    // The earlier overlay's VCD target stays, because an empty target cell keeps what the record
    // holds.
    EXPECT_EQ(o.TargetType, TOptionTargetType::ttVCD);
    EXPECT_EQ(o.NormType, TOptionNormType::ntAuto);
}

TEST(TaskBuilding, PlansEveryRowInOrderAndKeepsTheOverlayForTheNextRun) {
    jobs::JobList jobs;
    jobs.append(job_with({{JobColumn::AudioBitrate, "64000"}}, "/in/a.avi"));
    // Changes the stored output record directly, to check that planning builds on it rather than
    // on a fresh one.
    jobs.edit(0, jobs::JobChange::Settings,
              [](jobs::Job& job) { job.output_record.FileFormat = "asf"; });
    jobs.append(job_with({{JobColumn::OutputFile, "b.mp3"}}, "/in/b.avi"));
    const TaskPlan result = plan_tasks(jobs, "/out");
    EXPECT_TRUE(result.refused.empty());
    const auto& tasks = result.tasks;
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[1].row, 1);
    EXPECT_EQ(tasks[0].input.FileName, "/in/a.avi");
    // The output path is the folder, a slash and the row's output file name.
    EXPECT_EQ(tasks[0].output_path, "/out/movie.mp4");
    EXPECT_EQ(tasks[0].output.FileFormat, "asf");
    EXPECT_EQ(tasks[1].output_path, "/out/b.mp3");
    // Planning writes the overlay back into the job list's stored record: row 0's bitrate of 64000
    // is there after the plan.
    EXPECT_EQ(jobs.at(0).output_record.AudioBitrate, 64000);
    jobs::JobList none;
    // An empty list plans no tasks and refuses nothing.
    EXPECT_TRUE(plan_tasks(none, "/out").tasks.empty());
}

// A refused row fails alone: the rows around it are still planned.
TEST(TaskBuilding, RefusesRowsThatWouldLoseOrClashFiles) {
    velmora::testing::TempDir dir;
    const std::string folder = dir.path().string();
    struct Case {
        const char* what;
        std::vector<jobs::Job> rows;
        int bad_row;
    };
    // A row with the given input path and output file name; outputs land in the temporary folder
    // passed to plan_tasks.
    auto row = [&](const std::string& input, const char* output) {
        return job_with({{JobColumn::OutputFile, output}}, input);
    };
    const Case cases[] = {
        {"output over its own input", {row(folder + "/a.mp4", "a.mp4")}, 0},
        {"output over another row's input",
         {row(folder + "/b.avi", "a.avi"), row(folder + "/a.avi", "a.mp4")},
         0},
        {"two rows into one file",
         {row("/elsewhere/a.avi", "a.mp4"), row("/other/a.avi", "a.mp4")},
         1},
        {"one file through a different spelling", {row(folder + "/sub/../a.avi", "a.avi")}, 0},
    };
    for (const auto& c : cases) {
        jobs::JobList jobs;
        for (const jobs::Job& job : c.rows) {
            jobs.append(job);
        }
        // A harmless row is added after each case's rows, to show that a refused row does not stop
        // the rows after it from being planned.
        jobs.append(row("/fine/c.avi", "c.mp4"));
        const TaskPlan result = plan_tasks(jobs, folder);
        ASSERT_EQ(result.refused.size(), 1u) << c.what;
        EXPECT_EQ(result.refused[0].row, c.bad_row) << c.what;
        EXPECT_FALSE(result.refused[0].message.empty()) << c.what;
        // Exactly one row is refused, so every other row gets a task.
        ASSERT_EQ(result.tasks.size(), static_cast<size_t>(jobs.size() - 1)) << c.what;
        EXPECT_EQ(result.tasks.back().row, jobs.size() - 1) << c.what;
        for (const PlannedTask& task : result.tasks) {
            // The refused row never shows up among the planned tasks.
            EXPECT_NE(task.row, c.bad_row) << c.what;
        }
    }
}

}  // namespace
}  // namespace velmora::convert
