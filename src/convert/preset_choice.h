// A preset with its option lists as they stand right after the preset was chosen: each list on
// its preselected entry.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "presets/option_panel.h"
#include "presets/output_naming.h"
#include "presets/preset_values.h"

namespace velmora::convert {

struct PresetChoice {
    int preset_code = 0;
    presets::ShownTexts shown;   // the six lists' shown entries
    std::string option_indices;  // their positions as the twelve OptionIndices characters
};

// The lists of a preset code after their refill; a code outside the catalogue leaves them empty.
PresetChoice preselected_choice(int preset_code);

// The entries a list of a preset offers, in order; none for a code outside the catalogue.
std::span<const std::string_view> offered_entries(int preset_code, presets::OptionList list);

// Picks the first entry of a list whose text is `entry`, as the user's pick in the window does;
// false, with the choice unchanged, when the list does not offer it.
bool pick_entry(PresetChoice& choice, presets::OptionList list, std::string_view entry);

// The current preset values for adding `file` under the choice: the reset, the preset's
// defaults with the output path, then the lists' entries.
presets::PresetValues preset_values_for(const PresetChoice& choice, const std::string& file,
                                        const presets::OutputNaming& naming);

}  // namespace velmora::convert
