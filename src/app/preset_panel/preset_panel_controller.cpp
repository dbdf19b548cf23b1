#include "app/preset_panel/preset_panel_controller.h"

#include <array>
#include <memory>
#include <utility>

#include "presets/catalogue.h"
#include "presets/option_lists.h"
#include "presets/option_values.h"

namespace velmora::app {

using presets::OptionList;

PresetPanelController::PresetPanelController(OptionBoxes& lists, FormatSelectors& selectors,
                                             JobRows& rows, OutputSettings& output)
    : lists_(lists), selectors_(selectors), rows_(rows), output_(output) {}

void PresetPanelController::fill_categories() {
    int picture = 0;
    for (const presets::CategoryRow& row : presets::categories()) {
        selectors_.add_category(row.caption, picture++);
    }
    selectors_.select_category(0);
}

void PresetPanelController::fill_formats() {
    selectors_.clear_formats();
    const int category = selectors_.category();
    if (category >= 0 && category < presets::kCategoryCount) {
        int position = 0;
        for (std::string_view caption : presets::formats_of(category)) {
            selectors_.add_format(caption, position % 2);
            ++position;
        }
    }
    selectors_.select_format(0);
}

void PresetPanelController::format_changed() {
    ++format_changes_run_;
    // The refill runs the change events of the lists whose shown text changes, so a selected
    // job receives those choices before it takes the new preset's defaults.
    refill_lists();
    const std::unique_ptr<presets::SelectedRow> row = rows_.selected_row();
    presets::finish_format_change(defaults_request(OtherRows::AllButSelected), shown_choices(),
                                  format_change_names_, values_, row.get());
    if (row != nullptr) {
        rows_.focus();
    }
}

int PresetPanelController::current_preset_code() const {
    return presets::preset_code(selectors_.category(), selectors_.format());
}

void PresetPanelController::refill_lists() {
    for (const presets::ListStep& step : presets::plan_list_refill(current_preset_code())) {
        switch (step.kind) {
            case presets::ListStepKind::Clear:
                lists_.clear(step.list);
                break;
            case presets::ListStepKind::Enable:
                // While a run keeps the preset controls off, selecting a job must not turn the
                // lists back on: the jobs' tasks are already built.
                if (lists_.held_off()) {
                    lists_.disable(step.list);
                } else {
                    lists_.enable(step.list);
                }
                break;
            case presets::ListStepKind::Fill:
                for (std::string_view item : step.items) {
                    lists_.add(step.list, item);
                }
                break;
            case presets::ListStepKind::Select:
                // A change of the shown text runs the list's change event right here.
                lists_.select(step.list, step.position);
                break;
            case presets::ListStepKind::Disable:
                lists_.disable(step.list);
                break;
        }
    }
}

void PresetPanelController::list_changed(OptionList list) {
    const std::unique_ptr<presets::SelectedRow> row = rows_.selected_row();
    presets::option_list_changed(list, lists_.position(list), lists_.shown_text(list), values_,
                                 row.get());
    if (row != nullptr) {
        rows_.focus();
    }
}

presets::ShownChoices PresetPanelController::shown_choices() const {
    presets::ShownChoices choices;
    for (OptionList list : presets::kOptionLists) {
        choices.texts[static_cast<size_t>(list)] = lists_.shown_text(list);
        choices.positions[static_cast<size_t>(list)] = lists_.position(list);
    }
    return choices;
}

std::string PresetPanelController::current_option_indices() const {
    return presets::option_indices_text(shown_choices().positions);
}

void PresetPanelController::set_add_file_name(std::string input_file) {
    values_.Video_AddFileName = std::move(input_file);
}

void PresetPanelController::reset_values() {
    presets::reset_values(values_);
}

void PresetPanelController::load_defaults(DefaultsTarget target) {
    // While a file is being added the selected job is another one: it keeps its settings.
    if (target == DefaultsTarget::ValuesOnly) {
        presets::load_defaults(defaults_request(OtherRows::All), values_, nullptr);
        return;
    }
    const std::unique_ptr<presets::SelectedRow> row = rows_.selected_row();
    presets::load_defaults(defaults_request(OtherRows::AllButSelected), values_, row.get());
}

void PresetPanelController::take_shown_entries() {
    presets::take_shown_entries(shown_choices().texts, values_);
}

void PresetPanelController::restore_job_choices(int preset_code, std::string_view option_indices) {
    // A code or a choice the catalogue does not hold ends the restoring; what was set stays.
    if (!presets::is_preset_code(preset_code)) {
        return;
    }
    // The category passes through its first format on the way back to the job's own: the job's
    // name is its own and stays as it is.
    format_change_names_ = presets::OutputNameChange::Keep;
    selectors_.select_category(preset_code / 100 - 1);
    selectors_.select_format(preset_code % 100);
    format_change_names_ = presets::OutputNameChange::SwapExtension;
    const std::array<int, presets::kOptionListCount> positions =
        presets::parse_option_indices(option_indices);
    for (OptionList list : presets::kComboBoxOrder) {
        const int position = positions[static_cast<size_t>(list)];
        if (position < 0 || position >= lists_.count(list)) {
            return;
        }
        lists_.select(list, position);
    }
    // A list whose shown text did not change raised no change event (two equal entries, or the
    // preselected one): the job still holds exactly what the lists show.
    if (const std::unique_ptr<presets::SelectedRow> row = rows_.selected_row()) {
        presets::write_row_choices(shown_choices().positions, values_, *row);
    }
}

presets::OutputNaming PresetPanelController::output_naming(OtherRows others) const {
    presets::OutputNaming naming;
    naming.output_folder = output_.output_folder();
    naming.existing = output_.existing_output();
    naming.path_exists = [&output = output_](const std::string& path) {
        return output.path_exists(path);
    };
    naming.names_in_use = rows_.output_names(others);
    return naming;
}

presets::DefaultsRequest PresetPanelController::defaults_request(OtherRows others) const {
    return {current_preset_code(), values_.Video_AddFileName, output_naming(others)};
}

}  // namespace velmora::app
