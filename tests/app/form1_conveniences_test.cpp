// The main window's conveniences around the job list: the list's context menu, the keys of the
// list and run commands and what turns them off, the tooltips of the toolbar, of the buttons and
// of the list's cells, and the selected row kept in view.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSocketNotifier>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <functional>
#include <memory>

#include "app/widgets/pass_focus_line_edit.h"
#include "app/widgets/picture_combo_box.h"
#include "app_harness.h"
#include "job_rows.h"
#include "jobs/job_list_view.h"
#include "list_window.h"
#include "run_harness.h"
#include "support/media_fixtures.h"

using velmora::app::TForm1;
using velmora::jobs::JobColumn;
using velmora::jobs::JobListView;
using velmora::testing::AppHarness;
using velmora::testing::EngineWindow;

namespace {

constexpr int kWaitMs = 10000;
constexpr int kManyRows = 40;

std::unique_ptr<velmora::testing::ThreeClips> clips;

struct Window : velmora::testing::ListWindow {
    bool show() {
        form.show();
        return QTest::qWaitForWindowActive(&form);
    }
    JobListView& list() const { return *form.lvFiles(); }
};

// The middle of a cell, in the list's viewport.
QPoint cell_centre(const JobListView& list, int row, int column) {
    // Returns the cell's middle in viewport coordinates, which is what the context-menu and help
    // events sent to the viewport expect.
    return list.visualRect(list.model()->index(row, column)).center();
}

// A right click on a row of the list, or below the rows (-1); the list's menu.
QMenu* right_click(TForm1& form, int row) {
    JobListView& list = *form.lvFiles();
    // A row of -1 puts the click at x = 4 and three row heights below the top of the last row, so
    // the point lies under the rows. For example, with rows 20 high and the last row's top at 40,
    // y is 100 and the last row ends at 60. This needs at least one row, because it reads
    // rowHeight(0).
    const QPoint at =
        row >= 0
            ? cell_centre(list, row, 0)
            : QPoint(4, list.rowViewportPosition(list.row_count() - 1) + 3 * list.rowHeight(0));
    // The event is sent synchronously, so the menu's state can be read as soon as sendEvent
    // returns. The form's menu object is returned whether or not it opened, and each caller checks
    // isVisible itself.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    return form.lvFiles_menu();
}

// Hidden items and separators are skipped, so the comparison covers only what a user sees, in menu
// order.
QStringList shown_items(const QMenu* menu) {
    QStringList texts;
    for (const QAction* item : menu->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            texts << item->text();
        }
    }
    return texts;
}

// Returns the first action whose text matches exactly. qFatal aborts the whole test program, not
// just the current case, when no item has that text.
QAction* item(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    qFatal("no menu item %s", qPrintable(text));
}

// The row lies wholly between the top and the bottom of the list's viewport.
bool row_in_view(const JobListView& list, int row) {
    // rowViewportPosition is negative for a row scrolled above the top. The row's bottom must also
    // fit: with a viewport 200 high and rows 20 high, a row whose top is 185 ends at 205 and does
    // not count as in view.
    const int top = list.rowViewportPosition(row);
    return top >= 0 && top + list.rowHeight(row) <= list.viewport()->height();
}

}  // namespace

class Form1ConveniencesTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void menu_on_a_row_selects_it_and_beside_the_rows_offers_the_output_folder();
    void menu_items_run_their_commands();
    void keys_act_on_the_list();
    void keys_add_and_start_then_a_run_turns_them_and_the_edit_items_off_data();
    void keys_add_and_start_then_a_run_turns_them_and_the_edit_items_off();
    void toolbar_and_buttons_say_what_they_do_with_their_keys();
    void list_cells_tell_their_whole_text();
    void selected_row_comes_into_view();
};

// If initTestCase fails on a QVERIFY, Qt Test skips every test function, so no test runs without
// all three clip files.
void Form1ConveniencesTest::initTestCase() {
    clips = std::make_unique<velmora::testing::ThreeClips>();
    for (const QString& clip : {clips->a, clips->b, clips->c}) {
        QVERIFY(velmora::testing::make_av_clip(clip.toStdString(), 1.0, 160, 120));
    }
}

