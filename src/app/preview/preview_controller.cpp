/*
 * Drives the preview player from the job list and the preview controls. Selecting a job puts its
 * preset choices back on show, sets the played file and opens it paused; the player then reports
 * back through file_opened or open_failed, and later position and state_changed. duration_us_, set
 * in file_opened, converts between slider values and player timestamps in both directions, while
 * slider_drag_ keeps position reports from moving the slider during a drag. The player's libraries
 * are loaded on the first open.
 */
#include "app/preview/preview_controller.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>

#include <algorithm>

#include "jobs/job_columns.h"
#include "jobs/job_list_view.h"

namespace velmora::app {
namespace {

const QString kDragDown = QStringLiteral("Down");
// position() compares only against this value, so any other drag state stops slider updates.
const QString kDragUp = QStringLiteral("UP");
constexpr int kSliderStep = 5;

std::string to_std(const QString& path) {
    // encodeName gives the path in the local 8-bit file name encoding the player receives.
    return QFile::encodeName(path).toStdString();
}

QString to_q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The name of a player state as the log shows it.
QString state_name(media::TPlayState state) {
    switch (state) {
        case media::TPlayState::psPlay:
            return QStringLiteral("Play");
        case media::TPlayState::psPause:
            return QStringLiteral("Pause");
        case media::TPlayState::psResume:
            return QStringLiteral("Resume");
        case media::TPlayState::psStep:
            return QStringLiteral("Step");
        case media::TPlayState::psStop:
            return QStringLiteral("Stop");
        case media::TPlayState::psEnd:
            return QStringLiteral("End");
    }
    // Reached only for a value outside the listed states; the log then gets an empty line.
    return {};
}

}  // namespace

PreviewController::PreviewController(PreviewPlayer& player, PreviewScreen& screen,
                                     PreviewControls controls, jobs::JobListView& list,
                                     PreviewSteps steps)
    : player_(player),
      screen_(screen),
      controls_(controls),
      list_(list),
      steps_(std::move(steps)) {}

void PreviewController::log_error() {
    steps_.append_log(to_q(player_.last_error()));
}

void PreviewController::job_selected() {
    // Works on the list's selected row, whatever the notification was about.
    const int row = list_.selected_index();
    // With no selected row nothing is restored or opened.
    if (row < 0) {
        return;
    }
    const jobs::Job& job = list_.jobs().at(row);
    const int code = job.preset_code;
    const QString option_indices =
        QString::fromStdString(jobs::option_indices_text(job.option_positions));
    steps_.restore_job_choices(code, option_indices);
    // Reset before opening so the slider starts at the file's start.
    controls_.seek_slider.setValue(0);
    steps_.set_played_file(list_.caption(row));
    open();
}

void PreviewController::list_clicked() {
    if (list_.selected_index() < 0) {
        // A click that leaves no row selected stops playback, waiting until the player has
        // stopped.
        player_.stop(media::StopMode::wait_for_stop);
    }
}

void PreviewController::open() {
    // Short-circuit: the libraries load only when not yet loaded; a load failure is logged and the
    // open is skipped.
    if (!player_.libraries_loaded() &&
        !player_.load_libraries(to_std(steps_.data_dir + QStringLiteral("/LibAV")))) {
        log_error();
        return;
    }
    // Makes file_opened use this screen's size instead of the primary screen's.
    screen_control_ = &screen_;
    // The player has one video and one sound output each: nothing to choose before opening.
    // It reads the file on its own thread; file_opened or open_failed follow.
    if (!player_.open(to_std(steps_.played_file()), screen_.sink(), media::OpenStart::paused)) {
        log_error();
    }
}

void PreviewController::play() {
    player_.resume();
    steps_.focus_job_list();
}

void PreviewController::pause() {
    player_.pause();
    steps_.focus_job_list();
}

void PreviewController::stop() {
    if (list_.selected_index() < 0) {
        return;
    }
    try {
        player_.stop(media::StopMode::wait_for_stop);
        // Reopening paused puts the file back at its start instead of leaving a blank player.
        if (!player_.open(to_std(steps_.played_file()), screen_.sink(), media::OpenStart::paused)) {
            log_error();
        }
        steps_.focus_job_list();
    } catch (...) {
        player_.stop(media::StopMode::wait_for_stop);
    }
}

void PreviewController::mute() {
    player_.set_sound(PreviewSound::Muted);
    controls_.sound_on_button.show();
    controls_.mute_button.hide();
}

void PreviewController::unmute() {
    player_.set_sound(PreviewSound::On);
    controls_.mute_button.show();
    controls_.sound_on_button.hide();
}

void PreviewController::slider_pressed() {
    slider_drag_ = kDragDown;
    // Playback stays paused while the slider is dragged.
    player_.pause();
}

void PreviewController::slider_released() {
    player_.pause();
    const QSlider& slider = controls_.seek_slider;
    const int64_t maximum = slider.maximum();
    // The slider value scales linearly to the duration: duration 10,000,000 us, maximum 200 and
    // value 50 give 2,500,000 us; a zero maximum seeks to the start.
    const int64_t target = maximum > 0 ? duration_us_ * slider.value() / maximum : 0;
    player_.seek(target, media::SeekFlags::none, media::SeekWait::no_wait);
    player_.resume();
    // Position reports resume moving the slider only after the seek has been requested.
    slider_drag_ = kDragUp;
}

void PreviewController::empty_list() {
    player_.stop(media::StopMode::wait_for_stop);
    controls_.seek_slider.setValue(0);
}

void PreviewController::window_moved() {
    player_.update_screen_position();
}

void PreviewController::file_opened(int64_t duration_us, int frame_width, int frame_height,
                                    int& screen_width, int& screen_height) {
    steps_.append_log(to_q(player_.file_info_text()));
    steps_.append_log(QString::asprintf("duration: %.2f, frame size: %dx%d",
                                        static_cast<double>(duration_us) / 1000000.0, frame_width,
                                        frame_height));
    if (screen_control_ != nullptr) {
        const QSize size = screen_control_->size();
        screen_width = size.width();
        screen_height = size.height();
    } else if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        screen_width = desktop->size().width();
        screen_height = desktop->size().height();
    }
    duration_us_ = duration_us;
    QSlider& slider = controls_.seek_slider;
    slider.setSingleStep(kSliderStep);
    // The range equals the slider's pixel width, so a 300 px slider runs from 0 to 300, about one
    // value per pixel.
    slider.setMaximum(slider.width());
    slider.setValue(0);
}

