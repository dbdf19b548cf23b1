// Renaming a job's output in the window: the "重命名" button, the "重新命名" menu item and the
// double click open the in-place editor; leaving it commits the name.
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/widgets/pass_focus_line_edit.h"
#include "app_harness.h"
#include "job_rows.h"

using velmora::app::TForm1;
using velmora::testing::append_job;
using velmora::testing::AppHarness;
using velmora::testing::cell;
using velmora::testing::choose_preset;
namespace jobs = velmora::jobs;

namespace {

// The message the rename commands are expected to show when no row is selected, in the harness's
// "kind|title|text" form. The first test expects it exactly twice: once from the button and once
// from the menu item.
const QString kNoSelection = QStringLiteral("information|提示|请先选中您需要重命名的项目！");

// Two jobs under the MP3 preset (200), the second selected: "/in/movie.wav" -> "movie.mp3"
// and "/in/song.wav" -> "song.mp3".
struct TwoJobs {
    // Picks preset 200 before appending, so that current_option_indices() returns that preset's
    // options for both rows. `form` refers to the harness's window, so a TwoJobs must not outlive
    // its harness.
    explicit TwoJobs(AppHarness& harness) : form(harness.open()) {
        choose_preset(form, 200);
        append_job(form, "/in/movie.wav", "movie.mp3", 200, form.current_option_indices());
        row = append_job(form, "/in/song.wav", "song.mp3", 200, form.current_option_indices());
        form.lvFiles()->select_row(row);
    }
    // Reads the job's output record, not the list cell. The tests expect it to stay empty until a
    // rename is committed, and then to hold the output folder plus the new name.
    QString output_record(int r) {
        return QString::fromStdString(form.jobs().at(r).output_record.FileName);
    }
    TForm1& form;
    int row = -1;
};

}  // namespace

// Each slot builds its own harness and window, so no state carries over between slots.
class Form1RenameTest : public QObject {
    Q_OBJECT
  private slots:
    void without_a_selection_the_commands_tell_and_the_double_click_does_nothing();
    void editor_opens_over_the_output_cell_with_the_name_without_extension();
    void leaving_the_editor_commits_name_with_the_format_extension();
    void empty_text_keeps_the_editor_until_a_name_is_typed();
    void taken_or_unsafe_names_are_refused_and_the_editor_stays_data();
    void taken_or_unsafe_names_are_refused_and_the_editor_stays();
    void double_click_on_a_row_renames_it();
    void pop_ups_and_other_windows_do_not_end_the_edit();
    void edit_is_dropped_when_its_job_is_no_longer_selected_data();
    void edit_is_dropped_when_its_job_is_no_longer_selected();
};

// Here nothing is selected (index -1). The button and the menu item each show one box. The double
// click shows none, so exactly two entries are expected.
void Form1RenameTest::without_a_selection_the_commands_tell_and_the_double_click_does_nothing() {
    AppHarness harness;
    TForm1& form = harness.open();
    append_job(form, "/in/movie.wav", "movie.mp3", 200, "000000000000");
    QCOMPARE(form.lvFiles()->selected_index(), -1);
    form.bsSkinButton21Click();
    form.N26Click();
    form.lvFilesDblClick();
    QCOMPARE(harness.boxes.shown, QStringList({kNoSelection, kNoSelection}));
    QVERIFY(form.edt()->isHidden());
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("movie.mp3"));
}

