// The job list across starts of the window: every change is saved, the next window puts the list
// back as it was, and a saved list it cannot read is set aside with one notice.
#include <QFrame>
#include <QTest>

#include <filesystem>

#include "app/control_groups.h"
#include "app_harness.h"
#include "job_rows.h"
#include "jobs/job_list_view.h"
#include "jobs/saved_job_list.h"

using velmora::app::ControlGroup;
using velmora::app::GroupState;
using velmora::app::TForm1;
using velmora::testing::append_job;
using velmora::testing::AppHarness;
using velmora::testing::cell;
namespace jobs = velmora::jobs;

namespace {

std::filesystem::path list_file(const AppHarness& harness) {
    return std::filesystem::path(harness.paths.job_list_file.toStdString());
}

// The saved list as the next start would read it.
jobs::DecodedList saved(const AppHarness& harness) {
    return jobs::decode_job_list(velmora::testing::read_file(list_file(harness)));
}

// Three jobs of existing inputs with the preset on show, as adding leaves them.
void add_three(AppHarness& harness, TForm1& form) {
    for (const char* name : {"a", "b", "c"}) {
        const std::string input = harness.dir.file(std::string(name) + ".avi");
        velmora::testing::write_file(input, "x");
        append_job(form, QString::fromStdString(input), QString(name) + ".mp4",
                   form.current_preset_code(), form.current_option_indices());
    }
    form.set_empty_list_panel_visible(false);
}

}  // namespace

class Form1SavedListTest : public QObject {
    Q_OBJECT
  private slots:
    void every_change_is_saved_and_the_next_window_puts_the_list_back();
    void a_job_converting_when_the_program_ended_comes_back_not_converted();
    void a_job_whose_input_is_gone_is_marked_not_dropped();
    void a_saved_list_it_cannot_read_is_set_aside_and_said_once();
};

void Form1SavedListTest::every_change_is_saved_and_the_next_window_puts_the_list_back() {
    AppHarness harness;
    {
        TForm1& form = harness.open();
        velmora::testing::choose_preset(form, 200);
        add_three(harness, form);
        QVERIFY(form.list_keeper().save_now());
        QCOMPARE(saved(harness).list.jobs.size(), 3u);

        // A change is saved at the next turn of the event loop, without anything else asked.
        form.jobs().remove(0);
        QTRY_COMPARE(saved(harness).list.jobs.size(), 2u);

        form.lvFiles()->select_row(1);
        form.jobs().set_text(0, jobs::OutputFile, "renamed.mp3");
        form.jobs().edit(0, jobs::JobChange::RunState, [](jobs::Job& job) {
            job.progress = {"100%", "30", "00:00:01", "0.5MB"};
            job.run_state = jobs::RunState::Finished;
        });
        form.jobs().edit(1, jobs::JobChange::RunState, [](jobs::Job& job) {
            job.progress = {"40%", "", "00:00:04", "1MB"};
            job.run_state = jobs::RunState::Failed;
            job.failure_reason = "磁盘空间不足";
        });
        QTRY_COMPARE(saved(harness).list.jobs.at(0).output_file, std::string("renamed.mp3"));
        QCOMPARE(saved(harness).list.selected, 1);
        harness.form.reset();
    }
    const std::string before = velmora::testing::read_file(list_file(harness));

    TForm1& form = harness.open();
    QCOMPARE(form.lvFiles()->row_count(), 2);
    QCOMPARE(form.lvFiles()->caption(0), QString::fromStdString(harness.dir.file("b.avi")));
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("renamed.mp3"));
    QCOMPARE(cell(form, 1, jobs::OutputFile), QString("c.mp4"));
    QCOMPARE(cell(form, 0, jobs::Progress), QString("100%"));
    // A failed job comes back failed, with its reason and the progress it had reached.
    QCOMPARE(cell(form, 1, jobs::Progress), QString("失败"));
    QCOMPARE(form.jobs().at(1).progress.progress, std::string("40%"));
    QCOMPARE(form.jobs().at(1).failure_reason, std::string("磁盘空间不足"));
    QVERIFY(form.jobs().at(0).run_state == jobs::RunState::Finished);
    QVERIFY(form.jobs().at(1).run_state == jobs::RunState::Failed);
    QCOMPARE(cell(form, 1, jobs::PresetCode), QString("200"));
    // The selection comes back, and with it the job's choices on show.
    QCOMPARE(form.lvFiles()->selected_index(), 1);
    QCOMPARE(form.current_preset_code(), 200);
    QCOMPARE(form.T_Movie_PLayer_FileName, QString::fromStdString(harness.dir.file("c.avi")));
    // The controls follow the rows.
    QVERIFY(!form.bsSkinPanel5()->isVisibleTo(&form));
    for (ControlGroup group :
         {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear, ControlGroup::Start}) {
        QCOMPARE(form.group_state(group), GroupState::Enabled);
    }
    QVERIFY(harness.boxes.shown.isEmpty());
    // Putting the list back changed nothing in it but the engine's task numbers: the tasks of
    // the last window are gone.
    QVERIFY(form.list_keeper().save_now());
    std::vector<jobs::Job> expected = jobs::decode_job_list(before).list.jobs;
    for (jobs::Job& job : expected) {
        job.task_number = 0;
    }
    QVERIFY(saved(harness).list.jobs == expected);

    // Clearing is a change like any other.
    form.btnClearClick();
    QTRY_VERIFY(saved(harness).list.jobs.empty());
}

