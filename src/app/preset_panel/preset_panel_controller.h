// The preset panel: the category and format selectors, the six option lists, the current preset
// values they give and what a format change, a pick in a list or the selecting of a job does to
// the selected job. The window's handlers forward here.
#pragma once

#include <string>
#include <string_view>

#include "app/preset_panel/preset_panel_ports.h"
#include "presets/format_change.h"
#include "presets/load_defaults.h"
#include "presets/option_panel.h"
#include "presets/preset_values.h"

namespace velmora::app {

class PresetPanelController {
  public:
    // Whom loading the defaults writes besides the current preset values.
    enum class DefaultsTarget {
        ValuesOnly,   // a file is being added: the selected job keeps its own settings
        SelectedRow,  // a format change: the selected job takes the defaults
    };

    // The ports outlive the controller.
    PresetPanelController(OptionBoxes& lists, FormatSelectors& selectors, JobRows& rows,
                          OutputSettings& output);

    // --- category and format -------------------------------------------------------------
    // Fills the category selector and selects its first category ("常用视频"), whose change
    // event nothing heeds yet.
    void fill_categories();
    // Fills the format selector for the selected category and selects its first
    // format.
    void fill_formats();
    // The format-change processing of the format selector (`bsSkinOfficeComboBox1Change`): the
    // lists are refilled for the new preset (their change events write the selected job), then
    // the selected job takes the new preset's defaults and what the lists show.
    void format_changed();
    // (category index + 1) * 100 + format index of the two selectors.
    int current_preset_code() const;
    // How often the format-change processing ran.
    int format_changes_run() const { return format_changes_run_; }

    // --- option lists --------------------------------------------------------------------
    // Refills the six lists for the current preset and preselects its entries.
    void refill_lists();
    // A list's change event: the selected job, if any, takes the list's choice and the job list
    // gets the focus.
    void list_changed(presets::OptionList list);
    // The six lists' shown texts and positions.
    presets::ShownChoices shown_choices() const;
    // The six lists' positions as the twelve OptionIndices characters.
    std::string current_option_indices() const;

    // --- current preset values -----------------------------------------------------------
    const presets::PresetValues& values() const { return values_; }
    // Sets Video_AddFileName, the input whose output name the next defaults load derives.
    void set_add_file_name(std::string input_file);
    // Resets the current preset values.
    void reset_values();
    // Loads the current preset's defaults into the values and derives
    // Video_OutPutFileName; with DefaultsTarget::SelectedRow the selected job takes them too.
    void load_defaults(DefaultsTarget target);
    // The values take the entries the six lists show.
    void take_shown_entries();

    // Puts a job's choices back on show: the category, the format, then the six lists by box
    // number, each as if the user had chosen it; the job's output name stays and its option
    // columns end holding what the lists show. A code outside the catalogue changes nothing; a
    // position outside its list ends the restoring there.
    void restore_job_choices(int preset_code, std::string_view option_indices);

  private:
    presets::OutputNaming output_naming(OtherRows others) const;
    presets::DefaultsRequest defaults_request(OtherRows others) const;

    OptionBoxes& lists_;
    FormatSelectors& selectors_;
    JobRows& rows_;
    OutputSettings& output_;
    presets::PresetValues values_;
    int format_changes_run_ = 0;
    // While a selected job's own format is put back on show, format changes keep its name.
    presets::OutputNameChange format_change_names_ = presets::OutputNameChange::SwapExtension;
};

}  // namespace velmora::app