void Form1ConveniencesTest::cleanupTestCase() {
    clips.reset();
}

void Form1ConveniencesTest::
    menu_on_a_row_selects_it_and_beside_the_rows_offers_the_output_folder() {
    Window w;
    w.add_jobs({clips->a, clips->b, clips->c});
    QVERIFY(w.show());
    // Row 0 is selected first, so the right click on row 2 has to move the selection for the check
    // below to pass.
    w.list().select_row(0);

    QMenu* menu = right_click(w.form, 2);
    QVERIFY(menu->isVisible());
    QCOMPARE(w.list().selected_index(), 2);
    QCOMPARE(shown_items(menu), QStringList({"预览", "重命名", "删除", "上移", "下移",
                                             "打开所在文件夹", "打开输出目录"}));
    // No run is going on, so every item must be enabled; the item's text names the failing one.
    for (const QAction* action : menu->actions()) {
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
    }
    // The menu shows the keys of the main menu's items.
    QCOMPARE(item(menu, "删除")->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(item(menu, "重命名")->shortcut(), QKeySequence(Qt::Key_F2));
    menu->hide();

    // The menu key asks for the selected row's menu.
    QContextMenuEvent by_key(QContextMenuEvent::Keyboard, QPoint(1, 1),
                             w.list().mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&w.list(), &by_key);
    QVERIFY(menu->isVisible());
    QCOMPARE(w.list().selected_index(), 2);
    QCOMPARE(shown_items(menu).size(), 7);
    menu->hide();

    // Below the rows the menu offers only the output folder. Triggering it must record the output
    // folder edit's text as one local-file URL with the harness desktop, and must show no message
    // box.
    menu = right_click(w.form, -1);
    QVERIFY(menu->isVisible());
    QCOMPARE(shown_items(menu), QStringList{"打开输出目录"});
    item(menu, "打开输出目录")->trigger();
    menu->hide();
    QCOMPARE(w.harness.desktop.opened,
             QList<QUrl>{QUrl::fromLocalFile(w.form.Video_OutPut_Folder_Edit()->text())});
    QVERIFY(w.harness.boxes.shown.isEmpty());
}

void Form1ConveniencesTest::menu_items_run_their_commands() {
    // Each item, chosen on the middle of three rows while the first is selected.
    const struct {
        QString item;
        std::function<bool(Window&)> done;
    } cases[] = {
        {"删除",
         [](Window& w) {
             return w.captions() == QStringList({clips->a, clips->c});
         }},
        {"上移",
         [](Window& w) {
             return w.captions() == QStringList({clips->b, clips->a, clips->c}) &&
                    w.list().selected_index() == 0;
         }},
        {"下移",
         [](Window& w) {
             return w.captions() == QStringList({clips->a, clips->c, clips->b}) &&
                    w.list().selected_index() == 2;
         }},
        {"重命名",
         [](Window& w) {
             // The rename editor must be shown at the same y as row 1, with the text b.
             return w.form.edt()->isVisible() &&
                    w.form.edt()->y() == w.list().rowViewportPosition(1) &&
                    w.form.edt()->text() == "b";
         }},
        {"打开所在文件夹",
         [](Window& w) {
             return w.harness.desktop.opened == QList<QUrl>{QUrl::fromLocalFile(clips->folder)};
         }},
        {"打开输出目录",
         [](Window& w) {
             return w.harness.desktop.opened ==
                    QList<QUrl>{QUrl::fromLocalFile(w.form.Video_OutPut_Folder_Edit()->text())};
         }},
        // The row's input plays in the preview pane.
        {"预览",
         [](Window& w) {
             // The player's file name is set at once, but playback is polled for up to kWaitMs
             // until the slider moves past zero.
             return w.form.T_Movie_PLayer_FileName == clips->b &&
                    QTest::qWaitFor([&] { return w.form.bsSkinSlider1()->value() > 0; }, kWaitMs);
         }},
    };
    // Each case builds a fresh window, so no case sees rows, selections or opened URLs left by
    // another case.
    for (const auto& c : cases) {
        Window w;
        w.add_jobs({clips->a, clips->b, clips->c});
        QVERIFY(w.show());
        w.list().select_row(0);
        QMenu* menu = right_click(w.form, 1);
        QCOMPARE(w.list().selected_index(), 1);
        item(menu, c.item)->trigger();
        menu->hide();
        QVERIFY2(c.done(w), qPrintable(c.item));
        // On failure, the message lists the texts of every box that was shown.
        QVERIFY2(w.harness.boxes.shown.isEmpty(), qPrintable(w.harness.boxes.shown.join('\n')));
    }
}

void Form1ConveniencesTest::keys_act_on_the_list() {
    enum class Focus { List, CategoryBox, RenameEditor };
    const struct {
        const char* name;
        Qt::Key key;
        Focus focus;
        const char* action;  // the item the key runs, none when nullptr
        std::function<bool(Window&)> done;
    } cases[] = {
        {"Delete on the list", Qt::Key_Delete, Focus::List, "N13",
         [](Window& w) {
             return w.captions() == QStringList({clips->a, clips->c});
         }},
        {"F2 on the list", Qt::Key_F2, Focus::List, "N26",
         [](Window& w) {
             return w.form.edt()->isVisible() &&
                    w.form.edt()->y() == w.list().rowViewportPosition(1);
         }},
        // Elsewhere the keys are the focused control's.
        {"Delete beside the list", Qt::Key_Delete, Focus::CategoryBox, nullptr,
         [](Window& w) {
             return w.captions() == QStringList({clips->a, clips->b, clips->c});
         }},
        {"F2 in the output-name editor", Qt::Key_F2, Focus::RenameEditor, nullptr,
         [](Window& w) { return w.form.edt()->isVisible() && w.form.edt()->text() == "typed"; }},
    };
    for (const auto& c : cases) {
        Window w;
        w.add_jobs({clips->a, clips->b, clips->c});
        QVERIFY(w.show());
        w.list().select_row(1);
        QWidget* focus = &w.list();
        // With focus on the category box, Delete must not remove a row. With the rename editor
        // open, F2 must leave the typed text in place rather than start another rename.
        if (c.focus == Focus::CategoryBox) {
            focus = w.form.bsSkinOfficeComboBox2();
        } else if (c.focus == Focus::RenameEditor) {
            w.form.bsSkinButton21Click();
            w.form.edt()->setText("typed");
            focus = w.form.edt();
        }
        focus->setFocus();
        QVERIFY2(focus->hasFocus(), c.name);
        // The spies are created only after the setup, so an item triggered while preparing the
        // case is not counted.
        QSignalSpy removes(w.form.action("N13"), &QAction::triggered);
        QSignalSpy renames(w.form.action("N26"), &QAction::triggered);
        QTest::keyClick(focus, c.key);
        // qstrcmp returns nonzero when exactly one of its arguments is null, so a nullptr action
        // expects zero triggers of both items.
        const int wanted_removes = qstrcmp(c.action, "N13") == 0 ? 1 : 0;
        const int wanted_renames = qstrcmp(c.action, "N26") == 0 ? 1 : 0;
        QVERIFY2(removes.count() == wanted_removes && renames.count() == wanted_renames, c.name);
        QVERIFY2(c.done(w), c.name);
        QVERIFY2(w.harness.boxes.shown.isEmpty(), c.name);
    }
}

// The keypad's Enter is a different key from Return and carries KeypadModifier, so both forms of
// the start key are tried.
void Form1ConveniencesTest::keys_add_and_start_then_a_run_turns_them_and_the_edit_items_off_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Enter of the keypad")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
}

