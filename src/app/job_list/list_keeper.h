// Keeping the job list across runs of the program: every change of the list (and of its
// selection) is saved, and at start the saved list comes back with its selection.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

#include "jobs/job_list.h"
#include "jobs/saved_list_store.h"

namespace velmora::jobs {
class JobListView;
}

namespace velmora::app {

// What start-up found, for the window to show.
struct RestoredList {
    int rows = 0;
    int missing_inputs = 0;
    int selected = -1;
    // Set when the saved list could not be read and was set aside: what to tell the user.
    QString notice;
};

class ListKeeper final : public QObject, private jobs::JobListObserver {
    Q_OBJECT
  public:
    ListKeeper(jobs::JobList& jobs, jobs::JobListView& view, std::filesystem::path file);
    // Saves what is not saved yet and waits until it is on disk.
    ~ListKeeper() override;

    // Puts the saved list back into the (empty) job list; the caller selects the row.
    RestoredList restore();
    // Saves the list now and waits until it is on disk; false when writing failed.
    bool save_now();
    const std::filesystem::path& file() const { return store_.file(); }

  private:
    void changed(int row, jobs::JobChange change) override;
    void after_insert(int row) override;
    void after_remove(int row) override;
    void after_reset() override;
    void exchanged(int a, int b) override;
    // Saves at the next turn of the event loop, once for all changes made until then.
    void schedule_save();
    void save();

    jobs::JobList& jobs_;
    jobs::JobListView& view_;
    jobs::SavedListStore store_;
    bool save_scheduled_ = false;
    bool restoring_ = false;
};

}  // namespace velmora::app
