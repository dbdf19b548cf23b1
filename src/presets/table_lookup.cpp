// Look-ups by preset code in the compiled-in defaults and option list tables.
#include <algorithm>

#include "presets/defaults_table.h"
#include "presets/option_lists.h"
#include "presets/option_tables.h"

namespace velmora::presets {

// Binary search, so defaults_table must be sorted by ascending code; returns a pointer into that
// table, or nullptr when no row has exactly this code.
const PresetDefaults* find_defaults(int code) {
    const auto rows = defaults_table();
    const auto it = std::lower_bound(rows.begin(), rows.end(), code,
                                     [](const PresetDefaults& row, int c) { return row.code < c; });
    if (it == rows.end() || it->code != code) {
        return nullptr;
    }
    return &*it;
}

std::optional<PresetOptionRow> find_option_row(int code) {
    const auto rows = option_rows_data();
    const auto it = std::lower_bound(rows.begin(), rows.end(), code,
                                     [](const OptionRowData& row, int c) { return row.code < c; });
    if (it == rows.end() || it->code != code) {
        return std::nullopt;
    }
    // Each compact list number indexes the contents of its own kind, so number 0 for Resolution is
    // the first element of list_contents(Resolution); the preselected position is copied
    // unchanged.
    PresetOptionRow row{code, {}};
    for (OptionList list : kOptionLists) {
        const auto index = static_cast<size_t>(list);
        const OptionChoiceData choice = it->choices[index];
        row.lists[index] = {&list_contents(list)[choice.list], choice.preselected};
    }
    return row;
}

bool PresetOptionRow::video_lists_disabled() const {
    // Audio-only presets are recognised only by their resolution list being the one named "R3".
    return (*this)[OptionList::Resolution].contents->name == "R3";
}

bool PresetOptionRow::enabled(OptionList list) const {
    // Lists whose facts mark them as audio stream are always enabled; the others only when the
    // resolution list is not R3.
    return facts_of(list).stream == ListStream::Audio || !video_lists_disabled();
}

}  // namespace velmora::presets
