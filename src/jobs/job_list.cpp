/*
 * Implements the job list's operations so that each change to the jobs vector is reported to the
 * observers. Insertions and removals bracket the vector change with before and after calls, a
 * whole replacement gets a reset pair, and edits get one changed call afterwards. Removing a job
 * also closes up the task numbers of the jobs after it.
 */
#include "jobs/job_list.h"

#include <algorithm>
#include <utility>

namespace velmora::jobs {

int JobList::append(Job job) {
    const int row = size();
    notify([row](JobListObserver& o) { o.before_insert(row); });
    jobs_.push_back(std::move(job));
    notify([row](JobListObserver& o) { o.after_insert(row); });
    return row;
}

int JobList::remove(int row) {
    // A row outside the list returns 0, the same as a job that had no task, and notifies nobody.
    if (!has_row(row)) {
        return 0;
    }
    const int removed_task = at(row).task_number;
    notify([row](JobListObserver& o) { o.before_remove(row); });
    jobs_.erase(jobs_.begin() + row);
    // Renumbering happens before after_remove, so observers read the new numbers there; e.g. tasks
    // 1, 2, 3 with task 2 removed leave 1, 2.
    if (removed_task > 0) {
        for (Job& job : jobs_) {
            if (job.task_number > removed_task) {
                --job.task_number;
            }
        }
    }
    notify([row](JobListObserver& o) { o.after_remove(row); });
    return removed_task;
}

void JobList::clear() {
    // Goes through a reset, so observers get one before_reset/after_reset pair rather than one
    // removal per row.
    replace_all({});
}

void JobList::exchange(int a, int b) {
    if (a == b || !has_row(a) || !has_row(b)) {
        return;
    }
    std::swap(jobs_[static_cast<size_t>(a)], jobs_[static_cast<size_t>(b)]);
    notify([a, b](JobListObserver& o) { o.exchanged(a, b); });
}

void JobList::replace_all(std::vector<Job> jobs) {
    notify([](JobListObserver& o) { o.before_reset(); });
    jobs_ = std::move(jobs);
    notify([](JobListObserver& o) { o.after_reset(); });
}

void JobList::edit(int row, JobChange change, const std::function<void(Job&)>& edit) {
    if (!has_row(row)) {
        return;
    }
    edit(jobs_[static_cast<size_t>(row)]);
    notify([row, change](JobListObserver& o) { o.changed(row, change); });
}

bool JobList::set_text(int row, JobColumn column, std::string_view text) {
    if (!has_row(row)) {
        return false;
    }
    // An unchanged text returns true without telling observers, so neither the view nor the saved
    // list reacts.
    if (column_text(at(row), column) == text) {
        return true;
    }
    if (!set_column_text(jobs_[static_cast<size_t>(row)], column, text)) {
        return false;
    }
    const JobChange change = change_of(column);
    notify([row, change](JobListObserver& o) { o.changed(row, change); });
    return true;
}

void JobList::add_observer(JobListObserver& observer) {
    // There is no duplicate check: an observer added twice is called twice per change, and
    // remove_observer drops every copy.
    observers_.push_back(&observer);
}

void JobList::remove_observer(JobListObserver& observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer),
                     observers_.end());
}

// No column maps to RunState; that kind only comes through edit.
JobChange change_of(JobColumn column) {
    switch (column) {
        case OutputFile:
            return JobChange::OutputName;
        case Progress:
        case EncodeFps:
        case CurrentTime:
        case ConvertedSize:
            return JobChange::Progress;
        default:
            return JobChange::Settings;
    }
}

}  // namespace velmora::jobs