// Opens the editor twice: first by a real mouse click on the button, then by the menu handler.
// Each pass closes the editor by moving focus to the list, so the next pass starts from a hidden
// editor.
void Form1RenameTest::editor_opens_over_the_output_cell_with_the_name_without_extension() {
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (int way = 0; way < 2; ++way) {
        if (way == 0) {
            // The button is enabled here before it is clicked, so the click reaches its handler
            // even if its group is off.
            form.findChild<QPushButton*>("bsSkinButton21")->setEnabled(true);
            QTest::mouseClick(form.findChild<QPushButton*>("bsSkinButton21"), Qt::LeftButton);
        } else {
            form.N26Click();
        }
        QLineEdit* editor = form.edt();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->parentWidget(), form.lvFiles()->viewport());
        // View columns are one to the right of the job columns. The double-click test uses the
        // same `+ 1` to find the output cell.
        const int column = jobs::OutputFile + 1;
        QCOMPARE(editor->geometry(),
                 QRect(form.lvFiles()->columnViewportPosition(column),
                       form.lvFiles()->rowViewportPosition(jobs_.row),
                       form.lvFiles()->columnWidth(column), form.lvFiles()->rowHeight(jobs_.row)));
        // The editor holds "song", which is "song.mp3" without the extension the format adds.
        QCOMPARE(editor->text(), QString("song"));
        QVERIFY(editor->hasFocus());
        // Leaving it unchanged keeps the name.
        form.lvFiles()->setFocus();
        QVERIFY(editor->isHidden());
        QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("song.mp3"));
    }
    QVERIFY(harness.boxes.shown.isEmpty());
}

// selectAll() followed by typing replaces the whole name. The checks then confirm that only the
// selected row changed: row 0 still reads "movie.mp3", and the caption still shows the input path.
void Form1RenameTest::leaving_the_editor_commits_name_with_the_format_extension() {
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.bsSkinButton21Click();
    QLineEdit* editor = form.edt();
    editor->selectAll();
    QTest::keyClicks(editor, "holiday");
    // The focus moves on: the edit is committed.
    form.lvFiles()->setFocus();
    QVERIFY(editor->isHidden());
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("holiday.mp3"));
    QCOMPARE(jobs_.output_record(jobs_.row),
             form.Video_OutPut_Folder_Edit()->text() + "/holiday.mp3");
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("movie.mp3"));
    QCOMPARE(form.lvFiles()->caption(jobs_.row), QString("/in/song.wav"));
    QVERIFY(harness.boxes.shown.isEmpty());
}

// The window is never shown here, so edtExit() is called directly instead of moving focus.
void Form1RenameTest::empty_text_keeps_the_editor_until_a_name_is_typed() {
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.bsSkinButton21Click();
    form.edt()->clear();
    form.edtExit();
    QVERIFY(!form.edt()->isHidden());
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("song.mp3"));
    QVERIFY(jobs_.output_record(jobs_.row).isEmpty());
    // "a.b" comes out as "a.b.mp3": the format's extension is appended even though the typed text
    // already contains a dot.
    form.edt()->setText("a.b");
    form.edtExit();
    QVERIFY(form.edt()->isHidden());
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("a.b.mp3"));
    // A second exit of the hidden editor changes nothing more.
    form.edt()->setText("other");
    form.edtExit();
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("a.b.mp3"));
    QVERIFY(harness.boxes.shown.isEmpty());
}

// An empty message marks the case the test expects to be accepted.
void Form1RenameTest::taken_or_unsafe_names_are_refused_and_the_editor_stays_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("another job's output")
        << "movie"
        << "information|提示|列表中的其他项目已使用这个输出文件名，请重新输入！";
    QTest::newRow("own input") << "song"
                               << "information|提示|输出文件不能是它的输入文件，请重新输入！";
    QTest::newRow("path separator") << "../song"
                                    << "information|提示|输出文件名中不能包含“/”，请重新输入！";
    QTest::newRow("nothing wrong") << "song" << QString();
}

