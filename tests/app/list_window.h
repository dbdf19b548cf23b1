// A main window on fakes whose notifications the event loop pumps, with jobs appended as adding
// does, for the tests of the job list's commands; and three clips the tests make once.
#pragma once

#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#include "app_harness.h"
#include "job_rows.h"
#include "jobs/job_list_view.h"
#include "support/temp_dir.h"

namespace velmora::testing {

struct ThreeClips {
    TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
    QString a = QString::fromStdString(dir.file("a.mp4"));
    QString b = QString::fromStdString(dir.file("b.mp4"));
    QString c = QString::fromStdString(dir.file("c.mp4"));
};

struct ListWindow {
    explicit ListWindow(media::EngineBackend backend = {})
        : harness({}, std::move(backend)),
          form(harness.open()),
          wake(harness.queue.wake_fd(), QSocketNotifier::Read) {
        QObject::connect(&wake, &QSocketNotifier::activated, [this] { harness.queue.pump(); });
    }
    ~ListWindow() { harness.form.reset(); }

    // Appends jobs as adding does: the jobs with their records, the panel hidden and the editing
    // controls on.
    void add_jobs(const QStringList& inputs) {
        for (const QString& input : inputs) {
            append_job(form, input, QFileInfo(input).baseName() + ".avi",
                       form.current_preset_code(), form.current_option_indices());
        }
        form.set_empty_list_panel_visible(false);
        for (app::ControlGroup group :
             {app::ControlGroup::Edit, app::ControlGroup::Clear, app::ControlGroup::Start}) {
            form.set_group_enabled(group, app::GroupState::Enabled);
        }
    }
    QStringList captions() const {
        QStringList texts;
        for (int row = 0; row < form.lvFiles()->row_count(); ++row) {
            texts << form.lvFiles()->caption(row);
        }
        return texts;
    }

    AppHarness harness;
    app::TForm1& form;
    QSocketNotifier wake;
};

}  // namespace velmora::testing
