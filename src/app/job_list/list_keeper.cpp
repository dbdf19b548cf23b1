/*
 * Saves the job list whenever it or its selection changes, and puts the saved list back at start.
 * The keeper observes the job list and the view's selection model; each change other than progress
 * calls schedule_save, which folds all changes made before the next event loop turn into one write
 * through the store. The destructor flushes a pending save and waits until it is written.
 */
#include "app/job_list/list_keeper.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTimer>

#include "jobs/job_list_view.h"

namespace velmora::app {
namespace {

QString path_to_q(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

ListKeeper::ListKeeper(jobs::JobList& jobs, jobs::JobListView& view, std::filesystem::path file)
    : jobs_(jobs), view_(view), store_(std::move(file)) {
    jobs_.add_observer(*this);
    connect(view_.selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { schedule_save(); });
}

ListKeeper::~ListKeeper() {
    jobs_.remove_observer(*this);
    if (save_scheduled_) {
        save();
    }
    store_.wait_until_written();
}

RestoredList ListKeeper::restore() {
    RestoredList restored;
    jobs::LoadedList loaded = store_.load();
    // The notice adds a paragraph naming where the unreadable file was kept only when the store
    // gives a set-aside path.
    if (loaded.outcome == jobs::LoadOutcome::SetAside) {
        const QString kept =
            loaded.set_aside_as.empty()
                ? QString()
                : QStringLiteral("原文件已另存为：\n%1\n\n").arg(path_to_q(loaded.set_aside_as));
        restored.notice =
            (loaded.reason == jobs::SavedListOutcome::Newer
                 ? QStringLiteral("上次保存的文件列表来自更新版本的本软件，无法读取。")
                 : QStringLiteral("上次保存的文件列表已损坏，无法读取。")) +
            QStringLiteral("\n\n") + kept + QStringLiteral("本次从空列表开始。");
        return restored;
    }
    // Any other outcome returns the defaults: no rows, no missing inputs, selection -1 and no
    // notice.
    if (loaded.outcome != jobs::LoadOutcome::Restored) {
        return restored;
    }
    for (const jobs::Job& job : loaded.list.jobs) {
        if (job.input_state == jobs::InputState::Missing) {
            ++restored.missing_inputs;
        }
    }
    restored.rows = static_cast<int>(loaded.list.jobs.size());
    restored.selected = loaded.list.selected;
    // replace_all reports a reset; the flag makes after_reset skip the save it would otherwise
    // schedule.
    restoring_ = true;
    jobs_.replace_all(std::move(loaded.list.jobs));
    restoring_ = false;
    return restored;
}

bool ListKeeper::save_now() {
    save();
    return store_.wait_until_written();
}

void ListKeeper::changed(int, jobs::JobChange change) {
    // Progress changes alone never schedule a save.
    if (change != jobs::JobChange::Progress) {
        schedule_save();
    }
}

void ListKeeper::after_insert(int) {
    schedule_save();
}

void ListKeeper::after_remove(int) {
    schedule_save();
}

void ListKeeper::after_reset() {
    // Putting the saved list back changes nothing on disk.
    if (!restoring_) {
        schedule_save();
    }
}

void ListKeeper::exchanged(int, int) {
    schedule_save();
}

void ListKeeper::schedule_save() {
    if (save_scheduled_) {
        return;
    }
    save_scheduled_ = true;
    // If save_now or the destructor already saved, the flag is false by the time the timer fires,
    // so nothing is written twice.
    QTimer::singleShot(0, this, [this] {
        if (save_scheduled_) {
            save();
        }
    });
}

void ListKeeper::save() {
    // Cleared before writing, so a change made after this point schedules a fresh save.
    save_scheduled_ = false;
    store_.save(jobs::encode_job_list(jobs_.jobs(), view_.selected_index()));
}

}  // namespace velmora::app
