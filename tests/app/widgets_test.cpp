// The change event rules of the two combo boxes of ours.
#include <QSignalSpy>
#include <QTest>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/translations.h"
#include "app/widgets/option_combo_box.h"
#include "app/widgets/picture_combo_box.h"

using velmora::app::OptionComboBox;
using velmora::app::PictureComboBox;

// Qt Test runs each private slot as a case, in the order declared; the slot ending in _data
// supplies the rows of the slot with the same name without that suffix.
class WidgetsTest : public QObject {
    Q_OBJECT
  private slots:
    void picture_box_set_index_always_raises_change();
    void picture_box_refill_selects_nothing_and_raises_nothing();
    void picture_box_user_choice_raises_change_also_for_shown_item();
    void picture_box_items_carry_their_pictures();
    void option_box_raises_change_only_when_shown_text_changes_data();
    void option_box_raises_change_only_when_shown_text_changes();
    void option_box_clear_keeps_text_until_an_index_is_set();
    void option_box_user_choice_follows_text_rule();
    void option_box_change_runs_inside_the_call();
    void qt_texts_are_chinese();
};

namespace {

// Gives the items alternating picture indices by position, so three captions carry pictures 0, 1,
// 0, as the picture test below expects.
void fill(PictureComboBox& box, const QStringList& captions) {
    for (int i = 0; i < captions.size(); ++i) {
        box.add_item(captions[i], i % 2);
    }
}

void fill(OptionComboBox& box, const QStringList& texts) {
    for (const QString& text : texts) {
        box.add_item(text);
    }
}

}  // namespace

void WidgetsTest::picture_box_set_index_always_raises_change() {
    PictureComboBox box;
    fill(box, {"a", "b", "c"});
    QSignalSpy spy(&box, &PictureComboBox::changed);
    // Every call raises a change, even the repeated index 1 and the out-of-range 7; four calls
    // give four events, and 7 leaves no item selected, hence -1.
    box.set_item_index(1);
    box.set_item_index(1);
    box.set_item_index(0);
    box.set_item_index(7);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(box.item_index(), -1);
}

void WidgetsTest::picture_box_refill_selects_nothing_and_raises_nothing() {
    PictureComboBox box;
    fill(box, {"a", "b"});
    box.set_item_index(1);
    QSignalSpy spy(&box, &PictureComboBox::changed);
    // Clearing and refilling raise nothing and leave nothing selected; only the later
    // set_item_index(0) raises the single event.
    box.clear_items();
    fill(box, {"x", "y", "z"});
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box.item_index(), -1);
    QCOMPARE(box.item_count(), 3);
    box.set_item_index(0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(box.currentText(), QString("x"));
}

