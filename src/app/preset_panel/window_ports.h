// The window's widgets as the preset panel's ports.
#pragma once

#include <array>
#include <functional>

#include "app/preset_panel/preset_panel_ports.h"

// The adapters hold only references and pointers to these widgets, so forward declarations suffice
// here.
class QLineEdit;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::app {

class OptionComboBox;
class PictureComboBox;

// The six OptionComboBox widgets, indexed by OptionList.
class OptionComboBoxes final : public OptionBoxes {
  public:
    // held_off is called on every held_off() query, so it reports the run state at that moment
    // rather than at construction.
    OptionComboBoxes(std::array<OptionComboBox*, presets::kOptionListCount> boxes,
                     std::function<bool()> held_off);

    void clear(presets::OptionList list) override;
    void add(presets::OptionList list, std::string_view entry) override;
    void select(presets::OptionList list, int position) override;
    void enable(presets::OptionList list) override;
    void disable(presets::OptionList list) override;
    int position(presets::OptionList list) const override;
    int count(presets::OptionList list) const override;
    std::string shown_text(presets::OptionList list) const override;
    bool held_off() const override { return held_off_(); }

  private:
    OptionComboBox& box(presets::OptionList list) const;

    // Non-owning: the six widgets must outlive this adapter.
    std::array<OptionComboBox*, presets::kOptionListCount> boxes_;
    std::function<bool()> held_off_;
};

// The category and format PictureComboBox widgets.
class PictureSelectors final : public FormatSelectors {
  public:
    // Both selectors are held by reference and must outlive the adapter.
    PictureSelectors(PictureComboBox& category, PictureComboBox& format)
        : category_(category), format_(format) {}

    void add_category(std::string_view caption, int picture_index) override;
    void select_category(int index) override;
    int category() const override;
    void clear_formats() override;
    void add_format(std::string_view caption, int picture_index) override;
    void select_format(int index) override;
    int format() const override;

  private:
    PictureComboBox& category_;
    PictureComboBox& format_;
};

// The job list view.
class JobListRows final : public JobRows {
  public:
    // The view is held by reference and must outlive the adapter.
    explicit JobListRows(jobs::JobListView& list) : list_(list) {}

    std::unique_ptr<presets::SelectedRow> selected_row() override;
    std::set<std::string> output_names(OtherRows others) const override;
    void focus() override;

  private:
    jobs::JobListView& list_;
};

// The output folder box, with the options dialog's choice for existing outputs.
class FolderBoxOutput final : public OutputSettings {
  public:
    // existing is called on each existing_output() query, so a later change in the options dialog
    // takes effect at once.
    FolderBoxOutput(const QLineEdit& folder, std::function<presets::ExistingOutput()> existing)
        : folder_(folder), existing_(std::move(existing)) {}

    std::string output_folder() const override;
    presets::ExistingOutput existing_output() const override { return existing_(); }
    bool path_exists(const std::string& path) const override;

  private:
    // Non-owning; the line edit must outlive the adapter.
    const QLineEdit& folder_;
    std::function<presets::ExistingOutput()> existing_;
};

// The four ports of the window's preset panel.
struct PresetPanelWidgets {
    OptionComboBoxes lists;
    PictureSelectors selectors;
    JobListRows rows;
    FolderBoxOutput output;
};

}  // namespace velmora::app
