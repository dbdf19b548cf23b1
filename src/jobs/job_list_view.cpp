/*
 * Connects a JobList to Qt's model/view classes. JobTableModel observes the list and turns each
 * notification into the matching Qt begin/end call or dataChanged signal, reading every cell's
 * text, tooltip and colour from the job at that row. JobListView is a read-only QTableView over
 * that model, laid out from kColumnSpecs, adding row lookup and selection helpers, a context-menu
 * signal and tooltips for cut-short cells. Model and view both hold a reference to the same
 * JobList, which must outlive them.
 */
#include "jobs/job_list_view.h"

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QColor>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "jobs/job_columns.h"

namespace velmora::jobs {
namespace {

QString to_q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString caption_of(std::string_view caption) {
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

}  // namespace

JobTableModel::JobTableModel(JobList& jobs, QObject* parent)
    : QAbstractTableModel(parent), jobs_(jobs) {
    // Registering here and unregistering in the destructor keep the list from calling a deleted
    // model.
    jobs_.add_observer(*this);
}

JobTableModel::~JobTableModel() {
    jobs_.remove_observer(*this);
}

int JobTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : jobs_.size();
}

int JobTableModel::columnCount(const QModelIndex& parent) const {
    // Column 0 is the input path, so sub-column k sits at model column k + 1; any valid parent
    // gets nothing, keeping the table flat.
    return parent.isValid() ? 0 : kSubColumnCount + 1;
}

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !jobs_.has_row(index.row())) {
        return {};
    }
    const Job& job = jobs_.at(index.row());
    const bool missing = job.input_state == InputState::Missing;
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0) {
                // QFile::decodeName turns the stored path bytes back into a QString in the local
                // file-name encoding.
                return QFile::decodeName(QByteArray::fromStdString(job.input_file));
            }
            // Checked before shown_text, so a missing input replaces even a failed job's progress
            // text.
            if (missing && index.column() == Progress + 1) {
                return QString::fromUtf8(kMissingInputText);
            }
            return to_q(shown_text(job, static_cast<JobColumn>(index.column() - 1)));
        case Qt::ToolTipRole:
            // In the progress cell the failure tooltip wins; every other cell of a missing input's
            // row explains the missing file.
            if (job.run_state == RunState::Failed && index.column() == Progress + 1) {
                return job.failure_reason.empty()
                           ? QStringLiteral("转换失败。")
                           : QStringLiteral("转换失败：%1").arg(to_q(job.failure_reason));
            }
            if (missing) {
                return QStringLiteral(
                           "输入文件已不存在（被移动、改名或删除）：%1\n"
                           "请删除这一项，或把文件放回原处后重新添加。")
                    .arg(QFile::decodeName(QByteArray::fromStdString(job.input_file)));
            }
            return {};
        case Qt::ForegroundRole:
            // A missing input colours its whole row red; a failure only its progress cell.
            if (missing || (job.run_state == RunState::Failed && index.column() == Progress + 1)) {
                // A red that reads on the dark skin's rows as on the light one's.
                return QBrush(QColor(0xd9, 0x53, 0x4f));
            }
            return {};
        default:
            return {};
    }
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section > kSubColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Header sections map one to one onto kColumnSpecs, whose entry 0 belongs to the input column.
    return caption_of(kColumnSpecs[static_cast<size_t>(section)].caption);
}

void JobTableModel::before_insert(int row) {
    beginInsertRows({}, row, row);
}

void JobTableModel::after_insert(int) {
    endInsertRows();
}

void JobTableModel::before_remove(int row) {
    beginRemoveRows({}, row, row);
}

void JobTableModel::after_remove(int) {
    endRemoveRows();
    // Task numbers of other rows may have moved down.
    if (!jobs_.empty()) {
        // JobList::remove lowers later task numbers before calling after_remove, so the
        // task-number column (model column TaskNumber + 1) of every remaining row is repainted.
        emit dataChanged(index(0, TaskNumber + 1), index(jobs_.size() - 1, TaskNumber + 1));
    }
}

