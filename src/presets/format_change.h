// The data steps of a format change: the selected row takes the new preset.
#pragma once

#include "presets/load_defaults.h"
#include "presets/option_panel.h"
#include "presets/preset_values.h"

namespace velmora::presets {

class SelectedRow;

// What a format change does to the selected row's output name.
enum class OutputNameChange {
    SwapExtension,  // the user chose another format: the name takes its extension
    Keep,           // the window is putting a job's own format back on show: the name stays
};

// Steps 2 to 7 of `bsSkinOfficeComboBox1Change`, run after the option lists were refilled for
// request.preset_code (plan_list_refill replayed, with its change events): without a selected row
// nothing more happens; otherwise load_defaults loads the defaults into the values and the row,
// take_shown_entries takes the lists' shown entries into the values, and the row's six option
// columns and OptionIndices take what the lists show, so the job converts as the window shows
// it. With OutputNameChange::SwapExtension the row's OutputFile gets the new format's extension
// (numbered when that would be its own input or another row's output); the row's PresetCode
// becomes the new code.
void finish_format_change(const DefaultsRequest& request, const ShownChoices& shown,
                          OutputNameChange name_change, PresetValues& values,
                          SelectedRow* selected);

}  // namespace velmora::presets