void PreviewController::open_failed(const std::string& error_text) {
    steps_.append_log(to_q(error_text));
}

void PreviewController::position(int64_t pts_us) {
    // Ignored during a drag, so the reported position does not pull the handle away from the user.
    if (slider_drag_ != kDragUp) {
        return;
    }
    if (pts_us >= 0 && duration_us_ > 0) {
        QSlider& slider = controls_.seek_slider;
        // For example maximum 200, pts 2,500,000 and duration 10,000,000 give 50; the clamp keeps
        // timestamps past the duration at the maximum.
        const int64_t value = static_cast<int64_t>(slider.maximum()) * pts_us / duration_us_;
        slider.setValue(
            static_cast<int>(std::clamp<int64_t>(value, slider.minimum(), slider.maximum())));
    }
}

void PreviewController::state_changed(media::TPlayState state) {
    steps_.append_log(state_name(state));
    switch (state) {
        case media::TPlayState::psStop:
            // Repainted only when the player was drawing into this screen's sink.
            if (player_.screen() == screen_.sink()) {
                // The logo shows again at once.
                screen_.repaint_now();
            }
            break;
        case media::TPlayState::psEnd:
            // A file played to its end waits at its start.
            player_.seek(0, media::SeekFlags::sfAny, media::SeekWait::no_wait);
            player_.pause();
            break;
        default:
            break;
    }
}

}  // namespace velmora::app
