// The facts of the six option lists in one table: the combo box that shows a list, where its
// choice sits in a job's OptionIndices, the job column and the current preset value it sets, how
// its entries read as that value, the command-line switch that picks one of its entries and the
// label the window shows beside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "jobs/job_columns.h"
#include "presets/option_tables.h"
#include "presets/preset_values.h"

namespace velmora::presets {

// The stream a list sets: the video lists are off for an audio-only preset.
enum class ListStream { Video, Audio };

// A current preset value kept as text. `read` gives nothing for an entry that leaves the value
// as it was.
struct TextValue {
    std::string PresetValues::*member;
    std::optional<std::string> (*read)(std::string_view entry);
};

// A current preset value kept as a bitrate in bit/s; its job column holds it in decimal.
struct BitrateValue {
    int32_t PresetValues::*member;
    int32_t (*read)(std::string_view entry);
};

// One row of the table.
struct OptionListFacts {
    OptionList list;
    std::string_view name;                        // "Resolution", for messages and test names
    int box_number;                               // the window's bsSkinComboBox number
    size_t indices_offset;                        // its two characters in OptionIndices, 0-based
    jobs::JobColumn column;                       // the job column its value goes to
    std::variant<TextValue, BitrateValue> value;  // the current preset value it sets
    ListStream stream;
    std::string_view command_line_switch;  // picks one of its entries on the command line
    std::string_view caption;              // the label beside its box in the window
};

// The six lists, indexed by OptionList.
extern const std::array<OptionListFacts, kOptionListCount> kOptionListTable;

inline const OptionListFacts& facts_of(OptionList list) {
    return kOptionListTable[static_cast<size_t>(list)];
}

// The lists by box number (bsSkinComboBox1, 2, 3, 4, 9, 10): the order in which a refill clears,
// enables and disables them and a job's choices are put back.
extern const std::array<OptionList, kOptionListCount> kComboBoxOrder;

}  // namespace velmora::presets
