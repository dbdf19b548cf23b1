// The job list `lvFiles` on screen: a report-style table showing the jobs of a JobList, one row
// a job, its columns the job's texts. The view changes nothing itself; the list's operations do.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "jobs/job_list.h"

namespace velmora::jobs {

// The job list as Qt's table model: column 0 the input path, columns 1 to 24 the sub-columns.
class JobTableModel final : public QAbstractTableModel, private JobListObserver {
    Q_OBJECT
  public:
    explicit JobTableModel(JobList& jobs, QObject* parent = nullptr);
    ~JobTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void before_insert(int row) override;
    void after_insert(int row) override;
    void before_remove(int row) override;
    void after_remove(int row) override;
    void before_reset() override;
    void after_reset() override;
    void exchanged(int a, int b) override;
    void changed(int row, JobChange change) override;

    JobList& jobs_;
};

class JobListView : public QTableView {
    Q_OBJECT
  public:
    explicit JobListView(JobList& jobs, QWidget* parent = nullptr);

    JobList& jobs() const { return jobs_; }
    // Text of sub-column k of row r ("" for a row or column outside the list).
    QString cell(int row, int sub_column) const;
    // The row caption (input path) of row r.
    QString caption(int row) const;
    // Index of the selected row, or -1.
    int selected_index() const;
    int row_count() const { return jobs_.size(); }
    // Selects row r, makes it current and scrolls it into view (the horizontal scroll stays).
    void select_row(int row);
    // The tooltip of the cell under a point of the viewport: the model's own when it gives
    // one, else the full input path in the input column, else the cell's whole text when the
    // column is too narrow for it; "" for any other cell and beside the rows.
    QString tool_tip_at(const QPoint& viewport_pos) const;

  signals:
    // The user asks for the list's context menu: by a right click on `row` (-1 beside the rows),
    // or from the keyboard for the selected row. `global_pos` is where the menu goes.
    void menu_requested(int row, const QPoint& global_pos);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shows tool_tip_at's text for the cell under the pointer.
    bool viewportEvent(QEvent* event) override;

  private:
    // Whether the cell's text is cut short (elided) at its column's width.
    bool text_cut_short(const QModelIndex& index) const;

    JobList& jobs_;
    JobTableModel* model_;
};

// The text of a job's missing input, shown in its progress cell and explained in its tooltip.
inline constexpr const char* kMissingInputText = "文件不存在";

}  // namespace velmora::jobs
