// The main menu and the Help commands.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/form1.h"
#include "platform/desktop_services.h"

namespace velmora::app {
namespace {

// The object name is what action() searches for, so each name has to be unique in the menu bar.
QAction* add_item(QMenu* menu, const QString& name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

// Keys that run an item, shown beside it in the menu. A disabled item's keys do nothing, so the
// keys follow the item's control group.
void set_keys(QAction* item, const QList<QKeySequence>& keys, Qt::ShortcutContext context) {
    item->setShortcuts(keys);
    item->setShortcutContext(context);
}

}  // namespace

// Each item's triggered signal runs the same slot as the matching button, so menu and button do
// the same thing.
void TForm1::build_menus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("N1"));
    connect(add_item(file, QStringLiteral("N3"), QStringLiteral("添加一个文件")),
            &QAction::triggered, this, &TForm1::btnAddClick);
    QAction* add_files = add_item(file, QStringLiteral("N2222"), QStringLiteral("添加多个文件"));
    // WindowShortcut makes Ctrl+O work wherever the focus is inside the main window.
    set_keys(add_files, {QKeySequence(Qt::CTRL | Qt::Key_O)}, Qt::WindowShortcut);
    connect(add_files, &QAction::triggered, this, &TForm1::Button8Click);
    connect(add_item(file, QStringLiteral("N21"), QStringLiteral("添加整个目录")),
            &QAction::triggered, this, &TForm1::Button12Click);
    file->addSeparator();
    // Exit closes the window through QWidget::close, which runs the window's normal close
    // handling.
    connect(add_item(file, QStringLiteral("N5"), QStringLiteral("退出")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* edit = bar->addMenu(QStringLiteral("编辑"));
    edit->setObjectName(QStringLiteral("N6"));
    connect(add_item(edit, QStringLiteral("N111"), QStringLiteral("上移文件")), &QAction::triggered,
            this, &TForm1::bsSkinButton3Click);
    connect(add_item(edit, QStringLiteral("N2221"), QStringLiteral("下移文件")),
            &QAction::triggered, this, &TForm1::bsSkinButton4Click);
    edit->addSeparator();
    // Delete and F2 belong to the job list: they act only while the list has the focus (the list
    // takes the items with its context menu, form1_context_menu.cpp), never inside a text box nor
    // in the output-name editor.
    QAction* remove = add_item(edit, QStringLiteral("N13"), QStringLiteral("删除选择"));
    set_keys(remove, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, &TForm1::btnRemoveClick);
    connect(add_item(edit, QStringLiteral("N14"), QStringLiteral("清空文件")), &QAction::triggered,
            this, &TForm1::btnClearClick);
    edit->addSeparator();
    QAction* rename = add_item(edit, QStringLiteral("N26"), QStringLiteral("重新命名"));
    set_keys(rename, {QKeySequence(Qt::Key_F2)}, Qt::WidgetShortcut);
    connect(rename, &QAction::triggered, this, &TForm1::N26Click);

    QMenu* run = bar->addMenu(QStringLiteral("动作"));
    run->setObjectName(QStringLiteral("N7"));
    // Ctrl with either Enter key; the menu shows the first.
    QAction* start = add_item(run, QStringLiteral("N15"), QStringLiteral("开始转换"));
    // Qt::Key_Enter is the keypad key and Qt::Key_Return the main one. Both sequences trigger the
    // same action.
    set_keys(start,
             {QKeySequence(Qt::CTRL | Qt::Key_Enter), QKeySequence(Qt::CTRL | Qt::Key_Return)},
             Qt::WindowShortcut);
    connect(start, &QAction::triggered, this, &TForm1::btnStartClick);
    connect(add_item(run, QStringLiteral("N16"), QStringLiteral("停止转换")), &QAction::triggered,
            this, &TForm1::btnStopClick);
    run->addSeparator();
    connect(add_item(run, QStringLiteral("N17"), QStringLiteral("暂停转换")), &QAction::triggered,
            this, &TForm1::PauseButtonClick);
    connect(add_item(run, QStringLiteral("N18"), QStringLiteral("继续继续")), &QAction::triggered,
            this, &TForm1::ResumeButtonClick);
    run->addSeparator();
    connect(add_item(run, QStringLiteral("N19"), QStringLiteral("选项设置")), &QAction::triggered,
            this, &TForm1::btnOptionClick);

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("N8"));
    QAction* help_system = add_item(help, QStringLiteral("N9"), QStringLiteral("帮助系统"));
    // F1 applies to the whole window, unlike Delete and F2, which need the focus on the widget the
    // action is attached to.
    set_keys(help_system, {QKeySequence(Qt::Key_F1)}, Qt::WindowShortcut);
    connect(help_system, &QAction::triggered, this, &TForm1::HelpSystemClick);
    help->addSeparator();
    connect(add_item(help, QStringLiteral("N10"), QStringLiteral("官方网站")), &QAction::triggered,
            this, &TForm1::WebSiteClick);
    connect(add_item(help, QStringLiteral("N11"), QStringLiteral("联系邮箱")), &QAction::triggered,
            this, &TForm1::MailClick);
    connect(add_item(help, QStringLiteral("N12"), QStringLiteral("关于软件")), &QAction::triggered,
            this, &TForm1::AboutClick);
}

// findChild searches the menu bar and everything below it, menus included, and returns nullptr
// when no action has this name.
QAction* TForm1::action(const QString& object_name) const {
    return menuBar()->findChild<QAction*>(object_name);
}

// Help and the website item open the same address in the desktop's default handler.
void TForm1::HelpSystemClick() {
    desktop_.open_url(QUrl(QStringLiteral(VELMORA_WEBSITE)));
}

void TForm1::WebSiteClick() {
    desktop_.open_url(QUrl(QStringLiteral(VELMORA_WEBSITE)));
}

void TForm1::MailClick() {
    // The mailto: scheme makes the desktop open its mail program with the mailbox address filled
    // in.
    desktop_.open_url(QUrl(QStringLiteral("mailto:") + QStringLiteral(VELMORA_MAILBOX)));
}

}  // namespace velmora::app
