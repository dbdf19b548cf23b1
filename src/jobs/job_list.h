// The job list: the jobs in conversion order and every operation that changes them. The window's
// list widget shows it, the saved list keeps it, task building and `--convert` read it.
#pragma once

#include <functional>
#include <vector>

#include "jobs/job.h"

namespace velmora::jobs {

// What a change to one job touched: the saved list follows every kind but Progress, which only
// moves the display texts of a running conversion.
enum class JobChange { Settings, OutputName, Progress, RunState };

// Told of every change, before and after where a view needs both.
class JobListObserver {
  public:
    virtual ~JobListObserver() = default;
    virtual void before_insert(int /*row*/) {}
    virtual void after_insert(int /*row*/) {}
    virtual void before_remove(int /*row*/) {}
    virtual void after_remove(int /*row*/) {}
    virtual void before_reset() {}
    virtual void after_reset() {}
    virtual void exchanged(int /*a*/, int /*b*/) {}
    virtual void changed(int /*row*/, JobChange /*change*/) {}
};

class JobList {
  public:
    JobList() = default;
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    int size() const { return static_cast<int>(jobs_.size()); }
    bool empty() const { return jobs_.empty(); }
    // The job at a row; the row must be inside the list.
    const Job& at(int row) const { return jobs_.at(static_cast<size_t>(row)); }
    bool has_row(int row) const { return row >= 0 && row < size(); }
    const std::vector<Job>& jobs() const { return jobs_; }

    // Appends a job; returns its row.
    int append(Job job);
    // Removes the job at `row`. The jobs whose engine task came after the removed job's have
    // their task numbers lowered by one, as the engine's own list closes up. Returns the removed
    // job's task number (0 when it had none).
    int remove(int row);
    // Removes every job.
    void clear();
    // Exchanges two jobs; each keeps its own task number, records and settings.
    void exchange(int a, int b);
    // Replaces the whole list (a saved list put back).
    void replace_all(std::vector<Job> jobs);

    // Changes the job at `row` through `edit` and tells the observers; nothing for a row outside.
    void edit(int row, JobChange change, const std::function<void(Job&)>& edit);
    // Sets one sub-column of a job from its text (jobs::set_column_text); false when the column
    // cannot hold the text or the row is outside the list.
    bool set_text(int row, JobColumn column, std::string_view text);

    void add_observer(JobListObserver& observer);
    void remove_observer(JobListObserver& observer);

  private:
    template <class F>
    void notify(F&& f) {
        for (JobListObserver* observer : observers_) {
            f(*observer);
        }
    }

    std::vector<Job> jobs_;
    std::vector<JobListObserver*> observers_;
};

// The change a sub-column belongs to.
JobChange change_of(JobColumn column);

}  // namespace velmora::jobs
