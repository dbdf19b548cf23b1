// The job list's controllers and the add commands, forwarded to job_list/adding_controller.h.
#include <QFile>
#include <QFrame>

#include "app/form1.h"
#include "app/widgets/exit_line_edit.h"
#include "app/widgets/pass_focus_line_edit.h"
#include "app/widgets/picture_combo_box.h"
#include "jobs/job_list_view.h"
#include "jobs/open_file_filter.h"
#include "presets/catalogue.h"

namespace velmora::app {

// Builds the adding engine and the three list controllers, each fed lambdas that call back into
// the form. The engine is made first because AddingController keeps a reference to it, and
// job_tasks_ comes before editing_ for the same reason.
void TForm1::connect_job_list() {
    // The engine's library folder is data_dir plus "/LibAV", passed through QFile::encodeName so
    // the path is in the local file-name encoding before becoming a std::string.
    add_engine_ = std::make_unique<EncoderAddEngine>(
        encoder_, QFile::encodeName(paths_.data_dir + QStringLiteral("/LibAV")).toStdString());
    // The steps are positional, so their order must match AddingSteps. The second one runs for
    // each added file: it stores the file name, applies the preset defaults as values only, runs
    // Button13Click, and only then reads preset_values(), so the values returned already include
    // those defaults.
    AddingSteps steps{
        [this] { Button6Click(); },
        [this](const QString& added) {
            T_Movie_PLayer_FileName = added;
            set_add_file_name(added);
            Button5Click(DefaultsTarget::ValuesOnly);
            Button13Click();
            return preset_values();
        },
        [this] { return current_preset_code(); },
        [this] { return current_option_indices(); },
        [this](const QString& line) { append_log(line); },
        [this] { set_empty_list_panel_visible(false); },
        [this] { focus_job_list(); },
        [this](const QList<SkippedFile>& skipped) { tell_skipped_files(skipped); },
        [this] { return !edt_->isHidden(); },
    };
    // adding_ keeps references to *add_engine_ and *lvFiles_, so both must outlive it.
    adding_ = std::make_unique<AddingController>(*add_engine_, *lvFiles_, groups_, boxes_, this,
                                                 std::move(steps));
    // The list takes drops on its viewport; while it is empty the panel over it takes them.
    lvFiles_->setAcceptDrops(true);
    // Drops are taken in two places, the list's viewport and the empty-list panel, so a drop is
    // caught whether or not the panel covers the list.
    adding_->take_drops_on(*lvFiles_->viewport());
    adding_->take_drops_on(*empty_list_panel_);

    job_tasks_ = std::make_unique<EncoderJobTasks>(encoder_);
    // When a removal or clear leaves the list empty, the editing controller calls show_empty_list.
    editing_ = std::make_unique<EditingController>(
        *job_tasks_, *lvFiles_, groups_, boxes_, this,
        EditingSteps{[this] { focus_job_list(); }, [this] { show_empty_list(); }});

    rename_ = std::make_unique<RenameController>(
        *edt_, *lvFiles_, boxes_, this,
        RenameSteps{[this] { return folder_edit_->text(); },
                    [this] {
                        // An item_index below zero means no format is chosen, and the rename then
                        // gets an empty extension.
                        const int format = format_box_->item_index();
                        return format >= 0 ? QString::fromStdString(presets::format_extension(
                                                 format_box_->item_caption(format).toStdString()))
                                           : QString();
                    },
                    [this] { return run_->in_progress(); }, [this] { focus_job_list(); }});
}

void TForm1::set_add_dialogs(AddDialogs dialogs) {
    adding_->set_dialogs(std::move(dialogs));
}

void TForm1::set_file_probe(convert::FileProbe probe) {
    adding_->set_file_probe(std::move(probe));
}

// Asks the adding controller whether an add is in progress.
bool TForm1::adding() const {
    return adding_->adding();
}

// Refreshes the open dialogs' name filters from jobs::qt_name_filters.
void TForm1::Button21Click() {
    adding_->set_open_file_filters(jobs::qt_name_filters());
}

void TForm1::btnAddClick() {
    adding_->add_one_file();
}

void TForm1::Button8Click() {
    adding_->add_several_files();
}

void TForm1::Button12Click() {
    adding_->add_folder();
}

void TForm1::add_named_paths(const QStringList& named_paths) {
    adding_->add_named_paths(named_paths);
}

}  // namespace velmora::app