// Row 0's output "movie.mp3" makes "movie" taken. "song" would turn into folder/song.mp3, which is
// this job's own input. "../song" contains "/".
void Form1RenameTest::taken_or_unsafe_names_are_refused_and_the_editor_stays() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    AppHarness harness;
    TForm1& form = harness.open();
    choose_preset(form, 200);
    const QString folder = form.Video_OutPut_Folder_Edit()->text();
    append_job(form, "/in/movie.wav", "movie.mp3", 200, form.current_option_indices());
    // The job's input lies in the output folder under the name its output would get, except in
    // the last case.
    const QString input = message.isEmpty() ? "/in/song.mp3" : folder + "/song.mp3";
    // The row starts as "tune.mp3", so any accepted rename shows up as a changed cell.
    const int row = append_job(form, input, "tune.mp3", 200, form.current_option_indices());
    form.lvFiles()->select_row(row);
    form.bsSkinButton21Click();
    form.edt()->setText(typed);
    form.edtExit();
    // In the accepted case the input is "/in/song.mp3", outside the output folder. So "song" gives
    // folder/song.mp3, which clashes with nothing.
    if (message.isEmpty()) {
        QVERIFY(form.edt()->isHidden());
        QCOMPARE(cell(form, row, jobs::OutputFile), QString("song.mp3"));
        QVERIFY(harness.boxes.shown.isEmpty());
        return;
    }
    // A refused name shows exactly one box and keeps the typed text. The cell and the output
    // record are both left untouched.
    QCOMPARE(harness.boxes.shown, QStringList({message}));
    QVERIFY(!form.edt()->isHidden());
    QCOMPARE(form.edt()->text(), typed);
    QCOMPARE(cell(form, row, jobs::OutputFile), QString("tune.mp3"));
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("movie.mp3"));
    QVERIFY(form.jobs().at(row).output_record.FileName.empty());
    // Another name then goes through.
    form.edt()->setText("tune2");
    form.edtExit();
    QVERIFY(form.edt()->isHidden());
    QCOMPARE(cell(form, row, jobs::OutputFile), QString("tune2.mp3"));
}

// The single click selects row 0 before the double click. The editor therefore opens for row 0
// rather than for the selected second row, and only row 0 is renamed.
void Form1RenameTest::double_click_on_a_row_renames_it() {
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The edit group is off (no add has run): the double click works all the same.
    QWidget* viewport = form.lvFiles()->viewport();
    const QRect first =
        form.lvFiles()->visualRect(form.lvFiles()->model()->index(0, jobs::OutputFile + 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, first.center());
    QCOMPARE(form.lvFiles()->selected_index(), 0);
    QVERIFY(form.edt()->isVisible());
    QCOMPARE(form.edt()->text(), QString("movie"));
    form.edt()->setText("film");
    form.lvFiles()->setFocus();
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("film.mp3"));
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("song.mp3"));
}

// The focus-out events are sent straight to the editor, so the window does not need to be shown.
// Popup and active-window reasons keep the edit open. A mouse reason ends it and commits
// "holiday".
void Form1RenameTest::pop_ups_and_other_windows_do_not_end_the_edit() {
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.bsSkinButton21Click();
    form.edt()->setText("holiday");
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent leave(QEvent::FocusOut, reason);
        QApplication::sendEvent(form.edt(), &leave);
        QVERIFY(!form.edt()->isHidden());
        QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("song.mp3"));
    }
    QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(form.edt(), &leave);
    QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("holiday.mp3"));
}

// Two rows: the other job is selected, or the edited row is removed first.
void Form1RenameTest::edit_is_dropped_when_its_job_is_no_longer_selected_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("another job selected") << false;
    QTest::newRow("its row removed") << true;
}

// The editor is tied to the job that was selected when it opened. Selecting row 0 hides it without
// committing, and the later focus change and edtExit() do not put "holiday" on row 0.
void Form1RenameTest::edit_is_dropped_when_its_job_is_no_longer_selected() {
    QFETCH(bool, remove);
    AppHarness harness;
    TwoJobs jobs_(harness);
    TForm1& form = jobs_.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.bsSkinButton21Click();
    form.edt()->setText("holiday");
    // A command that leaves the focus in the editor changes the selection.
    if (remove) {
        form.jobs().remove(jobs_.row);
    }
    form.lvFiles()->select_row(0);
    QVERIFY(form.edt()->isHidden());
    form.lvFiles()->setFocus();
    form.edtExit();
    QCOMPARE(cell(form, 0, jobs::OutputFile), QString("movie.mp3"));
    // After a removal the old row index no longer exists, so only row 0 is checked.
    if (!remove) {
        QCOMPARE(cell(form, jobs_.row, jobs::OutputFile), QString("song.mp3"));
    }
    // Row 0's record stays empty, which shows that no rename was committed to it.
    QVERIFY(jobs_.output_record(0).isEmpty());
}

// The test class is declared in this .cpp file, so the moc output for it has to be included here.
QTEST_MAIN(Form1RenameTest)
#include "form1_rename_test.moc"
