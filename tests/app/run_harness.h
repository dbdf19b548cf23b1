// A main window on the real conversion engine, inside a temporary folder: worker processes of
// the built program (the probe worker among them), notifications pumped by the event loop as
// the program does, fake desktop services and message boxes, and the add commands' dialogs
// answered from scripts; or the probes of its add commands, or its conversions, held and
// released by the test.
#pragma once

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/form2.h"
#include "app/job_list/add_dialogs.h"
#include "app_harness.h"
#include "jobs/job_list_view.h"
#include "media/encoder.h"
#include "media/encoder_backend.h"
#include "media/notification_queue.h"
#include "media/worker.h"
#include "settings/TForm5.h"
#include "settings/folder_dialog.h"
#include "support/held_transcodes.h"
#include "support/temp_dir.h"

namespace velmora::testing {

// Answers of the add commands' dialogs, first in first out; a cancel when none is left.
struct ScriptedAddDialogs {
    QList<std::optional<QStringList>> file_answers;  // open_file uses the first file
    QList<std::optional<QString>> folder_answers;
    QStringList titles;
    QList<QStringList> filters;

    app::AddDialogs dialogs() {
        app::AddDialogs d;
        d.open_file = [this](QWidget*, const QString& title,
                             const QStringList& f) -> std::optional<QString> {
            titles << title;
            filters << f;
            const auto files = next_files();
            if (!files || files->isEmpty()) {
                return std::nullopt;
            }
            return files->first();
        };
        d.open_files = [this](QWidget*, const QString& title, const QStringList& f) {
            titles << title;
            filters << f;
            return next_files();
        };
        d.choose_directory = [this](QWidget*, const QString& title) -> std::optional<QString> {
            titles << title;
            if (folder_answers.isEmpty()) {
                return std::nullopt;
            }
            return folder_answers.takeFirst();
        };
        return d;
    }
    std::optional<QStringList> next_files() {
        if (file_answers.isEmpty()) {
            return std::nullopt;
        }
        return file_answers.takeFirst();
    }
};

// Probes for the window's add commands that wait until the test lets them answer: each probe
// begins (its file is recorded), then holds until released, or until the window no longer
// wants it. A file answers as set in `answers`, else as a one-second clip.
class HeldProbes {
  public:
    convert::FileProbe probe() {
        return [this](const std::string& file, const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex_);
            begun_.push_back(file);
            const size_t turn = begun_.size();
            changed_.notify_all();
            while (released_ < turn && !stop.load()) {
                changed_.wait_for(lock, std::chrono::milliseconds(20));
            }
            if (released_ < turn) {
                media::ProbeResult stopped;
                stopped.error_text = "stopped";
                return stopped;
            }
            const auto answer = answers.find(file);
            if (answer != answers.end()) {
                return answer->second;
            }
            return media::ProbeResult{true, 1000000, 2 * 1024 * 1024, "held probe of " + file, {}};
        };
    }
    // Lets the next count probes answer.
    void release(size_t count = 1) {
        std::lock_guard lock(mutex_);
        released_ += count;
        changed_.notify_all();
    }
    // The files whose probe has begun, in order.
    std::vector<std::string> begun() const {
        std::lock_guard lock(mutex_);
        return begun_;
    }
    std::map<std::string, media::ProbeResult> answers;  // set before the probes begin

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> begun_;
    size_t released_ = 0;
};

// The real engine's backend with held conversions in place of the core's.
inline media::EngineBackend held_backend(HeldTranscodes& held) {
    media::EngineBackend backend = media::core_engine_backend();
    backend.transcode = held.transcode();
    return backend;
}

struct EngineWindow {
    EngineWindow() : EngineWindow(media::core_engine_backend(), media::WorkerMode::process) {}
    // Conversions held until the test releases them, on threads of this process; the rest
    // (probes, the checks of inputs and outputs) is the real engine's.
    explicit EngineWindow(HeldTranscodes& held)
        : EngineWindow(held_backend(held), media::WorkerMode::thread) {}
    EngineWindow(media::EngineBackend backend, media::WorkerMode mode)
        : paths(platform::AppPaths::inside(QString::fromStdString(dir.path().string()))),
          folder_dialog([](QWidget*, const QString&, const QString&) { return std::nullopt; }),
          encoder(queue, std::move(backend),
                  media::WorkerCommand{VELMORA_EXECUTABLE, {media::kWorkerSwitch}}),
          wake(queue.wake_fd(), QSocketNotifier::Read) {
        encoder.set_worker_mode(mode);
        QObject::connect(&wake, &QSocketNotifier::activated, [this] { queue.pump(); });
        QDir().mkpath(folder() + "/LibAV");
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/data/LibAV/libx264-default.ffpreset"),
                    folder() + "/LibAV/libx264-default.ffpreset");
        form = std::make_unique<app::TForm1>(paths, desktop, boxes, folder_dialog, encoder);
        about = std::make_unique<app::TForm2>(desktop, form.get());
        options = std::make_unique<settings::TForm5>(form->ini(), boxes, form.get());
        form->attach_dialogs(*about, *options);
        form->set_add_dialogs(answers.dialogs());
    }
    ~EngineWindow() {
        options.reset();
        about.reset();
        form.reset();
    }

    // Lets the add command in progress take all its files, as the event loop does; false when
    // it is still adding after a generous time.
    bool finish_adding() {
        return QTest::qWaitFor([this] { return !form->adding(); }, 120000);
    }

    // Lets what is queued for the window come through (see drain()).
    bool drain() { return testing::drain(queue); }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    QString output_folder() const { return form->FileOutPutPath(); }
    jobs::JobListView& list() const { return *form->lvFiles(); }
    QString cell(int row, jobs::JobColumn column) const { return list().cell(row, column); }

    // Chooses a radio button of the options dialog by its caption.
    void choose(const QString& caption) {
        for (QRadioButton* radio : options->findChildren<QRadioButton*>()) {
            if (radio->text() == caption) {
                radio->setChecked(true);
                return;
            }
        }
        qFatal("no radio button %s", qPrintable(caption));
    }
    void set_thread_count(int count) {
        options->findChild<QComboBox*>()->setCurrentIndex(count - 1);
    }

    TempDir dir;
    platform::AppPaths paths;
    FakeDesktop desktop;
    FakeBoxes boxes;
    settings::FolderDialog folder_dialog;
    ScriptedAddDialogs answers;
    media::NotificationQueue queue;
    media::Encoder encoder;
    QSocketNotifier wake;
    std::unique_ptr<app::TForm1> form;
    std::unique_ptr<app::TForm2> about;
    std::unique_ptr<settings::TForm5> options;
};

}  // namespace velmora::testing
