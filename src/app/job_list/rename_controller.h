// Renaming the selected job's output: the in-place editor over its output name cell, and the
// names it refuses.
#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::platform {
class MessageBoxes;
}

namespace velmora::app {

// The window's parts a rename reads.
struct RenameSteps {
    // The text of the output folder box.
    std::function<QString()> output_folder;
    // The extension of the format on show (with its dot; "" without a format).
    std::function<QString()> output_extension;
};

// Works on the editor widget the window made (hidden while nothing is renamed).
class RenameController {
  public:
    RenameController(QLineEdit& editor, jobs::JobListView& list, platform::MessageBoxes& boxes,
                     QWidget* box_parent, RenameSteps steps);

    // "重命名": opens the editor over the selected job, or says to select one.
    void rename_selected();
    // Double click: opens the editor over the selected job, if any.
    void open_on_selected();
    // The editor lost the focus: commits the typed name, or keeps the editor open after saying
    // why it cannot be used.
    void commit();
    // Why an output name cannot be used for a row; "" when it can.
    QString refusal_of_output_name(int row, const QString& output_file) const;

  private:
    void open_editor(int row);

    QLineEdit& editor_;
    jobs::JobListView& list_;
    platform::MessageBoxes& boxes_;
    QWidget* box_parent_;
    RenameSteps steps_;
};

}  // namespace velmora::app
