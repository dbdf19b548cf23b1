// The job record: its text encodings, the job list's operations and the view that shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

#include "jobs/job.h"
#include "jobs/job_columns.h"
#include "jobs/job_list.h"
#include "jobs/job_list_view.h"
#include "jobs/text_format.h"

namespace velmora::jobs {
namespace {

// Hours wrap at a day: SecToDate(90061) is 25 h 1 min 1 s and shows as 01:01:01. duration_text
// takes microseconds, so 3'725'000'000 is 3725 s, and it gives N/A for zero or negative input.
TEST(TextFormat, TimesWrapHoursAtADay) {
    EXPECT_EQ(SecToDate(0), "00:00:00");
    EXPECT_EQ(SecToDate(3725), "01:02:05");
    EXPECT_EQ(SecToDate(90061), "01:01:01");
    EXPECT_EQ(duration_text(3'725'000'000), "01:02:05");
    EXPECT_EQ(duration_text(3'725'999'999), "01:02:05");  // truncated, not rounded
    EXPECT_EQ(duration_text(0), "N/A");
    EXPECT_EQ(duration_text(-5), "N/A");
}

// Sizes are in units of 1'048'576 bytes, rounded to two decimals with trailing zeros dropped.
// 12'949'914 bytes is about 12.350 units, giving 12.35MB. 5242 bytes is about 0.005 units, which
// rounds to 0MB.
TEST(TextFormat, MegabytesInShortestForm) {
    struct Case {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {12'949'914, "12.35MB"},
        {5 * 1024 * 1024, "5MB"},
        {0, "0MB"},
        {1'048'576, "1MB"},
        {1'572'864, "1.5MB"},
        {5242, "0MB"},
        // 0.125 MiB * 100 = 12.5, a half that rounds to the even 12.
        {131'072, "0.12MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(megabyte_text(c.bytes), c.text) << c.bytes;
    }
}

// Percent is truncated and not clamped: 700 of 600 is 116.67, which shows as 116%. A zero total
// gives N/A.
TEST(TextFormat, ProgressPercentInIntegers) {
    EXPECT_EQ(progress_text(150'000'000, 600'000'000), "25%");
    EXPECT_EQ(progress_text(700, 600), "116%");
    EXPECT_EQ(progress_text(10, 0), "N/A");
}

// A job with an input, a task number, an output name and an output record of its own.
Job job_named(const std::string& input, int task_number) {
    Job job;
    job.input_file = input;
    job.task_number = task_number;
    // Each job gets its own output name and record format so that later checks can tell that whole
    // jobs, records included, move on exchange and removal.
    job.output_file = input + ".mp4";
    job.output_record.FileFormat = "format of " + input;
    return job;
}

// Each job becomes "input#task", so one comparison checks both the order and the renumbering.
std::vector<std::string> inputs_of(const JobList& list) {
    std::vector<std::string> inputs;
    for (const Job& job : list.jobs()) {
        inputs.push_back(job.input_file + "#" + std::to_string(job.task_number));
    }
    return inputs;
}

TEST(JobList, RemovingAJobLowersTheLaterTaskNumbersOnly) {
    JobList list;
    list.append(job_named("a", 1));
    list.append(job_named("b", 2));
    list.append(job_named("c", 3));
    list.exchange(0, 2);  // c#3 b#2 a#1: task numbers move with their jobs
    EXPECT_EQ(inputs_of(list), (std::vector<std::string>{"c#3", "b#2", "a#1"}));

    // remove returns the removed job's task number, here b's 2. Only task numbers above it drop by
    // one: c goes from 3 to 2, and a keeps 1.
    EXPECT_EQ(list.remove(1), 2);
    EXPECT_EQ(inputs_of(list), (std::vector<std::string>{"c#2", "a#1"}));
    EXPECT_EQ(list.at(0).output_record.FileFormat, "format of c");

    // A job without an engine task (put back from the saved list) renumbers nothing.
    list.append(job_named("d", 0));
    // d has task number 0, so removing it returns 0 and the other numbers stay as they are.
    EXPECT_EQ(list.remove(2), 0);
    EXPECT_EQ(inputs_of(list), (std::vector<std::string>{"c#2", "a#1"}));

    EXPECT_EQ(list.remove(5), 0);  // outside the list: nothing
    list.clear();
    EXPECT_TRUE(list.empty());
}

// Records what the observers hear, in order.
struct Recorder final : JobListObserver {
    std::vector<std::string> heard;
    void before_insert(int row) override {
        heard.push_back("before insert " + std::to_string(row));
    }
    void after_insert(int row) override { heard.push_back("insert " + std::to_string(row)); }
    void before_remove(int row) override {
        heard.push_back("before remove " + std::to_string(row));
    }
    void after_remove(int row) override { heard.push_back("remove " + std::to_string(row)); }
    void before_reset() override { heard.push_back("before reset"); }
    void after_reset() override { heard.push_back("reset"); }
    void exchanged(int a, int b) override {
        heard.push_back("exchange " + std::to_string(a) + " " + std::to_string(b));
    }
    void changed(int row, JobChange change) override {
        // The array is indexed by the enumerator's value, so it must follow the order of
        // JobChange's enumerators, or entries get the wrong names.
        static const char* names[] = {"settings", "output name", "progress", "run state"};
        heard.push_back("change " + std::to_string(row) + " " + names[static_cast<int>(change)]);
    }
};

// The expected list shows which calls stay silent. Setting the same text again returns true with
// no notice. Refused text and a row out of range return false with no notice. Exchanging a row
// with itself is silent, and clear gives one reset pair, not per-row removals.
TEST(JobList, ObserversHearEachChangeWithItsKind) {
    JobList list;
    Recorder recorder;
    list.add_observer(recorder);
    list.append(job_named("a", 1));
    list.append(job_named("b", 2));
    // Each column maps to its change kind: Progress to progress, OutputFile to output name, and
    // bitrate columns to settings.
    EXPECT_TRUE(list.set_text(1, Progress, "50%"));
    EXPECT_TRUE(list.set_text(1, OutputFile, "other.mp4"));
    EXPECT_TRUE(list.set_text(1, VideoBitrate, "-1000"));
    EXPECT_TRUE(list.set_text(1, VideoBitrate, "-1000"));  // the same text: no change
    EXPECT_FALSE(list.set_text(1, VideoBitrate, "fast"));  // not a number: refused
    EXPECT_FALSE(list.set_text(7, Progress, "1%"));
    list.exchange(0, 1);
    list.exchange(1, 1);
    list.remove(0);
    list.clear();
    // Once the recorder is removed, the append below adds nothing to heard.
    list.remove_observer(recorder);
    list.append(job_named("c", 1));
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"before insert 0", "insert 0", "before insert 1",
                                        "insert 1", "change 1 progress", "change 1 output name",
                                        "change 1 settings", "exchange 0 1", "before remove 0",
                                        "remove 0", "before reset", "reset"}));
}

// A taken text must come back unchanged from column_text, sentinels such as AUTO, -1 and the empty
// text included. A refused text must leave the job equal to a default one. Matching is
// case-sensitive: auto, true and VCD are refused. Duration and FileSize texts are refused because
// those columns are derived from duration_us and size_bytes.
TEST(JobRecord, ColumnTextsKeepEverySentinelAndRefuseWhatNoJobHolds) {
    struct Case {
        JobColumn column;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {AudioSampleRate, "AUTO", true},
        {AudioSampleRate, "44100", true},
        {AudioSampleRate, "-1", true},
        {AudioSampleRate, "", true},
        {AudioSampleRate, "auto", false},
        {AudioChannels, "AUTO", false},
        {AudioChannels, "2", true},
        {AudioChannels, "", true},
        {VideoBitrate, "-1000", true},
        {VideoBitrate, "1600 kbps", false},
        {AudioBitrate, "-2000", true},
        {AudioBitrate, "128000", true},
        {AudioCodec, "AUTO", true},
        {VideoDisabled, "True", true},
        {VideoDisabled, "False", true},
        {VideoDisabled, "", true},
        {VideoDisabled, "true", false},
        {TargetType, "svcd", true},
        {TargetType, "VCD", false},
        {NormType, "NTSC", true},
        {NormType, "SECAM", false},
        {OptionIndices, "000310000504", true},
        {OptionIndices, "0003", false},
        {OptionIndices, "00031000050x", false},
        {PresetCode, "1104", true},
        {PresetCode, "11a", false},
        {TaskNumber, "", true},
        {TaskNumber, "3", true},
        {Duration, "00:00:10", false},
        {FileSize, "1MB", false},
        {FrameSize, "1280*720", true},
        {FrameRate, "29.97", true},
        {OutputFile, "名字 with\ttab.mp4", true},
    };
    for (const Case& c : cases) {
        Job job;
        // This copy of the untouched default job is what a refused set must leave the job equal
        // to.
        const Job before = job;
        EXPECT_EQ(set_column_text(job, c.column, c.text), c.taken)
            << column_name(c.column) << " " << c.text;
        if (c.taken) {
            EXPECT_EQ(column_text(job, c.column), c.text) << column_name(c.column);
        } else {
            EXPECT_EQ(job, before) << column_name(c.column) << " " << c.text;
        }
    }
    // 3'725'000'000 µs is 3725 s, shown as 01:02:05. 1'572'864 bytes is 1.5 units. A task number
    // of 0 shows as empty text.
    Job probed;
    probed.duration_us = 3'725'000'000;
    probed.size_bytes = 1'572'864;
    EXPECT_EQ(column_text(probed, Duration), "01:02:05");
    EXPECT_EQ(column_text(probed, FileSize), "1.5MB");
    EXPECT_EQ(column_text(probed, TaskNumber), "");
}

class JobListViewTest : public ::testing::Test {
  protected:
    // One QApplication serves the whole suite, created only when none exists yet. argc and argv
    // are static because QApplication requires them to stay valid for its whole lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "jobs_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            static QApplication app(argc, argv);
        }
    }
};

// The model puts the input file in column 0, so JobColumn c appears at column c + 1. That is why
// every header, width and hidden-column check adds one.
TEST_F(JobListViewTest, TheViewShowsTheListAndFollowsItsChanges) {
    JobList list;
    JobListView view(list);
    ASSERT_EQ(view.model()->columnCount(), 25);
    EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), QString("输入文件"));
    EXPECT_EQ(view.model()->headerData(OutputFile + 1, Qt::Horizontal).toString(),
              QString("输出文件"));
    EXPECT_EQ(view.model()->headerData(NormType + 1, Qt::Horizontal).toString(),
              QString("NormType"));
    EXPECT_EQ(view.columnWidth(Duration + 1), 70);
    EXPECT_TRUE(view.isColumnHidden(EncodeFps + 1));
    EXPECT_TRUE(view.isColumnHidden(TaskNumber + 1));
    EXPECT_EQ(view.horizontalHeader()->sectionResizeMode(PresetCode + 1), QHeaderView::Fixed);

