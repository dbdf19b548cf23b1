#include "app/job_list/rename_controller.h"

#include <QLineEdit>
#include <QMetaObject>

#include "jobs/job_columns.h"
#include "jobs/job_list_view.h"
#include "platform/message_boxes.h"
#include "presets/output_naming.h"

namespace velmora::app {
namespace {

const QString kNoticeTitle = QStringLiteral("提示");

}  // namespace

RenameController::RenameController(QLineEdit& editor, jobs::JobListView& list,
                                   platform::MessageBoxes& boxes, QWidget* box_parent,
                                   RenameSteps steps)
    : editor_(editor),
      list_(list),
      boxes_(boxes),
      box_parent_(box_parent),
      steps_(std::move(steps)) {}

// Puts the editor over the output name cell of the row with that name, without its extension,
// and gives it the focus.
void RenameController::open_editor(int row) {
    if (steps_.run_in_progress && steps_.run_in_progress()) {
        // The run's tasks were built with the names the rows had at its start: a new name now
        // would show in the row while the file took the old one.
        boxes_.information(
            box_parent_, kNoticeTitle,
            QStringLiteral("正在转换，不能修改输出文件名。请在转换结束或停止后再重命名。"));
        return;
    }
    editing_row_ = row;
    const int column = jobs::OutputFile + 1;  // the caption column comes first
    list_.scrollTo(list_.model()->index(row, column));
    editor_.setGeometry(list_.columnViewportPosition(column), list_.rowViewportPosition(row),
                        list_.columnWidth(column), list_.rowHeight(row));
    const std::string name = list_.cell(row, jobs::OutputFile).toStdString();
    editor_.setText(QString::fromStdString(presets::replace_extension(name, "")));
    editor_.show();
    editor_.raise();
    editor_.setFocus(Qt::OtherFocusReason);
    editor_.selectAll();
}

void RenameController::rename_selected() {
    const int row = list_.selected_index();
    if (row < 0) {
        boxes_.information(box_parent_, kNoticeTitle,
                           QStringLiteral("请先选中您需要重命名的项目！"));
        return;
    }
    open_editor(row);
}

void RenameController::open_on_selected() {
    const int row = list_.selected_index();
    if (row >= 0) {
        open_editor(row);
    }
}

QString RenameController::refusal_of_output_name(int row, const QString& output_file) const {
    const std::string name = output_file.toStdString();
    if (name.find(presets::kPathSeparator) != std::string::npos) {
        return QStringLiteral("输出文件名中不能包含“/”，请重新输入！");
    }
    const std::string path = presets::join_output_path(steps_.output_folder().toStdString(), name);
    if (presets::same_path(path, list_.caption(row).toStdString())) {
        return QStringLiteral("输出文件不能是它的输入文件，请重新输入！");
    }
    for (int other = 0; other < list_.row_count(); ++other) {
        if (other != row && list_.cell(other, jobs::OutputFile) == output_file) {
            return QStringLiteral("列表中的其他项目已使用这个输出文件名，请重新输入！");
        }
    }
    return {};
}

void RenameController::commit() {
    if (editor_.isHidden()) {
        return;
    }
    const QString ext = steps_.output_extension();
    const QString typed = editor_.text();
    if (typed.isEmpty()) {
        // The editor stays: leaving it again after typing a name completes the rename.
        return;
    }
    const int row = editing_row_;
    if (!list_.jobs().has_row(row)) {
        editor_.hide();
        return;
    }
    const QString output_file = typed + ext;
    const QString refusal = refusal_of_output_name(row, output_file);
    if (!refusal.isEmpty()) {
        // Two jobs writing one file, or a job writing over its own input, would lose data: the
        // editor stays open with the typed name for another try.
        boxes_.information(box_parent_, kNoticeTitle, refusal);
        QMetaObject::invokeMethod(
            &editor_, [this] { editor_.setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return;
    }
    const std::string output_path =
        presets::join_output_path(steps_.output_folder().toStdString(), output_file.toStdString());
    list_.jobs().edit(row, jobs::JobChange::OutputName, [&](jobs::Job& job) {
        job.output_file = output_file.toStdString();
        job.output_record.FileName = output_path;
    });
    // Hiding the focused editor moves the focus on, which reports one more exit: it finds the
    // editor hidden and ends at once.
    close_editor();
}

void RenameController::cancel() {
    if (!editor_.isHidden()) {
        close_editor();
    }
}

void RenameController::close_editor() {
    const bool had_focus = editor_.hasFocus();
    editor_.hide();
    editing_row_ = -1;
    if (had_focus && steps_.focus_job_list) {
        steps_.focus_job_list();
    }
}

}  // namespace velmora::app
