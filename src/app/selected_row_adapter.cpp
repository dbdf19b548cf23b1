/*
 * Adapts one job-list row to the preset logic's SelectedRow, reading and writing through the
 * list's jobs by row number.
 */
#include "app/selected_row_adapter.h"

#include <QString>

#include "jobs/job_list_view.h"

namespace velmora::app {

std::string ListRow::input_file() const {
    // A row that no longer exists reads as empty text rather than failing.
    return list_.jobs().has_row(row_) ? list_.jobs().at(row_).input_file : std::string();
}

std::string ListRow::text(jobs::JobColumn column) const {
    return list_.jobs().has_row(row_) ? jobs::column_text(list_.jobs().at(row_), column)
                                      : std::string();
}

void ListRow::set_text(jobs::JobColumn column, const std::string& text) {
    list_.jobs().set_text(row_, column, text);
}

std::unique_ptr<ListRow> selected_row_of(jobs::JobListView& list) {
    const int row = list.selected_index();
    // A negative selected index means no row is selected, so no adapter is made.
    if (row < 0) {
        return nullptr;
    }
    return std::make_unique<ListRow>(list, row);
}

}  // namespace velmora::app
