// Adding input files: the three add commands, the open-file filter, drops on the job list and
// files named on the command line. A command probes its files away from this thread (the
// probe queue, and the engine's probe worker process behind it) and takes each result here
// as it arrives, so the window stays responsive and a hostile file costs only its own add.
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QTimer>

#include "app/form1.h"
#include "app/job_list_drop.h"
#include "convert/job_from_file.h"
#include "jobs/job_list_view.h"
#include "jobs/open_file_filter.h"
#include "media/encoder.h"

namespace velmora::app {
namespace {

const QString kOpenFileTitle = QStringLiteral("打开文件");
const QString kChooseDirectoryTitle = QStringLiteral("选择目录");
const QString kNoUsableFiles = QStringLiteral("在该目录没有发现可以用的视频或音频文件！");
const QString kHintTitle = QStringLiteral("提示");

std::string to_std(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString to_q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString path_to_q(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool file_exists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

}  // namespace

void TForm1::connect_adding_controls() {
    add_dialogs_ = AddDialogs::native();
    set_file_probe([this](const std::string& file, const std::atomic<bool>& stop) {
        return encoder_.probe(file, {}, &stop);
    });
    auto accepting = [this] { return group_state(ControlGroup::Add) == GroupState::Enabled; };
    auto dropped = [this](const QStringList& paths) {
        // Added after the drop returns, so the program the files came from is not held up.
        QTimer::singleShot(0, this, [this, paths] { add_named_paths(paths); });
    };
    // The list takes drops on its viewport; while it is empty the panel over it takes them.
    lvFiles_->setAcceptDrops(true);
    new JobListDrop(*lvFiles_->viewport(), accepting, dropped);
    new JobListDrop(*empty_list_panel_, accepting, dropped);
}

void TForm1::set_add_dialogs(AddDialogs dialogs) {
    add_dialogs_ = std::move(dialogs);
}

void TForm1::set_file_probe(convert::FileProbe probe) {
    if (adding()) {
        return;
    }
    probe_queue_ =
        std::make_unique<convert::ProbeQueue>(encoder_.notification_queue(), std::move(probe));
}

bool TForm1::adding() const {
    return !pending_adds_.empty() || (probe_queue_ && probe_queue_->busy());
}

void TForm1::Button21Click() {
    open_file_filters_ = jobs::qt_name_filters();
}

bool TForm1::load_engine_libraries() {
    if (encoder_.libraries_loaded()) {
        return true;
    }
    std::string error;
    if (!encoder_.load_libraries(to_std(paths_.data_dir + QStringLiteral("/LibAV")), error)) {
        append_log(to_q(error));
        return false;
    }
    return true;
}

convert::AddOutcome TForm1::add_one_file(const QString& file, const media::ProbeResult& probe) {
    convert::JobFromFileSteps steps;
    steps.log = [this](const std::string& line) { append_log(to_q(line)); };
    steps.apply_preset = [this](const std::string& added) {
        T_Movie_PLayer_FileName = path_to_q(added);
        set_add_file_name(path_to_q(added));
        Button5Click(DefaultsTarget::ValuesOnly);
        Button13Click();
        return preset_values();
    };
    const convert::AddedJob job = convert::job_from_file(encoder_, to_std(file), probe, steps);
    if (job.outcome != convert::AddOutcome::Added) {
        return job.outcome;
    }

    set_empty_list_panel_visible(false);
    QStringList columns;
    for (const std::string& text :
         convert::job_row_columns(job, current_preset_code(), to_std(current_option_indices()))) {
        columns << to_q(text);
    }
    lvFiles_->append_row(path_to_q(job.input.FileName), columns);
    companion_.take_first_free(job.input, job.output);
    return convert::AddOutcome::Added;
}

void TForm1::select_last_row() {
    if (lvFiles_->row_count() > 0) {
        lvFiles_->select_row(lvFiles_->row_count() - 1);
        focus_job_list();
    }
}

void TForm1::queue_add_command(AddCommand command) {
    pending_adds_.push_back(std::move(command));
    begin_next_add_command();
}

void TForm1::begin_next_add_command() {
    if (!probe_queue_ || probe_queue_->busy() || pending_adds_.empty()) {
        return;
    }
    AddCommand command = std::move(pending_adds_.front());
    pending_adds_.pop_front();
    const int rows_before = lvFiles_->row_count();
    Button6Click();
    if (!load_engine_libraries()) {
        pending_adds_.clear();
        return;
    }
    adding_kind_ = command.kind;
    rows_before_adding_ = rows_before;
    rows_added_ = 0;
    // The list is being filled: no second add in between, no edit, clear or start of a list
    // that is still growing.
    held_add_ = group_state(ControlGroup::Add);
    held_edit_ = group_state(ControlGroup::Edit);
    held_clear_ = group_state(ControlGroup::Clear);
    held_start_ = group_state(ControlGroup::Start);
    for (ControlGroup group :
         {ControlGroup::Add, ControlGroup::Edit, ControlGroup::Clear, ControlGroup::Start}) {
        set_group_enabled(group, GroupState::Disabled);
    }
    convert::ProbeBatch batch;
    for (const QString& file : command.files) {
        batch.files.push_back(to_std(file));
    }
    if (command.kind == AddKind::Folder) {
        batch.folder = to_std(command.folder);
    }
    probe_queue_->start(
        std::move(batch), [this](convert::ProbedFile& item) { return take_probed_file(item); },
        [this](bool completed) { end_add_command(completed); });
}

bool TForm1::take_probed_file(convert::ProbedFile& item) {
    // A file that vanished before its turn ends the command.
    if (item.missing) {
        return false;
    }
    const convert::AddOutcome outcome = add_one_file(path_to_q(item.file), item.probe);
    if (outcome == convert::AddOutcome::Added) {
        ++rows_added_;
    }
    return outcome != convert::AddOutcome::Stopped;
}

void TForm1::end_add_command(bool completed) {
    set_group_enabled(ControlGroup::Add, held_add_);
    if (rows_added_ > 0) {
        set_group_enabled(ControlGroup::Edit, GroupState::Enabled);
        set_group_enabled(ControlGroup::Clear, GroupState::Enabled);
        set_group_enabled(ControlGroup::Start, GroupState::Enabled);
    } else {
        set_group_enabled(ControlGroup::Edit, held_edit_);
        set_group_enabled(ControlGroup::Clear, held_clear_);
        set_group_enabled(ControlGroup::Start, held_start_);
    }
    if (completed) {
        if (adding_kind_ != AddKind::OneFile || rows_added_ > 0) {
            select_last_row();
        }
        if (adding_kind_ == AddKind::Folder && lvFiles_->row_count() <= rows_before_adding_) {
            boxes_.information(this, kHintTitle, kNoUsableFiles);
        }
    }
    begin_next_add_command();
}

void TForm1::btnAddClick() {
    if (adding()) {
        return;
    }
    Button6Click();
    if (!load_engine_libraries()) {
        return;
    }
    const std::optional<QString> file =
        add_dialogs_.open_file(this, kOpenFileTitle, open_file_filters_);
    if (!file || !file_exists(*file)) {
        return;
    }
    queue_add_command({AddKind::OneFile, {*file}, {}});
}

void TForm1::Button8Click() {
    if (adding()) {
        return;
    }
    Button6Click();
    if (!load_engine_libraries()) {
        return;
    }
    const std::optional<QStringList> files =
        add_dialogs_.open_files(this, kOpenFileTitle, open_file_filters_);
    if (!files || files->isEmpty() || !file_exists(files->first())) {
        return;
    }
    queue_add_command({AddKind::SeveralFiles, *files, {}});
}

void TForm1::Button12Click() {
    if (adding()) {
        return;
    }
    Button6Click();
    if (!load_engine_libraries()) {
        return;
    }
    const std::optional<QString> folder =
        add_dialogs_.choose_directory(this, kChooseDirectoryTitle);
    if (!folder || folder->isEmpty() || !QFileInfo(*folder).isDir()) {
        return;
    }
    queue_add_command({AddKind::Folder, {}, *folder});
}

void TForm1::add_named_paths(const QStringList& named_paths) {
    if (group_state(ControlGroup::Add) != GroupState::Enabled || adding()) {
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
        pending_adds_.push_back({AddKind::SeveralFiles, files, {}});
    }
    for (const QString& folder : folders) {
        pending_adds_.push_back({AddKind::Folder, {}, folder});
    }
    begin_next_add_command();
}

}  // namespace velmora::app
