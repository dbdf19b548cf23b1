// The preset panel's handlers: the option lists, the current preset values and putting a job's
// stored choices back into the controls, forwarded to PresetPanelController.
#include <QItemSelectionModel>

#include "app/form1.h"
#include "app/widgets/exit_line_edit.h"
#include "app/widgets/option_combo_box.h"
#include "jobs/job_list_view.h"

namespace velmora::app {

void TForm1::connect_preset_controls() {
    connect(bsSkinComboBox(1), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox1Change);
    connect(bsSkinComboBox(2), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox2Change);
    connect(bsSkinComboBox(3), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox3Change);
    connect(bsSkinComboBox(4), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox4Change);
    connect(bsSkinComboBox(9), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox9Change);
    connect(bsSkinComboBox(10), &OptionComboBox::changed, this, &TForm1::bsSkinComboBox10Change);

    connect(lvFiles_, &jobs::JobListView::doubleClicked, this, &TForm1::lvFilesDblClick);
    edt_ = new ExitLineEdit(lvFiles_->viewport());
    edt_->setObjectName(QStringLiteral("edt"));
    edt_->hide();
    connect(edt_, &ExitLineEdit::exited, this, &TForm1::edtExit);
    connect(edt_, &ExitLineEdit::cancelled, this, [this] { rename_->cancel(); });
    // The name typed belongs to the job the editor was opened for: once another job is selected
    // or rows go away (commands that leave the focus in the editor), the edit is dropped instead
    // of landing in another job.
    connect(lvFiles_->selectionModel(), &QItemSelectionModel::selectionChanged, edt_,
            &QWidget::hide);
    connect(lvFiles_->model(), &QAbstractItemModel::rowsRemoved, edt_, &QWidget::hide);
}

void TForm1::set_add_file_name(const QString& input_file) {
    preset_panel_->set_add_file_name(input_file.toStdString());
}

void TForm1::Button6Click() {
    preset_panel_->reset_values();
}

void TForm1::Button5Click(DefaultsTarget target) {
    preset_panel_->load_defaults(target);
}

void TForm1::Button13Click() {
    preset_panel_->take_shown_entries();
}

void TForm1::Button18Click() {
    preset_panel_->refill_lists();
}

void TForm1::bsSkinComboBox1Change() {
    preset_panel_->list_changed(presets::OptionList::Resolution);
}

void TForm1::bsSkinComboBox2Change() {
    preset_panel_->list_changed(presets::OptionList::VideoBitrate);
}

void TForm1::bsSkinComboBox3Change() {
    preset_panel_->list_changed(presets::OptionList::AudioBitrate);
}

void TForm1::bsSkinComboBox4Change() {
    preset_panel_->list_changed(presets::OptionList::Aspect);
}

void TForm1::bsSkinComboBox9Change() {
    preset_panel_->list_changed(presets::OptionList::FrameRate);
}

void TForm1::bsSkinComboBox10Change() {
    preset_panel_->list_changed(presets::OptionList::SampleRate);
}

QString TForm1::current_option_indices() const {
    return QString::fromStdString(preset_panel_->current_option_indices());
}

void TForm1::restore_job_choices(int preset_code, const QString& option_indices) {
    preset_panel_->restore_job_choices(preset_code, option_indices.toStdString());
}

}  // namespace velmora::app
