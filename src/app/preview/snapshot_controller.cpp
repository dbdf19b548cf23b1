/*
 * Takes snapshots of the shown frame and runs the settings menu for the snapshot folder and the
 * picture type. The folder and the type are read from the ini file each time they are needed,
 * never cached; reading the type also checks its menu item. Each action that touches the settings
 * catches SettingsWriteError and shows it in an error box. marked_type_ holds the type checked
 * last, so that a failed choice can put the check mark back.
 */
#include "app/preview/snapshot_controller.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QUrl>

#include "platform/desktop_services.h"
#include "platform/message_boxes.h"
#include "preview/snapshot_taking.h"
#include "settings/folder_dialog.h"
#include "settings/settings_rules.h"

namespace velmora::app {
namespace {

// Converts a QString to the local 8-bit file-name encoding that the std::string paths of the
// settings and writers use.
std::string to_std(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The reverse of to_std, for paths that come back from the settings or the writers.
QString path_to_q(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The submenu item of each picture type.
QString type_item_name(settings::PictureType type) {
    switch (type) {
        case settings::PictureType::Bmp:
            return QStringLiteral("BMP1");
        case settings::PictureType::Jpg:
            return QStringLiteral("JPG1");
        case settings::PictureType::Gif:
            return QStringLiteral("GIF1");
        case settings::PictureType::Png:
            return QStringLiteral("PNG1");
    }
    // Reached only by a value that none of the cases names; it falls back to the BMP item.
    return QStringLiteral("BMP1");
}

// The writers' type for a stored type.
preview::PictureType writer_type(settings::PictureType type) {
    // Converts through the setting's text. A text that the writers' parser does not take becomes
    // BMP.
    return preview::picture_type_from_setting(settings::picture_type_text(type))
        .value_or(preview::PictureType::BMP);
}

}  // namespace

SnapshotController::SnapshotController(PreviewPlayer& player, QMenu& menu,
                                       SnapshotServices services,
                                       std::function<QString()> played_file)
    : player_(player),
      menu_(menu),
      services_(std::move(services)),
      played_file_(std::move(played_file)) {}

// findChild searches the whole menu by object name. mark_type dereferences the result, so it
// relies on the menu holding each type's item.
QAction* SnapshotController::item(const QString& object_name) const {
    return menu_.findChild<QAction*>(object_name);
}

void SnapshotController::mark_type(settings::PictureType type) {
    marked_type_ = type;
    item(type_item_name(type))->setChecked(true);
}

std::string SnapshotController::resolve_folder() {
    // The stored folder, or default_folder while none is stored. SettingsWriteError can come out
    // of this call, which is why every caller catches it.
    return settings::read_snapshot_folder(services_.ini, to_std(services_.default_folder));
}

settings::PictureType SnapshotController::resolve_type() {
    const settings::PictureType type = settings::read_picture_type(services_.ini);
    // Reading the type also checks its item, so the menu follows whatever the ini file holds.
    mark_type(type);
    return type;
}

void SnapshotController::take() {
    // Is 0 x 0 when nothing is shown.
    const media::RgbPicture frame = player_.current_frame();
    preview::RgbImage picture{frame.width, frame.height, frame.rgb};
    try {
        // Folder and type are passed as callables, so they are read, and the type marked, only if
        // take_snapshot calls them.
        const preview::SnapshotResult result = preview::take_snapshot(
            picture, to_std(played_file_()),
            {[this] { return resolve_folder(); }, [this] { return writer_type(resolve_type()); }});
        // Only a failed write shows a box; other outcomes pass without a message. result.error is
        // decoded as a path.
        if (result.outcome == preview::SnapshotOutcome::WriteFailed) {
            services_.boxes.error(services_.box_parent, services_.box_title,
                                  path_to_q(result.error));
        }
    } catch (const settings::SettingsWriteError& error) {
        services_.boxes.error(services_.box_parent, services_.box_title,
                              QString::fromUtf8(error.what()));
    }
}

void SnapshotController::show_menu(const QPoint& global_at) {
    menu_.popup(global_at);
}

void SnapshotController::mark_stored_type() {
    try {
        // Called when "设置" is clicked, so the check mark matches the stored type before the menu
        // shows.
        resolve_type();
    } catch (const settings::SettingsWriteError& error) {
        services_.boxes.error(services_.box_parent, services_.box_title,
                              QString::fromUtf8(error.what()));
    }
}

void SnapshotController::open_folder() {
    try {
        // The folder goes back to a QString and becomes a file URL for the desktop's file browser.
        services_.desktop.open_url(QUrl::fromLocalFile(path_to_q(resolve_folder())));
    } catch (const settings::SettingsWriteError& error) {
        services_.boxes.error(services_.box_parent, services_.box_title,
                              QString::fromUtf8(error.what()));
    }
}

void SnapshotController::choose_folder() {
    const std::optional<QString> chosen = services_.folder_dialog.exec(services_.box_parent);
    // The dialog was cancelled: nothing is stored.
    if (!chosen) {
        return;
    }
    try {
        settings::save_snapshot_folder(services_.ini, to_std(*chosen));
    } catch (const settings::SettingsWriteError& error) {
        services_.boxes.error(services_.box_parent, services_.box_title,
                              QString::fromUtf8(error.what()));
    }
}

void SnapshotController::choose_type(settings::PictureType type) {
    try {
        // The write comes first. When it throws, mark_type(type) is never reached, so marked_type_
        // still holds the type that was checked before.
        settings::write_picture_type(services_.ini, type);
        mark_type(type);
    } catch (const settings::SettingsWriteError& error) {
        // The type was not stored: the mark goes back to where it was.
        mark_type(marked_type_);
        services_.boxes.error(services_.box_parent, services_.box_title,
                              QString::fromUtf8(error.what()));
    }
}

}  // namespace velmora::app
