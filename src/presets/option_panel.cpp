// The refill plan of the option lists and the plain model of the six lists.
#include "presets/option_panel.h"

namespace velmora::presets {

// FrameRate, box 9, gives "bsSkinComboBox9".
std::string combo_box_name(OptionList list) {
    return "bsSkinComboBox" + std::to_string(facts_of(list).box_number);
}

// The plan clears every list and then enables every list, both in box order. For a catalogue code
// it then fills and selects each list in enum order, and for an audio-only row it disables the
// video lists last. A code without an option row leaves the lists empty and enabled.
std::vector<ListStep> plan_list_refill(int preset_code) {
    std::vector<ListStep> plan;
    for (OptionList list : kComboBoxOrder) {
        plan.push_back({ListStepKind::Clear, list});
    }
    for (OptionList list : kComboBoxOrder) {
        plan.push_back({ListStepKind::Enable, list});
    }
    const std::optional<PresetOptionRow> row = find_option_row(preset_code);
    if (!row) {
        return plan;
    }
    for (OptionList list : kOptionLists) {
        const ListAssignment& assignment = (*row)[list];
        plan.push_back({ListStepKind::Fill, list, assignment.contents->items});
        // Select follows its own Fill, so the position is checked against the entries just added.
        plan.push_back({ListStepKind::Select, list, {}, assignment.preselected});
    }
    // Disabling comes after filling, so a disabled video list still holds its entries and a shown
    // position.
    if (row->video_lists_disabled()) {
        for (OptionList list : kComboBoxOrder) {
            if (facts_of(list).stream == ListStream::Video) {
                plan.push_back({ListStepKind::Disable, list});
            }
        }
    }
    return plan;
}

// Only Select can return true, and only when the shown text changes; replay fires the change event
// on that.
bool OptionPanel::apply(const ListStep& step) {
    OptionListState& state = mutable_list(step.list);
    switch (step.kind) {
        case ListStepKind::Clear:
            state.items.clear();
            // Clear keeps shown_text, so after a refill, selecting an entry with the same text
            // reports no change.
            state.position = -1;
            return false;
        case ListStepKind::Enable:
            state.enabled = true;
            return false;
        case ListStepKind::Disable:
            state.enabled = false;
            return false;
        case ListStepKind::Fill:
            // Fill appends, so it relies on the Clear earlier in the plan.
            state.items.insert(state.items.end(), step.items.begin(), step.items.end());
            return false;
        case ListStepKind::Select:
            return set_position(step.list, step.position);
    }
    return false;
}

bool OptionPanel::set_position(OptionList list, int position) {
    OptionListState& state = mutable_list(list);
    // Selecting in an empty list changes nothing, neither the position nor the shown text.
    if (state.items.empty()) {
        return false;
    }
    const bool inside = position >= 0 && position < static_cast<int>(state.items.size());
    // A position out of range, such as 5 in a list of 3 entries, gives -1 and an empty shown text.
    state.position = inside ? position : -1;
    std::string text = inside ? std::string(state.items[static_cast<size_t>(position)]) : "";
    if (text == state.shown_text) {
        return false;
    }
    state.shown_text = std::move(text);
    return true;
}

ShownTexts OptionPanel::shown_texts() const {
    ShownTexts texts;
    for (size_t i = 0; i < lists_.size(); ++i) {
        texts[i] = lists_[i].shown_text;
    }
    return texts;
}

std::array<int, kOptionListCount> OptionPanel::positions() const {
    std::array<int, kOptionListCount> result{};
    for (size_t i = 0; i < lists_.size(); ++i) {
        result[i] = lists_[i].position;
    }
    return result;
}

void replay(std::span<const ListStep> plan, OptionPanel& panel,
            const std::function<void(OptionList)>& on_change) {
    for (const ListStep& step : plan) {
        // A plan is applied in full even when on_change is empty.
        if (panel.apply(step) && on_change) {
            on_change(step.list);
        }
    }
}

}  // namespace velmora::presets
