/*
 * Works out the option lists' shown entries and positions that a preset code gives when no row is
 * selected. It lets single entries be picked from what the preset offers, and builds the preset
 * values of that choice for one file.
 */
#include "convert/preset_choice.h"

#include "presets/load_defaults.h"
#include "presets/option_values.h"

namespace velmora::convert {

PresetChoice preselected_choice(int preset_code) {
    PresetChoice choice;
    choice.preset_code = preset_code;
    presets::OptionPanel panel;
    const std::vector<presets::ListStep> plan = presets::plan_list_refill(preset_code);
    // Without a selected row the lists' change events change nothing.
    presets::replay(plan, panel, [](presets::OptionList) {});
    choice.shown = panel.shown_texts();
    choice.option_indices = presets::option_indices_text(panel.positions());
    return choice;
}

std::span<const std::string_view> offered_entries(int preset_code, presets::OptionList list) {
    const std::optional<presets::PresetOptionRow> row = presets::find_option_row(preset_code);
    // An unknown preset code offers no entries, so pick_entry then finds nothing and returns
    // false.
    if (!row) {
        return {};
    }
    return (*row)[list].contents->items;
}

bool pick_entry(PresetChoice& choice, presets::OptionList list, std::string_view entry) {
    const std::span<const std::string_view> entries = offered_entries(choice.preset_code, list);
    for (size_t position = 0; position < entries.size(); ++position) {
        if (entries[position] == entry) {
            // The shown text and the stored index change together, so the index always matches the
            // entry's position in the offered list.
            choice.shown[static_cast<size_t>(list)] = std::string(entry);
            choice.option_indices =
                presets::with_option_index(choice.option_indices, list, static_cast<int>(position));
            return true;
        }
    }
    return false;
}

presets::PresetValues preset_values_for(const PresetChoice& choice, const std::string& file,
                                        const presets::OutputNaming& naming) {
    presets::PresetValues values;
    presets::reset_values(values);
    presets::DefaultsRequest request;
    request.preset_code = choice.preset_code;
    request.add_file_name = file;
    request.naming = naming;
    presets::load_defaults(request, values, nullptr);
    // The shown entries override the defaults just loaded, so these two calls must run in this
    // order.
    presets::take_shown_entries(choice.shown, values);
    return values;
}

}  // namespace velmora::convert
