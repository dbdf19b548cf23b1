// The job list's context menu: the list commands for the row under the mouse, and the folders.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "app/form1.h"
#include "jobs/job_list_view.h"
#include "media/player.h"

namespace velmora::app {
namespace {

const QString kMenuName = QStringLiteral("lvFilesMenu");
// The one item that needs no row.
const QString kOpenOutputFolderName = QStringLiteral("lvFilesOpenOutputFolder");

}  // namespace

void TForm1::build_job_list_menu() {
    auto* menu = new QMenu(lvFiles_);
    menu->setObjectName(kMenuName);
    // Beside the rows the row items hide; the separators between them go too.
    menu->setSeparatorsCollapsible(true);
    const auto add = [this, menu](const char* name, const QString& caption, auto command) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, command);
        return item;
    };
    add("lvFilesPreview", QStringLiteral("预览"), &TForm1::preview_selected_job);
    menu->addSeparator();
    // Removing and renaming join the Edit group (register_groups). Their keys belong to the main
    // menu's items; these show them without taking them.
    QAction* rename = add("lvFilesRename", QStringLiteral("重命名"), &TForm1::bsSkinButton21Click);
    rename->setShortcut(action(QStringLiteral("N26"))->shortcut());
    rename->setShortcutContext(Qt::WidgetShortcut);
    QAction* remove = add("lvFilesRemove", QStringLiteral("删除"), &TForm1::btnRemoveClick);
    remove->setShortcut(action(QStringLiteral("N13"))->shortcut());
    remove->setShortcutContext(Qt::WidgetShortcut);
    menu->addSeparator();
    add("lvFilesUp", QStringLiteral("上移"), &TForm1::bsSkinButton3Click);
    add("lvFilesDown", QStringLiteral("下移"), &TForm1::bsSkinButton4Click);
    menu->addSeparator();
    add("lvFilesOpenInputFolder", QStringLiteral("打开所在文件夹"), &TForm1::open_input_folder);
    add("lvFilesOpenOutputFolder", QStringLiteral("打开输出目录"), &TForm1::Button20Click);

    connect(lvFiles_, &jobs::JobListView::menu_requested, this, &TForm1::lvFilesContextPopup);
    // "删除选择" and "重新命名" act on their keys while the list has the focus.
    lvFiles_->addAction(action(QStringLiteral("N13")));
    lvFiles_->addAction(action(QStringLiteral("N26")));
}

QMenu* TForm1::lvFiles_menu() const {
    return lvFiles_->findChild<QMenu*>(kMenuName, Qt::FindDirectChildrenOnly);
}

void TForm1::lvFilesContextPopup(int row, const QPoint& global_pos) {
    const bool on_row = jobs_.has_row(row);
    if (on_row) {
        lvFiles_->select_row(row);
    }
    QMenu* menu = lvFiles_menu();
    for (QAction* item : menu->actions()) {
        item->setVisible(on_row || item->objectName() == kOpenOutputFolderName);
    }
    menu->popup(global_pos);
}

void TForm1::preview_selected_job() {
    const int row = lvFiles_->selected_index();
    if (row < 0) {
        return;
    }
    // Selecting the row opened its input, paused; open it again only when the pane has moved on.
    if (T_Movie_PLayer_FileName != lvFiles_->caption(row) || !FFPlayer().IsOpen()) {
        lvFilesSelectItem();
    }
    bsSkinButton13Click();
}

void TForm1::open_input_folder() {
    const int row = lvFiles_->selected_index();
    if (row < 0) {
        return;
    }
    const QString folder = QFileInfo(lvFiles_->caption(row)).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        boxes_.information(this, QStringLiteral("提示"),
                           QStringLiteral("文件所在的文件夹已不存在：%1").arg(folder));
        return;
    }
    desktop_.open_url(QUrl::fromLocalFile(folder));
}

}  // namespace velmora::app
