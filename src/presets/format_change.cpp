// The format change of the selected row.
#include "presets/format_change.h"

#include <string>

#include "presets/catalogue.h"
#include "presets/option_values.h"
#include "presets/selected_row.h"

namespace velmora::presets {

void finish_format_change(const DefaultsRequest& request, const ShownChoices& shown,
                          OutputNameChange name_change, PresetValues& values,
                          SelectedRow* selected) {
    const std::optional<std::string_view> caption = format_caption(request.preset_code);
    const std::string ext = caption ? format_extension(*caption) : std::string();
    if (selected == nullptr) {
        return;
    }
    load_defaults(request, values, selected);
    take_shown_entries(shown.texts, values);
    // The defaults just written are not what the lists show for about half the presets; the job
    // must hold what the user sees.
    write_row_choices(shown.positions, values, *selected);
    if (name_change == OutputNameChange::SwapExtension) {
        selected->set_text(jobs::OutputFile,
                           swap_output_extension(selected->text(jobs::OutputFile), ext,
                                                 selected->input_file(), request.naming));
    }
    selected->set_text(jobs::PresetCode, std::to_string(request.preset_code));
}

}  // namespace velmora::presets
