/*
 * Each way of adding becomes an AddCommand, which is queued in pending_. These ways are the file
 * dialogs, the folder dialog and dropped paths. Only one command runs at a time on the ProbeQueue,
 * and each probed file comes back through take_probed_file, which makes a job and appends it to
 * the list. end_command restores the control groups saved by begin_next_command, reports skipped
 * files and starts the next command. Together these keep the held group states, the row counts and
 * skipped_ per command.
 */
#include "app/job_list/adding_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "app/job_list/job_list_drop.h"
#include "jobs/job_list_view.h"
#include "platform/message_boxes.h"

namespace velmora::app {
namespace {

const QString kOpenFileTitle = QStringLiteral("打开文件");
const QString kChooseDirectoryTitle = QStringLiteral("选择目录");
const QString kNoUsableFiles = QStringLiteral("在该目录没有发现可以用的视频或音频文件！");
const QString kHintTitle = QStringLiteral("提示");

// Paths go through QFile's local 8-bit encoding in both directions, while to_q reads UTF-8 text
// such as log lines and errors.
std::string to_std(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString to_q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString path_to_q(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A directory of that name does not count as an existing file.
bool file_exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

}  // namespace

AddingController::AddingController(AddEngine& engine, jobs::JobListView& list,
                                   ControlGroups& groups, platform::MessageBoxes& boxes,
                                   QWidget* box_parent, AddingSteps steps)
    : engine_(engine),
      list_(list),
      groups_(groups),
      boxes_(boxes),
      box_parent_(box_parent),
      steps_(std::move(steps)),
      dialogs_(AddDialogs::native()) {
    // The controller starts with the engine's own probe until set_file_probe replaces it.
    set_file_probe(engine_.file_probe());
}

AddingController::~AddingController() = default;

// The call is ignored while adding, so the probe queue in use is not replaced in the middle of a
// command.
void AddingController::set_file_probe(convert::FileProbe probe) {
    if (adding()) {
        return;
    }
    probe_queue_ =
        std::make_unique<convert::ProbeQueue>(engine_.notification_queue(), std::move(probe));
}

bool AddingController::adding() const {
    // Commands still waiting count as adding, not only a probe that is in progress.
    return !pending_.empty() || (probe_queue_ && probe_queue_->busy());
}

void AddingController::take_drops_on(QWidget& target) {
    // The Add group is read at each drop, so drops are refused whenever adding is disabled,
    // including during an add.
    auto accepting = [this] { return groups_.state(ControlGroup::Add) == GroupState::Enabled; };
    auto dropped = [this, &target](const QStringList& paths) {
        // Added after the drop returns, so the program the files came from is not held up.
        QTimer::singleShot(0, &target, [this, paths] { add_named_paths(paths); });
    };
    new JobListDrop(target, accepting, dropped);
}

// Waiting commands are dropped first, so destroying the queue cannot lead to another command
// starting.
void AddingController::close() {
    pending_.clear();
    probe_queue_.reset();
}

bool AddingController::load_engine_libraries() {
    std::string error;
    if (!engine_.load_libraries(error)) {
        steps_.log(to_q(error));
        return false;
    }
    return true;
}

// When job_from_file does not report Added, its outcome is returned and the list is left
// unchanged.
convert::AddOutcome AddingController::add_file(const QString& file,
                                               const media::ProbeResult& probe) {
    convert::JobFromFileSteps steps;
    steps.log = [this](const std::string& line) { steps_.log(to_q(line)); };
    steps.apply_preset = [this](const std::string& added) {
        return steps_.apply_preset(path_to_q(added));
    };
    const convert::AddedJob job = engine_.make_job(to_std(file), probe, steps);
    if (job.outcome != convert::AddOutcome::Added) {
        return job.outcome;
    }

    steps_.hide_empty_list_panel();
    // Option indices that cannot be parsed fall back to default-constructed positions.
    const std::optional<jobs::OptionPositions> positions =
        jobs::option_positions_of(steps_.option_indices().toStdString());
    list_.jobs().append(convert::added_job_record(job, steps_.preset_code(),
                                                  positions.value_or(jobs::OptionPositions{})));
    return convert::AddOutcome::Added;
}

void AddingController::select_last_row() {
    if (list_.row_count() > 0) {
        list_.select_row(list_.row_count() - 1);
        steps_.focus_job_list();
    }
}

void AddingController::queue_command(AddCommand command) {
    pending_.push_back(std::move(command));
    begin_next_command();
}

// This returns quietly when there is no queue, a probe is busy or nothing is waiting. end_command
// calls it again, so commands run one after another.
void AddingController::begin_next_command() {
    if (!probe_queue_ || probe_queue_->busy() || pending_.empty()) {
        return;
    }
    AddCommand command = std::move(pending_.front());
    pending_.pop_front();
    const int rows_before = list_.row_count();
    steps_.reset_preset_values();
    // If the libraries fail to load, no waiting command could be probed, so every waiting command
    // is discarded.
    if (!load_engine_libraries()) {
        pending_.clear();
        return;
    }
    kind_ = command.kind;
    rows_before_ = rows_before;
    rows_added_ = 0;
    // The list is being filled: no second add in between, no edit, clear or start of a list
    // that is still growing.
    held_add_ = groups_.state(ControlGroup::Add);
    held_edit_ = groups_.state(ControlGroup::Edit);
    held_clear_ = groups_.state(ControlGroup::Clear);
    held_start_ = groups_.state(ControlGroup::Start);
    held_preset_ = groups_.state(ControlGroup::Preset);
    // The skipped list starts empty so the report at the end covers only this command.
    skipped_.clear();
    for (ControlGroup group : {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear,
                               ControlGroup::Start, ControlGroup::Preset}) {
        groups_.set(group, GroupState::Disabled);
    }
    // Paths are passed in the local 8-bit encoding, and the folder is set only for a folder
    // command.
    convert::ProbeBatch batch;
    for (const QString& file : command.files) {
        batch.files.push_back(to_std(file));
    }
    if (command.kind == AddKind::Folder) {
        batch.folder = to_std(command.folder);
    }
    probe_queue_->start(
        std::move(batch), [this](convert::ProbedFile& item) { return take_probed_file(item); },
        [this](bool completed) { end_command(completed); });
}

bool AddingController::take_probed_file(convert::ProbedFile& item) {
    const QString file = path_to_q(item.file);
    // A file that vanished before its turn is skipped like one that cannot be read.
    if (item.missing) {
        skipped_.append({file, reason_file_was_skipped(file)});
        return true;
    }
    const convert::AddOutcome outcome = add_file(file, item.probe);
    switch (outcome) {
        case convert::AddOutcome::Added:
            ++rows_added_;
            break;
        case convert::AddOutcome::Skipped:
            skipped_.append({file, reason_file_was_skipped(file)});
            break;
        case convert::AddOutcome::Stopped:
            skipped_.append(
                {file,
                 QStringLiteral("无法为它建立转换任务，之后的文件也没有添加（详见诊断日志）")});
            break;
    }
    // Returning false on Stopped tells the queue to stop, which is why the message says the later
    // files were not added.
    return outcome != convert::AddOutcome::Stopped;
}

// Add and Preset return to their held states. Edit, Clear and Start are enabled if any row was
// added, and restored otherwise. For example, an empty list with Start disabled gets Start enabled
// after a folder adds 3 rows, and keeps it disabled after 0 rows.
void AddingController::end_command(bool completed) {
    groups_.set(ControlGroup::Add, held_add_);
    groups_.set(ControlGroup::Preset, held_preset_);
    if (rows_added_ > 0) {
        groups_.set(ControlGroup::Edit, GroupState::Enabled);
        groups_.set(ControlGroup::Clear, GroupState::Enabled);
        groups_.set(ControlGroup::Start, GroupState::Enabled);
    } else {
        groups_.set(ControlGroup::Edit, held_edit_);
        groups_.set(ControlGroup::Clear, held_clear_);
        groups_.set(ControlGroup::Start, held_start_);
    }
    if (!skipped_.isEmpty() && steps_.tell_skipped) {
        steps_.tell_skipped(skipped_);
    }
    skipped_.clear();
    // Moving the selection while the user is typing would take focus from the editor, so it is
    // skipped then.
    const bool typing = steps_.user_is_typing && steps_.user_is_typing();
    if (completed) {
        // A one-file command that added nothing leaves the selection alone, while the other kinds
        // select the last row even when they added nothing.
        if ((kind_ != AddKind::OneFile || rows_added_ > 0) && !typing) {
            select_last_row();
        }
        // The notice appears only for a folder command that completed without adding a row; a
        // stopped command shows no notice.
        if (kind_ == AddKind::Folder && list_.row_count() <= rows_before_) {
            boxes_.information(box_parent_, kHintTitle, kNoUsableFiles);
        }
    }
    begin_next_command();
}

// Adding is refused while another add is running. The libraries are loaded before any dialog
// opens, so a load failure never asks the user for files.
bool AddingController::prepare_command() {
    if (adding()) {
        return false;
    }
    steps_.reset_preset_values();
    return load_engine_libraries();
}

void AddingController::add_one_file() {
    if (!prepare_command()) {
        return;
    }
    const std::optional<QString> file = dialogs_.open_file(box_parent_, kOpenFileTitle, filters_);
    // A cancelled dialog, or a path that is not an existing file, adds nothing.
    if (!file || !file_exists(*file)) {
        return;
    }
    queue_command({AddKind::OneFile, {*file}, {}});
}

void AddingController::add_several_files() {
    if (!prepare_command()) {
        return;
    }
    const std::optional<QStringList> files =
        dialogs_.open_files(box_parent_, kOpenFileTitle, filters_);
    // Only the first file's existence is checked here; a later file that has vanished is reported
    // as skipped when it is probed.
    if (!files || files->isEmpty() || !file_exists(files->first())) {
        return;
    }
    queue_command({AddKind::SeveralFiles, *files, {}});
}

void AddingController::add_folder() {
    if (!prepare_command()) {
        return;
    }
    const std::optional<QString> folder =
        dialogs_.choose_directory(box_parent_, kChooseDirectoryTitle);
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) {
        return;
    }
    queue_command({AddKind::Folder, {}, *folder});
}

void AddingController::add_named_paths(const QStringList& named_paths) {
    if (groups_.state(ControlGroup::Add) != GroupState::Enabled || adding()) {
        return;
    }
    QStringList files;
    QStringList folders;
    for (const QString& path : named_paths) {
        const QFileInfo info(path);
        (info.isDir() ? folders : files) << info.absoluteFilePath();
    }
    // The files as "添加多个文件" adds them, then each folder as "添加整个目录" does, one command
    // after the other.
    if (!files.isEmpty()) {
        pending_.push_back({AddKind::SeveralFiles, files, {}});
    }
    for (const QString& folder : folders) {
        pending_.push_back({AddKind::Folder, {}, folder});
    }
    // Files go first as one several-files command, then each folder as its own command, in the
    // order they were dropped.
    begin_next_command();
}

}  // namespace velmora::app
