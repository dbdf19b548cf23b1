// The preset panel's controller on fakes of its ports: lists that follow OptionComboBox's change
// rules, selectors that follow PictureComboBox's, a job list of plain rows and an output folder
// without a disk.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/preset_panel/preset_panel_controller.h"
#include "presets/option_panel.h"
#include "presets/selected_row.h"

namespace velmora::app {
namespace {

using jobs::JobColumn;
using presets::OptionList;
using L = OptionList;

// The lists as presets::OptionPanel, which keeps OptionComboBox's rules; a change of the shown
// text runs the controller's change handler inside select(), as the window's signal does.
class FakeLists final : public OptionBoxes {
  public:
    void clear(L list) override { model.apply({presets::ListStepKind::Clear, list}); }
    void add(L list, std::string_view entry) override {
        model.apply({presets::ListStepKind::Fill, list, std::span(&entry, 1)});
    }
    void select(L list, int position) override {
        if (model.set_position(list, position)) {
            events.push_back(list);
            if (panel != nullptr) {
                panel->list_changed(list);
            }
        }
    }
    void enable(L list) override { model.apply({presets::ListStepKind::Enable, list}); }
    void disable(L list) override { model.apply({presets::ListStepKind::Disable, list}); }
    int position(L list) const override { return model.position(list); }
    int count(L list) const override { return static_cast<int>(model.list(list).items.size()); }
    std::string shown_text(L list) const override { return model.shown_text(list); }
    bool held_off() const override { return held; }

    presets::OptionPanel model;
    PresetPanelController* panel = nullptr;
    bool held = false;
    std::vector<OptionList> events;
};

// Selecting always runs the change handler, also outside the items (nothing selected then).
class FakeSelectors final : public FormatSelectors {
  public:
    void add_category(std::string_view caption, int) override { categories.emplace_back(caption); }
    void select_category(int index) override {
        category_ = index >= 0 && index < static_cast<int>(categories.size()) ? index : -1;
        if (panel != nullptr) {
            panel->fill_formats();
        }
    }
    int category() const override { return category_; }
    void clear_formats() override {
        formats.clear();
        format_ = -1;
    }
    void add_format(std::string_view caption, int) override { formats.emplace_back(caption); }
    void select_format(int index) override {
        format_ = index >= 0 && index < static_cast<int>(formats.size()) ? index : -1;
        if (panel != nullptr) {
            panel->format_changed();
        }
    }
    int format() const override { return format_; }

    std::vector<std::string> categories;
    std::vector<std::string> formats;
    PresetPanelController* panel = nullptr;

  private:
    int category_ = -1;
    int format_ = -1;
};

// One of FakeRows' rows as the selected row.
class RowRef final : public presets::SelectedRow {
  public:
    explicit RowRef(presets::RowTexts& row) : row_(row) {}
    std::string input_file() const override { return row_.input_file(); }
    std::string text(JobColumn column) const override { return row_.text(column); }
    void set_text(JobColumn column, const std::string& text) override {
        row_.set_text(column, text);
    }

  private:
    presets::RowTexts& row_;
};

class FakeRows final : public JobRows {
  public:
    std::unique_ptr<presets::SelectedRow> selected_row() override {
        if (selected < 0) {
            return nullptr;
        }
        return std::make_unique<RowRef>(rows[static_cast<size_t>(selected)]);
    }
    std::set<std::string> output_names(OtherRows others) const override {
        std::set<std::string> names;
        for (size_t row = 0; row < rows.size(); ++row) {
            if (others == OtherRows::AllButSelected && static_cast<int>(row) == selected) {
                continue;
            }
            names.insert(rows[row].text(JobColumn::OutputFile));
        }
        return names;
    }
    void focus() override { ++focused; }

    int add(const std::string& input, const std::string& output, const std::string& code,
            const std::string& indices) {
        presets::RowTexts row;
        row.input = input;
        row.columns[JobColumn::OutputFile] = output;
        row.columns[JobColumn::PresetCode] = code;
        row.columns[JobColumn::OptionIndices] = indices;
        rows.push_back(row);
        return static_cast<int>(rows.size()) - 1;
    }