    list.append(job_named("a.mp4", 1));
    list.append(job_named("b.mp4", 2));
    list.set_text(0, NormType, "PAL");
    EXPECT_EQ(view.row_count(), 2);
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.selected_index(), -1);
    view.select_row(1);
    EXPECT_EQ(view.selected_index(), 1);
    list.set_text(1, Progress, "50%");
    // A change to the selected row's text must not clear or move the selection.
    EXPECT_EQ(view.selected_index(), 1);
    EXPECT_EQ(view.cell(1, Progress), QString("50%"));
    EXPECT_EQ(view.model()->index(1, Progress + 1).data().toString(), QString("50%"));

    // After the exchange, cells follow their jobs: b's 50% is now in row 0 and a's PAL in row 1.
    list.exchange(0, 1);
    EXPECT_EQ(view.caption(0), QString("b.mp4"));
    EXPECT_EQ(view.cell(0, Progress), QString("50%"));
    EXPECT_EQ(view.cell(1, NormType), QString("PAL"));
    list.remove(0);
    EXPECT_EQ(view.caption(0), QString("a.mp4"));
    EXPECT_EQ(view.model()->rowCount(), 1);
    list.clear();
    EXPECT_EQ(view.row_count(), 0);
    EXPECT_EQ(view.model()->rowCount(), 0);
    // A cell outside the rows gives an empty QString rather than failing.
    EXPECT_EQ(view.cell(0, 0), QString());
}

// A missing input changes only what the model displays: the progress cell shows kMissingInputText,
// with the input path in its tooltip. view.cell still reads the job's stored text, 100%.
TEST_F(JobListViewTest, AJobWhoseInputIsGoneIsMarkedAndExplained) {
    JobList list;
    JobListView view(list);
    Job job = job_named("/gone/a.mp4", 0);
    job.input_state = InputState::Missing;
    job.progress.progress = "100%";
    list.append(job);
    const QModelIndex progress = view.model()->index(0, Progress + 1);
    EXPECT_EQ(progress.data().toString(), QString::fromUtf8(kMissingInputText));
    EXPECT_TRUE(progress.data(Qt::ToolTipRole).toString().contains("/gone/a.mp4"));
    // The job's own texts stay what they were: what the list saves.
    EXPECT_EQ(view.cell(0, Progress), QString("100%"));
}

}  // namespace
}  // namespace velmora::jobs
