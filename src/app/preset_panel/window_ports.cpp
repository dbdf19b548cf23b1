/*
 * Adapts the window's widgets to the preset panel's ports, each method forwarding to an
 * OptionComboBox, a PictureComboBox, the job list view or the folder line edit. Text crosses
 * between std::string_view or std::string and QString as UTF-8. Selection calls go straight to the
 * widgets' set_item_index, so any change event the widget raises runs inside the call, as the port
 * interfaces require.
 */
#include "app/preset_panel/window_ports.h"

#include <QFileInfo>
#include <QLineEdit>

#include "app/selected_row_adapter.h"
#include "app/widgets/option_combo_box.h"
#include "app/widgets/picture_combo_box.h"
#include "jobs/job_list_view.h"

namespace velmora::app {
namespace {

QString text_of(std::string_view text) {
    // The explicit size is needed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

OptionComboBoxes::OptionComboBoxes(std::array<OptionComboBox*, presets::kOptionListCount> boxes,
                                   std::function<bool()> held_off)
    : boxes_(boxes), held_off_(std::move(held_off)) {}

OptionComboBox& OptionComboBoxes::box(presets::OptionList list) const {
    // The OptionList value is the array index, so the boxes must have been passed to the
    // constructor in OptionList order.
    return *boxes_[static_cast<size_t>(list)];
}

void OptionComboBoxes::clear(presets::OptionList list) {
    box(list).clear_items();
}

void OptionComboBoxes::add(presets::OptionList list, std::string_view entry) {
    box(list).add_item(text_of(entry));
}

void OptionComboBoxes::select(presets::OptionList list, int position) {
    box(list).set_item_index(position);
}

void OptionComboBoxes::enable(presets::OptionList list) {
    box(list).setEnabled(true);
}

void OptionComboBoxes::disable(presets::OptionList list) {
    box(list).setEnabled(false);
}

int OptionComboBoxes::position(presets::OptionList list) const {
    return box(list).item_index();
}

int OptionComboBoxes::count(presets::OptionList list) const {
    return box(list).item_count();
}

std::string OptionComboBoxes::shown_text(presets::OptionList list) const {
    return box(list).shown_text().toStdString();
}

void PictureSelectors::add_category(std::string_view caption, int picture_index) {
    category_.add_item(text_of(caption), picture_index);
}

void PictureSelectors::select_category(int index) {
    category_.set_item_index(index);
}

int PictureSelectors::category() const {
    return category_.item_index();
}

void PictureSelectors::clear_formats() {
    format_.clear_items();
    // Schedules a repaint so the emptied format selector does not keep showing the old entry.
    format_.update();
}

void PictureSelectors::add_format(std::string_view caption, int picture_index) {
    format_.add_item(text_of(caption), picture_index);
}

void PictureSelectors::select_format(int index) {
    format_.set_item_index(index);
}

int PictureSelectors::format() const {
    return format_.item_index();
}

std::unique_ptr<presets::SelectedRow> JobListRows::selected_row() {
    return selected_row_of(list_);
}

std::set<std::string> JobListRows::output_names(OtherRows others) const {
    std::set<std::string> names;
    // With no selection this is negative and matches no row, so AllButSelected then counts every
    // row's name.
    const int selected = list_.selected_index();
    for (int row = 0; row < list_.row_count(); ++row) {
        if (others == OtherRows::AllButSelected && row == selected) {
            continue;
        }
        // The set drops duplicates: two rows with one output name give one entry.
        names.insert(list_.cell(row, jobs::OutputFile).toStdString());
    }
    return names;
}

void JobListRows::focus() {
    list_.setFocus(Qt::OtherFocusReason);
}

std::string FolderBoxOutput::output_folder() const {
    return folder_.text().toStdString();
}

bool FolderBoxOutput::path_exists(const std::string& path) const {
    // True for an existing file or directory alike.
    return QFileInfo::exists(QString::fromStdString(path));
}

}  // namespace velmora::app
