/*
 * native() fills AddDialogs with three lambdas. The one-file and several-file choosers share
 * run_file_dialog, which maps a cancel to nullopt, while the directory chooser uses Qt's static
 * directory dialog.
 */
#include "app/job_list/add_dialogs.h"

#include <QFileDialog>

namespace velmora::app {
namespace {

// A file dialog on the filters, the first one selected, patterns hidden.
std::optional<QStringList> run_file_dialog(QWidget* parent, const QString& title,
                                           const QStringList& filters, QFileDialog::FileMode mode) {
    QFileDialog dialog(parent, title);
    dialog.setFileMode(mode);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.first());
    }
    // An accepted dialog with an empty selection counts as a cancel, so callers can always take
    // first() of a non-empty result.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles();
}

}  // namespace

AddDialogs AddDialogs::native() {
    AddDialogs dialogs;
    dialogs.open_file = [](QWidget* parent, const QString& title,
                           const QStringList& filters) -> std::optional<QString> {
        const auto files = run_file_dialog(parent, title, filters, QFileDialog::ExistingFile);
        if (!files) {
            return std::nullopt;
        }
        // In ExistingFile mode the list holds the single chosen file.
        return files->first();
    };
    dialogs.open_files = [](QWidget* parent, const QString& title, const QStringList& filters) {
        return run_file_dialog(parent, title, filters, QFileDialog::ExistingFiles);
    };
    dialogs.choose_directory = [](QWidget* parent, const QString& title) -> std::optional<QString> {
        const QString folder =
            QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
        // getExistingDirectory returns an empty string on cancel, which is turned into nullopt
        // here.
        if (folder.isEmpty()) {
            return std::nullopt;
        }
        return folder;
    };
    return dialogs;
}

}  // namespace velmora::app