    std::vector<presets::RowTexts> rows;
    int selected = -1;
    int focused = 0;
};

class FakeOutput final : public OutputSettings {
  public:
    std::string output_folder() const override { return "/out"; }
    presets::ExistingOutput existing_output() const override { return existing; }
    bool path_exists(const std::string& path) const override { return on_disk.count(path) > 0; }

    presets::ExistingOutput existing = presets::ExistingOutput::Rename;
    std::set<std::string> on_disk;
};

// The panel as the window builds it: categories filled, then the start-up's format fill.
struct Panel {
    FakeLists lists;
    FakeSelectors selectors;
    FakeRows rows;
    FakeOutput output;
    PresetPanelController controller{lists, selectors, rows, output};

    Panel() {
        controller.fill_categories();
        lists.panel = &controller;
        selectors.panel = &controller;
        controller.fill_formats();
        lists.events.clear();
    }
    // The user chooses a preset with the two selectors.
    void choose(int code) {
        selectors.select_category(code / 100 - 1);
        selectors.select_format(code % 100);
    }
    // The user picks the first entry of a list with that text; false when the list has none.
    bool pick(L list, std::string_view entry) {
        const auto& items = lists.model.list(list).items;
        for (size_t position = 0; position < items.size(); ++position) {
            if (items[position] == entry) {
                lists.select(list, static_cast<int>(position));
                return true;
            }
        }
        return false;
    }
    std::vector<bool> enabled() const {
        std::vector<bool> states;
        for (L list : presets::kOptionLists) {
            states.push_back(lists.model.enabled(list));
        }
        return states;
    }
};

const std::string kIndicesOf100 = "000310000904";

TEST(PresetPanel, FormatChangeGivesTheSelectedJobWhatTheListsShow) {
    Panel panel;
    EXPECT_EQ(panel.controller.current_preset_code(), 100);
    EXPECT_EQ(panel.controller.current_option_indices(), kIndicesOf100);
    panel.rows.add("/in/other.avi", "movie.mp3", "200", kIndicesOf100);
    panel.rows.selected = panel.rows.add("/in/movie.wmv", "movie.avi", "100", kIndicesOf100);
    const int runs = panel.controller.format_changes_run();
    panel.choose(200);
    // The category's first format, then the chosen one: both 200.
    EXPECT_EQ(panel.controller.format_changes_run(), runs + 2);
    // The audio-only preset changes the four video lists; the audio ones keep their texts.
    EXPECT_EQ(panel.lists.events,
              (std::vector<L>{L::Resolution, L::VideoBitrate, L::FrameRate, L::Aspect}));
    EXPECT_EQ(panel.enabled(), (std::vector<bool>{false, false, false, true, true, false}));
    const presets::RowTexts& job = panel.rows.rows[1];
    EXPECT_EQ(job.text(JobColumn::PresetCode), "200");
    EXPECT_EQ(job.text(JobColumn::VideoBitrate), "-1000");
    EXPECT_EQ(job.text(JobColumn::FrameSize), "");
    EXPECT_EQ(job.text(JobColumn::OptionIndices), panel.controller.current_option_indices());
    // Another job's output name is taken; its own is not.
    EXPECT_EQ(job.text(JobColumn::OutputFile), "movie_1.mp3");
    EXPECT_EQ(panel.rows.rows[0].text(JobColumn::OutputFile), "movie.mp3");
    EXPECT_GT(panel.rows.focused, 0);

    // Picking an entry writes the job and gives the list the focus back.
    const int focused = panel.rows.focused;
    ASSERT_TRUE(panel.pick(L::AudioBitrate, "160 kbps"));
    EXPECT_EQ(job.text(JobColumn::AudioBitrate), "160000");
    EXPECT_EQ(panel.controller.values().Video_AudioBitrate, 160000);
    EXPECT_EQ(panel.rows.focused, focused + 1);
}

TEST(PresetPanel, WithoutASelectedJobOnlyTheListsChange) {
    Panel panel;
    panel.rows.add("/in/movie.wmv", "movie.avi", "100", kIndicesOf100);
    const presets::RowTexts before = panel.rows.rows[0];
    panel.choose(101);
    EXPECT_EQ(panel.lists.shown_text(L::VideoBitrate), "768 kbps");
    ASSERT_TRUE(panel.pick(L::VideoBitrate, "1600 kbps"));
    EXPECT_EQ(panel.controller.current_option_indices().substr(2, 2), "06");
    EXPECT_EQ(panel.rows.rows[0].columns, before.columns);
    EXPECT_EQ(panel.controller.values().Video_VideoBitrate, 0);
    EXPECT_EQ(panel.rows.focused, 0);
}

TEST(PresetPanel, RestoringPutsTheJobsChoicesBackAndKeepsItsName) {
    Panel panel;
    // 101's lists at: 352*240, 1600 kbps, 160 kbps, 16:9, 29.97, 48000.
    const std::string indices = "050612021005";
    panel.rows.selected = panel.rows.add("/out/movie.mp4", "holiday.avi", "101", indices);
    panel.controller.restore_job_choices(101, indices);
    EXPECT_EQ(panel.controller.current_preset_code(), 101);
    EXPECT_EQ(panel.controller.current_option_indices(), indices);
    const presets::RowTexts& job = panel.rows.rows[0];
    EXPECT_EQ(job.text(JobColumn::OptionIndices), indices);
    EXPECT_EQ(job.text(JobColumn::OutputFile), "holiday.avi");
    EXPECT_EQ(job.text(JobColumn::FrameSize), "352*240");
    EXPECT_EQ(job.text(JobColumn::AudioSampleRate), "48000");

    // A code outside the catalogue changes nothing; a pair outside its list ends the restoring.
    const int runs = panel.controller.format_changes_run();
    panel.controller.restore_job_choices(2899, indices);
    EXPECT_EQ(panel.controller.format_changes_run(), runs);
    panel.controller.restore_job_choices(100, "01x310020904");
    EXPECT_EQ(panel.lists.shown_text(L::Resolution), "128*96");
    EXPECT_EQ(panel.lists.shown_text(L::VideoBitrate), "816 kbps");
    EXPECT_EQ(panel.lists.shown_text(L::AudioBitrate), "128 kbps");
    EXPECT_EQ(job.text(JobColumn::FrameSize), "128*96");
    EXPECT_EQ(job.text(JobColumn::OutputFile), "holiday.avi");
}

TEST(PresetPanel, HeldOffListsStayOffThroughARefill) {
    Panel panel;
    panel.lists.held = true;
    panel.choose(101);
    EXPECT_EQ(panel.enabled(), std::vector<bool>(6, false));
    panel.lists.held = false;
    panel.choose(200);
    EXPECT_EQ(panel.enabled(), (std::vector<bool>{false, false, false, true, true, false}));
}

TEST(PresetPanel, DefaultsForAnAddedFileLeaveTheSelectedJobAlone) {
    Panel panel;
    panel.rows.selected = panel.rows.add("/in/a.wmv", "movie.avi", "100", kIndicesOf100);
    const presets::RowTexts before = panel.rows.rows[0];
    panel.output.on_disk = {"/out/movie_1.avi"};
    panel.controller.reset_values();
    panel.controller.set_add_file_name("/in/movie.wmv");
    panel.controller.load_defaults(PresetPanelController::DefaultsTarget::ValuesOnly);
    // The selected job's name is taken as well as the file on disk.
    EXPECT_EQ(panel.controller.values().Video_OutPutFileName, "/out/movie_2.avi");
    EXPECT_EQ(panel.rows.rows[0].columns, before.columns);
    // The lists' entries go into the values (a pick without a selected job changes none).
    panel.rows.selected = -1;
    ASSERT_TRUE(panel.pick(L::VideoBitrate, "1600 kbps"));
    EXPECT_EQ(panel.controller.values().Video_VideoBitrate, 816000);
    panel.controller.take_shown_entries();
    EXPECT_EQ(panel.controller.values().Video_VideoBitrate, 1600000);
    panel.rows.selected = 0;

    // With the overwrite choice only the job list's names count; the format change's form
    // writes the selected job.
    panel.output.existing = presets::ExistingOutput::Overwrite;
    panel.controller.load_defaults(PresetPanelController::DefaultsTarget::SelectedRow);
    EXPECT_EQ(panel.controller.values().Video_OutPutFileName, "/out/movie.avi");
    EXPECT_EQ(panel.rows.rows[0].text(JobColumn::VideoBitrate), "816000");
}

}  // namespace
}  // namespace velmora::app
