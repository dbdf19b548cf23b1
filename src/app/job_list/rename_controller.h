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
    // A run converts the jobs: their outputs are named already, so renaming waits for its end.
    std::function<bool()> run_in_progress;
    // After a commit or a cancel the focus goes back to the list.
    std::function<void()> focus_job_list;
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
    // The editor lost the focus or Enter was pressed: commits the typed name into the job the
    // editor was opened for, or keeps the editor open after saying why it cannot be used.
    void commit();
    // Esc: closes the editor and keeps the job's name.
    void cancel();
    // Why an output name cannot be used for a row; "" when it can.
    QString refusal_of_output_name(int row, const QString& output_file) const;

  private:
    void open_editor(int row);
    // Hides the editor; the focus it had goes back to the list.
    void close_editor();

    QLineEdit& editor_;
    jobs::JobListView& list_;
    platform::MessageBoxes& boxes_;
    QWidget* box_parent_;
    RenameSteps steps_;
    int editing_row_ = -1;  // the row the editor was opened for
};

}  // namespace velmora::app
