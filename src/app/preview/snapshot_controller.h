// Snapshots of the previewed picture, and the settings button's menu: the snapshot folder and
// the picture type.
#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <string>

#include "app/preview/preview_player.h"
#include "settings/run_options.h"

class QAction;
class QMenu;
class QWidget;

namespace velmora::platform {
class DesktopServices;
class MessageBoxes;
}  // namespace velmora::platform

namespace velmora::settings {
class FolderDialog;
class IniFile;
}  // namespace velmora::settings

namespace velmora::app {

// Where the snapshots' settings, boxes and folders go.
struct SnapshotServices {
    const settings::IniFile& ini;
    QString default_folder;  // the snapshot folder while none is stored
    platform::MessageBoxes& boxes;
    QWidget* box_parent;
    QString box_title;
    platform::DesktopServices& desktop;
    settings::FolderDialog& folder_dialog;
};

class SnapshotController {
  public:
    // The menu holds the items "BMP1", "JPG1", "GIF1" and "PNG1", checkable; played_file names
    // the snapshots.
    SnapshotController(PreviewPlayer& player, QMenu& menu, SnapshotServices services,
                       std::function<QString()> played_file);

    // "快照": saves the shown picture into the snapshot folder.
    void take();
    // Shows the settings menu at a point of the screen.
    void show_menu(const QPoint& global_at);
    // "设置" clicked: marks the stored picture type in the menu.
    void mark_stored_type();
    // "打开快照目录": opens the snapshot folder in the file browser.
    void open_folder();
    // "设置快照目录": chooses the snapshot folder with the shared folder dialog.
    void choose_folder();
    // The picture type items: stores and marks a type.
    void choose_type(settings::PictureType type);

  private:
    // The snapshot folder and type, read anew with their write-backs; the type is marked.
    std::string resolve_folder();
    settings::PictureType resolve_type();
    void mark_type(settings::PictureType type);
    QAction* item(const QString& object_name) const;

    PreviewPlayer& player_;
    QMenu& menu_;
    SnapshotServices services_;
    std::function<QString()> played_file_;
    settings::PictureType marked_type_{};
};

}  // namespace velmora::app