void WidgetsTest::picture_box_user_choice_raises_change_also_for_shown_item() {
    PictureComboBox box;
    fill(box, {"a", "b", "c"});
    box.set_item_index(0);
    QSignalSpy spy(&box, &PictureComboBox::changed);
    // The drop-down reports a pick as activated(), also for the item already shown.
    emit box.activated(0);
    QCOMPARE(spy.count(), 1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // With the box shown and focused, Down moves to the next item as a user pick would, giving
    // index 1 and a second event.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.item_index(), 1);
    QCOMPARE(spy.count(), 2);
}

void WidgetsTest::picture_box_items_carry_their_pictures() {
    PictureComboBox box;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    box.set_pictures({QIcon(red), QIcon(blue)});
    fill(box, {"a", "b", "c"});
    // Index 5 is past the two pictures set, so this item reports -1 and has no icon.
    box.add_item("d", 5);
    QCOMPARE(box.item_picture(0), 0);
    QCOMPARE(box.item_picture(1), 1);
    QCOMPARE(box.item_picture(2), 0);
    QCOMPARE(box.item_picture(3), -1);
    QVERIFY(!box.itemIcon(1).isNull());
    QVERIFY(box.itemIcon(3).isNull());
}

void WidgetsTest::option_box_raises_change_only_when_shown_text_changes_data() {
    // Each row gives the items to fill, the indices passed to set_item_index in turn, and the text
    // read inside each change handler, in order.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QStringList>("texts_at_events");

    QTest::newRow("first selection") << QStringList{"a", "b"} << QList<int>{0} << QStringList{"a"};
    QTest::newRow("same index twice")
        << QStringList{"a", "b"} << QList<int>{1, 1} << QStringList{"b"};
    // Indices 0, 2, 1, 2 show 25.00, 25.00, 30 and 25.00; the move from 0 to 2 keeps the text and
    // raises nothing, so three events remain.
    QTest::newRow("other index, same text")
        << QStringList{"25.00", "30", "25.00"} << QList<int>{0, 2, 1, 2}
        << QStringList{"25.00", "30", "25.00"};
    // The first -1 blanks the text and raises an event; the second finds it already blank and
    // raises none; 0 brings "a" back.
    QTest::newRow("none blanks the text")
        << QStringList{"a", "b"} << QList<int>{0, -1, -1, 0} << QStringList{"a", "", "a"};
    QTest::newRow("outside the list blanks the text")
        << QStringList{"a"} << QList<int>{0, 4} << QStringList{"a", ""};
}

void WidgetsTest::option_box_raises_change_only_when_shown_text_changes() {
    QFETCH(QStringList, items);
    QFETCH(QList<int>, indices);
    QFETCH(QStringList, texts_at_events);
    OptionComboBox box;
    fill(box, items);
    QStringList seen;
    // The text is read inside the handler, so each entry is what was shown when that event fired,
    // not after all the calls.
    connect(&box, &OptionComboBox::changed, &box, [&] { seen << box.shown_text(); });
    for (int index : indices) {
        box.set_item_index(index);
    }
    QCOMPARE(seen, texts_at_events);
}

void WidgetsTest::option_box_clear_keeps_text_until_an_index_is_set() {
    OptionComboBox box;
    fill(box, {"保持原分辨率", "1280*720"});
    box.set_item_index(0);
    QSignalSpy spy(&box, &OptionComboBox::changed);

    // Clearing keeps the shown text and raises nothing, so a refill that holds the same text stays
    // silent.
    box.clear_items();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box.shown_text(), QString("保持原分辨率"));
    box.set_item_index(-1);  // an empty list has nothing to blank
    QCOMPARE(spy.count(), 0);

    // The refill selects nothing, yet the shown text is still the one from before the clear.
    fill(box, {"该格式无视频", "保持原分辨率"});
    QCOMPARE(spy.count(), 0);
    QCOMPARE(box.item_index(), -1);
    QCOMPARE(box.shown_text(), QString("保持原分辨率"));

    box.set_item_index(1);  // the same text at another position: no event
    QCOMPARE(spy.count(), 0);
    box.clear_items();
    // Only a text different from the one shown since before the clears raises the single event.
    fill(box, {"该格式无视频"});
    box.set_item_index(0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(box.shown_text(), QString("该格式无视频"));
}

void WidgetsTest::option_box_user_choice_follows_text_rule() {
    OptionComboBox box;
    fill(box, {"a", "b", "b"});
    box.set_item_index(0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QSignalSpy spy(&box, &OptionComboBox::changed);
    // From "a" to the first "b" the text changes: one event.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(box.shown_text(), QString("b"));
    QTest::keyClick(&box, Qt::Key_Down);  // the next "b": the text stays
    QCOMPARE(box.item_index(), 2);
    QCOMPARE(spy.count(), 1);
}

void WidgetsTest::option_box_change_runs_inside_the_call() {
    OptionComboBox first;
    OptionComboBox second;
    fill(first, {"a", "b"});
    fill(second, {"x"});
    QStringList order;
    connect(&first, &OptionComboBox::changed, &first,
            [&] { order << "first:" + first.shown_text() + " second:" + second.shown_text(); });
    // The handler runs while this call is still in progress, before second is set, so second's
    // text is still empty in the recorded line.
    first.set_item_index(1);
    second.set_item_index(0);
    QCOMPARE(order, QStringList{"first:b second:"});
}

// Qt's own buttons and dialogs speak the interface's language, whatever the locale.
void WidgetsTest::qt_texts_are_chinese() {
    // The check needs the translation to report that it was installed before the button texts
    // below are compared.
    QVERIFY(velmora::app::install_qt_translation(*QCoreApplication::instance()));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
    QFileDialog dialog;
    // Forces Qt's own widget dialog instead of the platform one, so that a QDialogButtonBox child
    // exists to be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    // The dialogs' type column, which Qt's own translation lacks.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QString("文件夹"));
}

// Creates the application object that the shown widgets and the translation check need, then runs
// every slot.
QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
