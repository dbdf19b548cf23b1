// The category selector `bsSkinOfficeComboBox2` and the format selector
// `bsSkinOfficeComboBox1`, and the making of the preset panel's controller.
#include "app/form1.h"
#include "app/pictures.h"
#include "app/widgets/pass_focus_line_edit.h"
#include "app/widgets/picture_combo_box.h"
#include "presets/option_lists.h"
#include "settings/TForm5.h"

namespace velmora::app {

// Collects the option combo boxes into an array indexed by OptionList, using each list's
// box_number. It then builds the preset panel and its controller, sets the selectors' pictures,
// fills the categories and connects the two selectors' change handlers.
void TForm1::fill_category_selector() {
    // Value-initialised, so any slot that kOptionLists does not cover stays null.
    std::array<OptionComboBox*, presets::kOptionListCount> lists{};
    for (presets::OptionList list : presets::kOptionLists) {
        lists[static_cast<size_t>(list)] = bsSkinComboBox(presets::facts_of(list).box_number);
    }
    // The widgets live in preset_widgets_ because the controller keeps references to its members.
    // The option boxes count as greyed out whenever the Preset group is anything but Enabled.
    preset_widgets_ = std::make_unique<PresetPanelWidgets>(PresetPanelWidgets{
        OptionComboBoxes(
            lists, [this] { return group_state(ControlGroup::Preset) != GroupState::Enabled; }),
        PictureSelectors(*category_box_, *format_box_),
        JobListRows(*lvFiles_),
        // Until the options dialog is attached its default choice holds: rename.
        FolderBoxOutput(*folder_edit_,
                        [this] {
                            // options_ is null until the options dialog is attached, and the
                            // choice then falls to Rename.
                            return options_ != nullptr && options_->overwrite_chosen()
                                       ? presets::ExistingOutput::Overwrite
                                       : presets::ExistingOutput::Rename;
                        }),
    });
    // The controller is built from the members of *preset_widgets_, which must therefore outlive
    // it.
    preset_panel_ =
        std::make_unique<PresetPanelController>(preset_widgets_->lists, preset_widgets_->selectors,
                                                preset_widgets_->rows, preset_widgets_->output);

    category_box_->set_pictures(category_pictures());
    // The selector starts on "常用视频"; the start-up steps fill the formats.
    preset_panel_->fill_categories();
    format_box_->set_pictures(format_pictures());
    // A change of category refills the formats through Button2Click, and a change of format goes
    // to format_changed.
    connect(category_box_, &PictureComboBox::changed, this, &TForm1::bsSkinOfficeComboBox2Change);
    connect(format_box_, &PictureComboBox::changed, this, &TForm1::bsSkinOfficeComboBox1Change);
    connect_preset_controls();
}

void TForm1::Button2Click() {
    preset_panel_->fill_formats();
}

void TForm1::bsSkinOfficeComboBox2Change() {
    Button2Click();
}

void TForm1::bsSkinOfficeComboBox1Change() {
    preset_panel_->format_changed();
}

// Forwards to the preset panel controller.
int TForm1::current_preset_code() const {
    return preset_panel_->current_preset_code();
}

}  // namespace velmora::app