void JobTableModel::before_reset() {
    beginResetModel();
}

void JobTableModel::after_reset() {
    endResetModel();
}

void JobTableModel::exchanged(int a, int b) {
    // Two ranges, since the rows need not be neighbours and one range would take in every row
    // between them.
    emit dataChanged(index(a, 0), index(a, kSubColumnCount));
    emit dataChanged(index(b, 0), index(b, kSubColumnCount));
}

void JobTableModel::changed(int row, JobChange) {
    // The kind of change is ignored: the whole row, input column included, is repainted.
    emit dataChanged(index(row, 0), index(row, kSubColumnCount));
}

JobListView::JobListView(JobList& jobs, QWidget* parent)
    : QTableView(parent), jobs_(jobs), model_(new JobTableModel(jobs, this)) {
    setObjectName("lvFiles");
    setModel(model_);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell is edited in place; jobs change only through JobList.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (int column = 0; column <= kSubColumnCount; ++column) {
        const int width = kColumnSpecs[static_cast<size_t>(column)].width_px;
        if (width == 0) {
            // Hidden columns hold the job's settings; they cannot be widened.
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            setColumnHidden(column, true);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            setColumnWidth(column, width);
        }
    }
}

QString JobListView::cell(int row, int sub_column) const {
    if (!jobs_.has_row(row) || sub_column < 0 || sub_column >= kSubColumnCount) {
        return {};
    }
    // Unlike data(), a missing input does not replace the progress text here; a failed job still
    // gives kFailedText.
    return to_q(shown_text(jobs_.at(row), static_cast<JobColumn>(sub_column)));
}

QString JobListView::caption(int row) const {
    if (!jobs_.has_row(row)) {
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(jobs_.at(row).input_file));
}

int JobListView::selected_index() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // SingleSelection leaves at most one selected row, so the first is the selection.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void JobListView::select_row(int row) {
    if (!jobs_.has_row(row)) {
        return;
    }
    // Making it current as well means arrow keys continue from this row.
    setCurrentIndex(model_->index(row, 0));
    selectRow(row);
    // Into view from above or below; the list stays scrolled across as it was.
    QScrollBar* across = horizontalScrollBar();
    // scrollTo on column 0 would pull the list back to its left edge; restoring the scroll bar
    // keeps the columns the user scrolled to.
    const int across_value = across->value();
    scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible);
    across->setValue(across_value);
}

void JobListView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A mouse's point is the viewport's.
        emit menu_requested(indexAt(event->pos()).row(), event->globalPos());
        return;
    }
    // From the keyboard: under the selected row's caption, or at the top of the list.
    const int row = selected_index();
    // visualRect is in viewport coordinates, hence the mapping through viewport(); with no
    // selection the menu opens at the viewport's top-left corner.
    const QPoint at = row >= 0 ? visualRect(model_->index(row, 0)).bottomLeft() : QPoint(0, 0);
    emit menu_requested(row, viewport()->mapToGlobal(at));
}

bool JobListView::text_cut_short(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
    // The delegate's size hint is the width the whole text needs; wider than the cell means it is
    // elided. Without a delegate the text counts as fitting.
    return delegate != nullptr && delegate->sizeHint(option, index).width() > option.rect.width();
}

QString JobListView::tool_tip_at(const QPoint& viewport_pos) const {
    const QModelIndex index = indexAt(viewport_pos);
    if (!index.isValid()) {
        return {};
    }
    // The model's own tooltip, for a failed progress cell or any cell of a missing input, comes
    // before the path and cut-short checks.
    if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty()) {
        return own;
    }
    if (index.column() == 0) {
        return caption(index.row());
    }
    if (text_cut_short(index)) {
        return index.data(Qt::DisplayRole).toString();
    }
    return {};
}

bool JobListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTableView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tool_tip_at(help->pos());
    // Returning true with the event ignored keeps the table from showing a tooltip of its own, and
    // closes any tip still open.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip goes once the pointer leaves the cell.
    QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    return true;
}

}  // namespace velmora::jobs