void Form1ConveniencesTest::keys_add_and_start_then_a_run_turns_them_and_the_edit_items_off() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The held transcodes keep the run started by the key in progress, so the disabled state can
    // be checked while it runs.
    velmora::testing::HeldTranscodes held;
    EngineWindow w(held);
    TForm1& form = *w.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // Ctrl+O: "添加多个文件".
    w.answers.file_answers << QStringList{clips->a};
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.answers.titles.size(), 1);
    QVERIFY(w.finish_adding());
    QCOMPARE(w.list().row_count(), 1);

    QTest::keyClick(&form, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    // The run has begun once one held transcode reports that it started.
    QTRY_COMPARE_WITH_TIMEOUT(held.begun_count(), size_t{1}, kWaitMs);

    // While it runs, removing and renaming are off in the menu, and no key acts.
    QMenu* menu = right_click(form, 0);
    QVERIFY(menu->isVisible());
    for (const QAction* action : menu->actions()) {
        // Removing and renaming must be disabled and every other item enabled, and isEnabled !=
        // editing checks both at once.
        const bool editing = action->text() == "删除" || action->text() == "重命名";
        QVERIFY2(action->isSeparator() || action->isEnabled() != editing,
                 qPrintable(action->text()));
    }
    menu->hide();
    w.list().setFocus();
    // One spy per keyed item; none of them may fire for any of the four keys pressed below.
    const char* keyed_items[] = {"N13", "N26", "N2222", "N15"};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : keyed_items) {
        spies.push_back(std::make_unique<QSignalSpy>(form.action(name), &QAction::triggered));
    }
    QTest::keyClick(&w.list(), Qt::Key_Delete);
    QTest::keyClick(&w.list(), Qt::Key_F2);
    QTest::keyClick(&w.list(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&w.list(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    for (size_t i = 0; i < spies.size(); ++i) {
        QVERIFY2(spies[i]->isEmpty(), keyed_items[i]);
    }
    // Besides no trigger, nothing may change: still one row, no rename editor, and no second file
    // dialog.
    QCOMPARE(w.list().row_count(), 1);
    QVERIFY(form.edt()->isHidden());
    QCOMPARE(w.answers.titles.size(), 1);
    // Stopping ends the held run before the window is destroyed, and that must not raise a message
    // box.
    form.btnStopClick();
    QVERIFY(w.boxes.shown.isEmpty());
}

void Form1ConveniencesTest::toolbar_and_buttons_say_what_they_do_with_their_keys() {
    AppHarness harness;
    TForm1& form = harness.open();
    const struct {
        const char* name;
        const char* hint;
    } cases[] = {
        {"btnAdd", "添加文件或整个目录 (Ctrl+O)"},
        {"bsSkinButton7", "删除选中的文件 (Del)"},
        {"bsSkinButton8", "清空文件列表"},
        {"btnStart", "开始转换列表中的文件 (Ctrl+Enter)"},
        {"btnStop", "停止转换"},
        {"btnPause", "暂停转换"},
        {"btnResume", "继续转换"},
        {"btnOption", "选项设置"},
        {"bsSkinButton4", "把选中的文件下移一行"},
        {"bsSkinButton3", "把选中的文件上移一行"},
        {"bsSkinButton21", "修改选中文件的输出文件名 (F2)"},
        {"bsSkinButton5", "选择输出目录"},
        {"bsSkinButton6", "在文件管理器中打开输出目录"},
    };
    // Each named button must exist and carry exactly its tooltip; keys appear in parentheses after
    // the text.
    for (const auto& c : cases) {
        const QWidget* button = form.findChild<QWidget*>(c.name);
        QVERIFY2(button != nullptr, c.name);
        QCOMPARE(button->toolTip(), QString::fromUtf8(c.hint));
    }
    // No toolbar button goes without one.
    QToolBar* bar = form.main_tool_bar();
    // widgetForAction returns null for an action without a widget, and separators are skipped, so
    // only real toolbar buttons are checked.
    for (QAction* place : bar->actions()) {
        if (const QWidget* button = bar->widgetForAction(place); button && !place->isSeparator()) {
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        }
    }
}

void Form1ConveniencesTest::list_cells_tell_their_whole_text() {
    Window w;
    // The name is long enough not to fit its column, unlike x.avi.
    const QString long_output = "a_name_much_too_long_for_the_output_column.avi";
    velmora::testing::append_job(w.form, "/x.mp4", "x.avi", 100, "000000000000");
    velmora::testing::append_job(w.form, "/y.mp4", long_output, 100, "000000000000");
    // A job whose input is marked Missing gets a tooltip of the model's own, which the view must
    // show in place of the cell text.
    velmora::jobs::Job missing;
    missing.input_file = clips->folder.toStdString() + "/gone.mp4";
    missing.output_file = "gone.avi";
    missing.input_state = velmora::jobs::InputState::Missing;
    w.form.jobs().append(std::move(missing));
    w.add_jobs({});
    QVERIFY(w.show());
    JobListView& list = w.list();
    // Reads the model's ToolTipRole directly, to compare it with what the view's tool_tip_at
    // shows.
    const auto own_tip = [&](int row, int column) {
        return list.model()->index(row, column).data(Qt::ToolTipRole).toString();
    };
    QVERIFY(!own_tip(2, 0).isEmpty());

    const struct {
        int row;
        int column;
        QString tip;
    } cases[] = {
        {0, 0, "/x.mp4"},  // the input column, short enough, still names the whole path
        {0, JobColumn::OutputFile + 1, ""},
        {0, JobColumn::Duration + 1, ""},
        {1, JobColumn::OutputFile + 1, long_output},
        // The model's own tooltip of a missing input goes first.
        {2, 0, own_tip(2, 0)},
        {2, JobColumn::OutputFile + 1, own_tip(2, JobColumn::OutputFile + 1)},
    };
    for (const auto& c : cases) {
        QCOMPARE(list.tool_tip_at(cell_centre(list, c.row, c.column)), c.tip);
    }
    // A point below the last row has no tooltip.
    QVERIFY(
        list.tool_tip_at(QPoint(4, list.rowViewportPosition(2) + 3 * list.rowHeight(0))).isEmpty());

    // The pointer resting on the input cell brings the tooltip up.
    const QPoint at = cell_centre(list, 0, 0);
    // A real help event on the viewport must show the tooltip. hideText removes it afterwards, so
    // it does not stay up.
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    QCOMPARE(QToolTip::text(), QString("/x.mp4"));
    QToolTip::hideText();
}

void Form1ConveniencesTest::selected_row_comes_into_view() {
    enum class Way { AppendedThenSelected, SelectedAgainAfterScrollingAway, SelectedBeforeShowing };
    for (Way way : {Way::AppendedThenSelected, Way::SelectedAgainAfterScrollingAway,
                    Way::SelectedBeforeShowing}) {
        Window w;
        // In the third way the window is hidden while the row is selected, so the scroll must
        // happen once the window shows.
        if (way != Way::SelectedBeforeShowing) {
            QVERIFY(w.show());
        }
        QStringList inputs;
        for (int i = 0; i < kManyRows; ++i) {
            inputs << QStringLiteral("/in/clip%1.mp4").arg(i);
        }
        w.add_jobs(inputs);
        const int last = kManyRows - 1;
        QScrollBar* across = w.list().horizontalScrollBar();
        if (way == Way::SelectedAgainAfterScrollingAway) {
            w.list().select_row(last);
            w.list().scrollToTop();
            // The test relies on the last of kManyRows rows being out of view after scrollToTop;
            // fewer rows could fail this check.
            QVERIFY(!row_in_view(w.list(), last));
            // Scrolled to the right, the list stays there.
            w.list().setColumnWidth(0, 2 * w.list().viewport()->width());
            QTRY_VERIFY(across->maximum() > 0);
            across->setValue(across->maximum());
        }
        // Bringing the row into view must scroll only vertically, so the horizontal position is
        // remembered and compared afterwards.
        const int across_value = across->value();
        w.list().select_row(last);
        if (way == Way::SelectedBeforeShowing) {
            QVERIFY(w.show());
        }
        // On failure the message gives the number of the way that failed.
        QVERIFY2(row_in_view(w.list(), last), qPrintable(QString::number(int(way))));
        QCOMPARE(across->value(), across_value);
    }
}

QTEST_MAIN(Form1ConveniencesTest)
#include "form1_conveniences_test.moc"
