// Adding input files to the job list: the three add commands, drops on the list and files
// named at start-up. A command probes its files away from the user-interface thread (the probe
// queue) and takes each result here as it arrives, so the window stays responsive and a
// hostile file costs only its own add. Every file of a command takes the format and options
// shown when it started: the preset controls are held until it ends. Files it could not add
// are told once at its end.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

#include "app/control_groups.h"
#include "app/job_list/add_dialogs.h"
#include "app/job_list/add_engine.h"
#include "app/job_list/skipped_files.h"
#include "convert/probe_queue.h"
#include "presets/preset_values.h"

class QWidget;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::platform {
class MessageBoxes;
}

namespace velmora::app {

// The window's parts an add command reaches beyond the list and the control groups.
struct AddingSteps {
    // Resets the current preset values (each command starts from them).
    std::function<void()> reset_preset_values;
    // A file passed the probe: applies the current preset for it and returns the values.
    std::function<presets::PresetValues(const QString& added_file)> apply_preset;
    // The current preset code and option indices, written into a new row.
    std::function<int()> preset_code;
    std::function<QString()> option_indices;
    std::function<void(const QString& line)> log;
    // The list has a row: the picture panel over the empty list goes.
    std::function<void()> hide_empty_list_panel;
    std::function<void()> focus_job_list;
    // An add command ended with files it did not add: the user is told which and why.
    std::function<void(const QList<SkippedFile>&)> tell_skipped;
    // The user is typing into the output-name editor: an add that ends leaves the selection and
    // the focus where they are, so the typed name is not lost.
    std::function<bool()> user_is_typing;
};

class AddingController {
  public:
    AddingController(AddEngine& engine, jobs::JobListView& list, ControlGroups& groups,
                     platform::MessageBoxes& boxes, QWidget* box_parent, AddingSteps steps);
    ~AddingController();

    void set_dialogs(AddDialogs dialogs) { dialogs_ = std::move(dialogs); }
    // The name filters of the open-file dialogs.
    void set_open_file_filters(QStringList filters) { filters_ = std::move(filters); }
    const QStringList& open_file_filters() const { return filters_; }
    // Replaces how files are probed; ignored while adding.
    void set_file_probe(convert::FileProbe probe);
    // A command probes its files or waits for its turn.
    bool adding() const;
    // Lets a widget over the list take drops of files and folders while adding is on; they
    // are added after the drop returns.
    void take_drops_on(QWidget& target);

    // The three commands.
    void add_one_file();
    void add_several_files();
    void add_folder();
    // Files as "添加多个文件" adds them, then each folder as "添加整个目录" does; nothing while
    // the Add group is off or a command adds.
    void add_named_paths(const QStringList& named_paths);
    // The window is closing: files still being probed are not added.
    void close();

  private:
    // How a command ends: one file selects its row when it was added; several files and a
    // folder select the last row, and a folder that added nothing says so.
    enum class AddKind { OneFile, SeveralFiles, Folder };
    struct AddCommand {
        AddKind kind = AddKind::OneFile;
        QStringList files;  // as the dialog lists them; the last is added first
        QString folder;     // a folder command: its files
    };
    // The steps every dialog command takes first; false ends the command.
    bool prepare_command();
    bool load_engine_libraries();
    void queue_command(AddCommand command);
    void begin_next_command();
    bool take_probed_file(convert::ProbedFile& item);
    void end_command(bool completed);
    convert::AddOutcome add_file(const QString& file, const media::ProbeResult& probe);
    void select_last_row();

    AddEngine& engine_;
    jobs::JobListView& list_;
    ControlGroups& groups_;
    platform::MessageBoxes& boxes_;
    QWidget* box_parent_;
    AddingSteps steps_;
    AddDialogs dialogs_;
    QStringList filters_;
    std::unique_ptr<convert::ProbeQueue> probe_queue_;
    std::deque<AddCommand> pending_;
    AddKind kind_ = AddKind::OneFile;  // of the command being run
    int rows_before_ = 0;
    int rows_added_ = 0;
    // The states of the groups held while a command adds, to put back afterwards.
    GroupState held_add_ = GroupState::Enabled;
    GroupState held_edit_ = GroupState::Enabled;
    GroupState held_clear_ = GroupState::Enabled;
    GroupState held_start_ = GroupState::Enabled;
    GroupState held_preset_ = GroupState::Enabled;
    QList<SkippedFile> skipped_;  // by the command being run
};

}  // namespace velmora::app