void Form1SavedListTest::a_job_converting_when_the_program_ended_comes_back_not_converted() {
    AppHarness harness;
    {
        TForm1& form = harness.open();
        add_three(harness, form);
        form.jobs().edit(1, jobs::JobChange::RunState, [](jobs::Job& job) {
            job.progress = {"25%", "40", "00:00:02", "0.1MB"};
            job.run_state = jobs::RunState::Converting;
        });
        QVERIFY(form.list_keeper().save_now());
        QVERIFY(saved(harness).list.jobs.at(1).run_state == jobs::RunState::Converting);
        // The program dies here: what is on disk is what the next start finds.
        harness.form.reset();
    }
    TForm1& form = harness.open();
    QCOMPARE(form.lvFiles()->row_count(), 3);
    QVERIFY(form.jobs().at(1).run_state == jobs::RunState::NotConverted);
    QCOMPARE(cell(form, 1, jobs::Progress), QString());
    QCOMPARE(cell(form, 1, jobs::CurrentTime), QString());
}

void Form1SavedListTest::a_job_whose_input_is_gone_is_marked_not_dropped() {
    AppHarness harness;
    {
        TForm1& form = harness.open();
        add_three(harness, form);
        harness.form.reset();
    }
    std::filesystem::remove(harness.dir.file("b.avi"));
    TForm1& form = harness.open();
    QCOMPARE(form.lvFiles()->row_count(), 3);
    QVERIFY(form.jobs().at(1).input_state == jobs::InputState::Missing);
    QVERIFY(form.jobs().at(0).input_state == jobs::InputState::Present);
    const QModelIndex shown = form.lvFiles()->model()->index(1, jobs::Progress + 1);
    QCOMPARE(shown.data().toString(), QString::fromUtf8(jobs::kMissingInputText));
    QVERIFY(shown.data(Qt::ToolTipRole).toString().contains("b.avi"));
    QVERIFY(form.log_text().contains("1 个文件已不存在"));
}

void Form1SavedListTest::a_saved_list_it_cannot_read_is_set_aside_and_said_once() {
    struct Case {
        const char* text;
        const char* suffix;
        const char* says;
    };
    const Case cases[] = {
        {"velmora-job-list\t1\nselected\t0\njob\nInputFile\t/in/a", ".damaged", "已损坏"},
        {"velmora-job-list\t3\nselected\t0\n", ".newer", "更新版本"},
    };
    for (const Case& c : cases) {
        AppHarness harness;
        velmora::testing::write_file(list_file(harness), c.text);
        TForm1& form = harness.open();
        QCOMPARE(form.lvFiles()->row_count(), 0);
        QVERIFY(form.bsSkinPanel5()->isVisibleTo(&form));
        QTRY_COMPARE(harness.boxes.shown.size(), 1);
        QVERIFY2(harness.boxes.shown.first().startsWith("information|提示|"),
                 qPrintable(harness.boxes.shown.first()));
        QVERIFY(harness.boxes.shown.first().contains(QString::fromUtf8(c.says)));
        std::filesystem::path aside = list_file(harness);
        aside += c.suffix;
        QCOMPARE(velmora::testing::read_file(aside), std::string(c.text));
        QVERIFY(!std::filesystem::exists(list_file(harness)));
        harness.form.reset();

        // The next start finds nothing and says nothing.
        harness.boxes.shown.clear();
        harness.open();
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(harness.boxes.shown.isEmpty());
    }
}

QTEST_MAIN(Form1SavedListTest)
#include "form1_saved_list_test.moc"
