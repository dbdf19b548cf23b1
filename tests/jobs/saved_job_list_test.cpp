// The saved job list: its format both ways, the files it refuses and sets aside, and a write cut
// short by a killed program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/job.h"
#include "jobs/saved_job_list.h"
#include "jobs/saved_list_store.h"
#include "support/temp_dir.h"

namespace velmora::jobs {
namespace {

using velmora::testing::read_file;
using velmora::testing::TempDir;
using velmora::testing::write_file;

// A job with every field away from its default, texts with the characters the format escapes.
Job full_job(const std::string& input, int n) {
    // The value n shifts the duration, size, output name and task number, so the jobs in one list
    // differ from each other. The output name depends only on n, which is what the settle test
    // relies on.
    Job job;
    job.input_file = input;
    job.duration_us = 3'725'000'000 + n;
    job.size_bytes = 12'949'914 + n;
    job.output_file = "输出\t" + std::to_string(n) + "\\name\n.mp4";
    job.task_number = n + 1;
    job.preset_code = 1104;
    job.option_positions = {0, 3, 10, 0, 5, 99};
    JobSettings& s = job.settings;
    s.video_codec = "libx264";
    s.audio_codec = "AUTO";
    s.audio_channels = IntSetting::of(2);
    s.video_tag = "DX50";
    s.file_ext = ".mp4";
    s.frame_size = "1280*720";
    s.video_bitrate_bps = IntSetting::of(-1000);
    s.frame_rate = "29.97";
    s.audio_bitrate_bps = IntSetting::of(-2000);
    // An Auto setting with value 0 is written as the word AUTO, not as a number.
    s.audio_sample_rate_hz = {IntSetting::Kind::Auto, 0};
    s.frame_aspect_ratio = "16:9";
    s.video = VideoSwitch::NoVideo;
    s.target = DiscTarget::SVCD;
    s.norm = TvNorm::NTSC;
    job.input_record.FileName = input;
    job.input_record.FileFormat = "mov";
    job.input_record.TimeStart_us = 5;
    job.input_record.ProgramIndex = 1;
    media::TOutputOptions& o = job.output_record;
    o.FileName = "/out/a\r.mp4";
    o.FileExt = ".mp4";
    o.FileFormat = "asf";
    o.AudioCodec = "aac";
    o.AudioChannels = 2;
    o.AudioSampleRate = 44100;
    o.AudioBitrate = 128000;
    o.AudioVolume = 256;
    o.VideoCodec = "libx264";
    o.VideoPreset = "libx264-default";
    o.VideoTag = "avc1";
    o.FrameSize = "1280*720";
    o.VideoBitrate = 1'600'000;
    o.FrameRate = "25";
    o.FrameAspectRatio = "4:3";
    o.DisableVideo = true;
    o.TargetType = media::TOptionTargetType::ttDVD;
    o.NormType = media::TOptionNormType::ntPAL;
    o.VideoFilters = "scale=2:2";
    o.TimeStart_us = 7;
    o.TimeLength_us = 9;
    // The four progress texts and the Finished state are kept in the list as well.
    job.progress = {"100%", "87", "01:02:05", "12.35MB"};
    job.run_state = RunState::Finished;
    return job;
}

// Encoding with selected index 1 and decoding again must give back equal jobs. The default Job{}
// checks a job with nothing set. Job 1 differs from job 0 in its state, failure reason, sample
// rate and video switch, so both forms of those columns are written.
TEST(SavedJobList, AListWithEveryColumnFilledComesBackAsItWas) {
    std::vector<Job> jobs = {full_job("/in/a.avi", 0), full_job("/in/b c.mkv", 1), Job{}};
    jobs[1].run_state = RunState::Failed;
    jobs[1].failure_reason = "输入文件不存在：\n/in/b.avi";
    jobs[1].settings.audio_sample_rate_hz = {};
    jobs[1].settings.video = VideoSwitch::KeepVideo;
    const std::string text = encode_job_list(jobs, 1);
    const DecodedList decoded = decode_job_list(text);
    ASSERT_EQ(decoded.outcome, SavedListOutcome::Read) << decoded.problem;
    EXPECT_EQ(decoded.list.selected, 1);
    ASSERT_EQ(decoded.list.jobs.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(decoded.list.jobs[i], jobs[i]) << "job " << i;
    }
    // The columns are kept as the list shows them, sentinels and all.
    EXPECT_NE(text.find("\nAudioSampleRate\tAUTO\n"), std::string::npos);
    EXPECT_NE(text.find("\nVideoBitrate\t-1000\n"), std::string::npos);
    EXPECT_NE(text.find("\nVideoDisabled\tTrue\n"), std::string::npos);
    EXPECT_NE(text.find("\nOutputFile\t输出\\t0\\\\name\\n.mp4\n"), std::string::npos);
    // The text starts with a header line that gives format version 2.
    EXPECT_EQ(text.rfind("velmora-job-list\t2\n", 0), 0u);
    // A list written before failure reasons were kept still reads.
    std::string version_1 = "velmora-job-list\t1\n" + text.substr(text.find('\n') + 1);
    for (size_t at; (at = version_1.find("\nFailureReason\t")) != std::string::npos;) {
        version_1.erase(at, version_1.find('\n', at + 1) - at);
    }
    const DecodedList old = decode_job_list(version_1);
    ASSERT_EQ(old.outcome, SavedListOutcome::Read) << old.problem;
    EXPECT_TRUE(old.list.jobs[1].failure_reason.empty());
    // Without a FailureReason line, the Failed state still comes back, with an empty reason.
    EXPECT_EQ(old.list.jobs[1].run_state, RunState::Failed);

    // An empty list with no selection (-1) also survives the round trip.
    const DecodedList empty = decode_job_list(encode_job_list({}, -1));
    ASSERT_EQ(empty.outcome, SavedListOutcome::Read);
    EXPECT_TRUE(empty.list.jobs.empty());
    EXPECT_EQ(empty.list.selected, -1);
}

// Every broken text gives Damaged, including version 0. Only a header with a version above the
// known one gives Newer, whatever follows it. One bad line refuses the whole list.
TEST(SavedJobList, DamagedAndNewerFilesAreToldApart) {
    const std::string whole = encode_job_list({full_job("/in/a.avi", 0)}, 0);
    struct Case {
        const char* name;
        std::string text;
        SavedListOutcome outcome;
    };
    std::string unknown_key = whole;
    // The inserted text becomes its own line just before the first "end" line.
    unknown_key.insert(unknown_key.find("\nend\n") + 1, "Colour\tred\n");
    std::string bad_number = whole;
    bad_number.replace(bad_number.find("PresetCode\t1104"), 15, "PresetCode\tx04");
    std::string bad_state = whole;
    bad_state.replace(bad_state.find("RunState\tfinished"), 17, "RunState\tdone");
    std::string bad_escape = whole;
    // The first escaped tab in the text becomes "\q", an escape the decoder does not know.
    bad_escape.replace(bad_escape.find("\\t"), 2, "\\q");
    // Dropping the last four characters removes the closing "end\n" and keeps every other line
    // whole. Halving the text can cut a line in the middle.
    const Case cases[] = {
        {"empty", "", SavedListOutcome::Damaged},
        {"not a list", "[General]\nOutPath=/tmp\n", SavedListOutcome::Damaged},
        {"cut before the end line", whole.substr(0, whole.size() - 4), SavedListOutcome::Damaged},
        {"cut in a line", whole.substr(0, whole.size() / 2), SavedListOutcome::Damaged},
        {"zeros after a crash", std::string(64, '\0'), SavedListOutcome::Damaged},
        {"unknown field", unknown_key, SavedListOutcome::Damaged},
        {"a number column with text", bad_number, SavedListOutcome::Damaged},
        {"an unknown run state", bad_state, SavedListOutcome::Damaged},
        {"a broken escape", bad_escape, SavedListOutcome::Damaged},
        {"text after the end", whole + "job\n", SavedListOutcome::Damaged},
        {"version 0", "velmora-job-list\t0\nselected\t-1\nend\n", SavedListOutcome::Damaged},
        {"version 3", "velmora-job-list\t3\nanything\tat all\n", SavedListOutcome::Newer},
        {"version 17 with another layout", "velmora-job-list\t17\n{}", SavedListOutcome::Newer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_job_list(c.text).outcome, c.outcome) << c.name;
    }
    // A selection outside the list selects nothing rather than refusing the list.
    std::string far = whole;
    // "selected\t0" has 10 characters. Index 9 is past the single job, so decoding still reads the
    // list but sets selected to -1.
    far.replace(far.find("selected\t0"), 10, "selected\t9");
    const DecodedList decoded = decode_job_list(far);
    ASSERT_EQ(decoded.outcome, SavedListOutcome::Read);
    EXPECT_EQ(decoded.list.selected, -1);
}

// A job left Converting returns to NotConverted with its progress cleared. Failed and Finished
// jobs keep their state and progress. Every task number goes back to 0. The input state is Present
// or Missing according to whether the input file exists now.
TEST(SavedJobList, TheListComesBackSettledForANewStart) {
    TempDir dir;
    const std::string present = dir.file("present.avi");
    write_file(present, "x");
    std::vector<Job> jobs = {full_job(present, 0), full_job(present, 1), full_job(present, 2),
                             full_job(dir.file("gone.avi"), 3)};
    jobs[0].run_state = RunState::Converting;
    jobs[1].run_state = RunState::Failed;
    jobs[1].progress = {"40%", "10", "00:00:04", "1MB"};
    jobs[2].run_state = RunState::Finished;
    settle_restored_jobs(jobs);

    EXPECT_EQ(jobs[0].run_state, RunState::NotConverted);
    EXPECT_EQ(jobs[0].progress, ProgressTexts{});
    EXPECT_EQ(jobs[1].run_state, RunState::Failed);
    EXPECT_EQ(jobs[1].progress.progress, "40%");
    EXPECT_EQ(jobs[2].run_state, RunState::Finished);
    EXPECT_EQ(jobs[2].progress.progress, "100%");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(jobs[static_cast<size_t>(i)].input_state, InputState::Present);
        EXPECT_EQ(jobs[static_cast<size_t>(i)].task_number, 0);
    }
    EXPECT_EQ(jobs[3].input_state, InputState::Missing);
    // The missing input leaves the output name as it was; full_job builds that name from n alone,
    // so an empty input path gives the expected value.
    EXPECT_EQ(jobs[3].output_file, full_job("", 3).output_file);
}

// The store creates the missing "data/velmora" folders. After two saves in a row, only the later
// list must be on disk once wait_until_written reports true. A new store on the same path then
// reads back two jobs with selection 1.
TEST(SavedListStore, SavesAtomicallyIntoAFolderItMakesAndReadsBack) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "data" / "velmora" / "job-list.txt";
    {
        SavedListStore store(file);
        // When no file exists, load gives NoList rather than a failure.
        EXPECT_EQ(store.load().outcome, LoadOutcome::NoList);
        store.save(encode_job_list({full_job("/in/old.avi", 0)}, 0));
        store.save(encode_job_list({full_job("/in/a.avi", 0), full_job("/in/b.avi", 1)}, 1));
        EXPECT_TRUE(store.wait_until_written());
    }
    SavedListStore store(file);
    const LoadedList loaded = store.load();
    ASSERT_EQ(loaded.outcome, LoadOutcome::Restored);
    ASSERT_EQ(loaded.list.jobs.size(), 2u);
    EXPECT_EQ(loaded.list.jobs[1].input_file, "/in/b.avi");
    EXPECT_EQ(loaded.list.selected, 1);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// The same store loads three bad files in turn. Each file is renamed in its own folder with a
// suffix for its reason. A second damaged file does not overwrite the first; it gets "-2" instead.
// The text is moved unchanged, and the list path is left empty.
TEST(SavedListStore, AFileThatCannotBeReadIsSetAsideUnderAnotherName) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "job-list.txt";
    // This text stops inside a job and has no end line, so it is Damaged even though its version
    // is known.
    const std::string damaged = "velmora-job-list\t1\nselected\t0\njob\nInputFile\t/in/a";
    const std::string newer = "velmora-job-list\t3\nselected\t0\n";
    struct Step {
        std::string text;
        SavedListOutcome reason;
        const char* set_aside_as;
    };
    const Step steps[] = {
        {damaged, SavedListOutcome::Damaged, "job-list.txt.damaged"},
        {newer, SavedListOutcome::Newer, "job-list.txt.newer"},
        {damaged + "x", SavedListOutcome::Damaged, "job-list.txt.damaged-2"},
    };
    SavedListStore store(file);
    for (const Step& step : steps) {
        write_file(file, step.text);
        const LoadedList loaded = store.load();
        EXPECT_EQ(loaded.outcome, LoadOutcome::SetAside) << step.set_aside_as;
        EXPECT_EQ(loaded.reason, step.reason) << step.set_aside_as;
        EXPECT_TRUE(loaded.list.jobs.empty());
        EXPECT_EQ(loaded.set_aside_as, dir.path() / step.set_aside_as);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(read_file(dir.path() / step.set_aside_as), step.text);
        // Told once: the next start finds no list.
        EXPECT_EQ(store.load().outcome, LoadOutcome::NoList);
    }
}

