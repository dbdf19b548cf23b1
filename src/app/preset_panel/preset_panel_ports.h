// What the preset panel drives and reads outside itself, as narrow interfaces: its option lists
// and selectors, the job list and the output settings. The window adapts its widgets to them
// (window_ports.h); tests give fakes.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "presets/option_tables.h"
#include "presets/output_naming.h"
#include "presets/selected_row.h"

namespace velmora::app {

// The six option lists. select() runs the list's change event (PresetPanelController::
// list_changed) inside the call exactly when the list's shown text changes; clear() keeps the
// shown text and runs nothing (the rules of OptionComboBox).
class OptionBoxes {
  public:
    virtual ~OptionBoxes() = default;
    virtual void clear(presets::OptionList list) = 0;
    virtual void add(presets::OptionList list, std::string_view entry) = 0;
    virtual void select(presets::OptionList list, int position) = 0;
    virtual void enable(presets::OptionList list) = 0;
    virtual void disable(presets::OptionList list) = 0;
    virtual int position(presets::OptionList list) const = 0;
    virtual int count(presets::OptionList list) const = 0;
    virtual std::string shown_text(presets::OptionList list) const = 0;
    // A run holds the preset controls off: nothing may turn the lists on.
    virtual bool held_off() const = 0;
};

// The category selector and the format selector. select_category() and select_format() always
// run the selector's change event inside the call, also for the index already selected
// (the rules of PictureComboBox).
class FormatSelectors {
  public:
    virtual ~FormatSelectors() = default;
    virtual void add_category(std::string_view caption, int picture_index) = 0;
    virtual void select_category(int index) = 0;
    virtual int category() const = 0;
    virtual void clear_formats() = 0;
    virtual void add_format(std::string_view caption, int picture_index) = 0;
    virtual void select_format(int index) = 0;
    virtual int format() const = 0;
};

// Which rows' output names count as taken when naming an output.
enum class OtherRows { All, AllButSelected };

// The job list as the preset panel sees it.
class JobRows {
  public:
    virtual ~JobRows() = default;
    // The selected row, or nothing when no row is selected.
    virtual std::unique_ptr<presets::SelectedRow> selected_row() = 0;
    // The rows' OutputFile names, without the selected row's for OtherRows::AllButSelected.
    virtual std::set<std::string> output_names(OtherRows others) const = 0;
    // Gives the job list the focus.
    virtual void focus() = 0;
};

// Where outputs go and what happens to a file already there.
class OutputSettings {
  public:
    virtual ~OutputSettings() = default;
    // The output folder box's text, as shown.
    virtual std::string output_folder() const = 0;
    virtual presets::ExistingOutput existing_output() const = 0;
    virtual bool path_exists(const std::string& path) const = 0;
};

}  // namespace velmora::app