// A program killed while it writes the list: the list on disk is always a whole one, the
// earlier or the later.
TEST(SavedListStore, AKillInTheMiddleOfASaveLeavesTheEarlierListReadable) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "job-list.txt";
    std::vector<Job> big;
    // Five hundred full jobs make the text long, so a save takes long enough to be cut off part
    // way through.
    for (int n = 0; n < 500; ++n) {
        big.push_back(full_job("/in/clip" + std::to_string(n) + ".avi", n));
    }
    // The two texts differ in size (500 or 501 jobs) so the check after each kill can tell which
    // one is on disk.
    const std::string first = encode_job_list(big, 0);
    big.push_back(full_job("/in/one more.avi", 500));
    const std::string second = encode_job_list(big, 500);
    // The file holds a whole list before the first fork, so a kill before any save has finished
    // must still leave a readable list.
    write_file(file, first);

    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves the two lists in turn forever. It ends only through SIGKILL, so no
        // destructor and no flush runs in it.
        if (child == 0) {
            SavedListStore store(file);
            for (;;) {
                store.save(second);
                store.save(first);
            }
        }
        // Somewhere in the writes, a different moment each round.
        ::usleep(static_cast<useconds_t>(3000 + round * 1700));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const DecodedList decoded = decode_job_list(read_file(file));
        ASSERT_EQ(decoded.outcome, SavedListOutcome::Read) << "round " << round;
        const size_t size = decoded.list.jobs.size();
        // A size other than 500 or 501 would mean that parts of both lists were mixed.
        EXPECT_TRUE(size == 500 || size == 501) << size;
    }
    // The next start takes the list and clears away what the killed writes left.
    SavedListStore store(file);
    // Counting one entry in the folder afterwards checks that the load restored the list and left
    // nothing beside it.
    EXPECT_EQ(store.load().outcome, LoadOutcome::Restored);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

}  // namespace
}  // namespace velmora::jobs
