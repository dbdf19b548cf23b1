// The preview pane: the player that follows the selected job, its buttons, the seek slider and
// the player's events.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "app/preview/preview_player.h"
#include "media/player_types.h"

class QSlider;
class QWidget;

namespace velmora::jobs {
class JobListView;
}

namespace velmora::app {

// The pane's controls besides the screen.
struct PreviewControls {
    QSlider& seek_slider;
    QWidget& mute_button;      // "静音" while the sound is on
    QWidget& sound_on_button;  // the muted "静音"
};

// The window's parts the preview reaches beyond the list and the pane.
struct PreviewSteps {
    // Puts a job's category, format and option choices back into the controls.
    std::function<void(int preset_code, const QString& option_indices)> restore_job_choices;
    // The file the pane plays (the window keeps it: adding a file names it too).
    std::function<QString()> played_file;
    std::function<void(const QString&)> set_played_file;
    std::function<void(const QString&)> append_log;
    std::function<void()> focus_job_list;
    QString data_dir;  // holds the media libraries' folder "LibAV"
};

class PreviewController {
  public:
    PreviewController(PreviewPlayer& player, PreviewScreen& screen, PreviewControls controls,
                      jobs::JobListView& list, PreviewSteps steps);

    // The list's selection changed: restores the selected job's choices and opens its input.
    void job_selected();
    // A click on the list: closes the previewed file when no row stays selected.
    void list_clicked();
    // Opens the played file in the screen, paused.
    void open();
    // "播放", "暂停".
    void play();
    void pause();
    // "停止": opens the selected job's input again, paused at its start.
    void stop();
    // "静音" and its muted twin.
    void mute();
    void unmute();
    // A mouse button pressed on and released from the seek slider.
    void slider_pressed();
    void slider_released();
    // The list became empty: the player closes and the slider goes back to 0.
    void empty_list();
    // The window moved: the player re-places its video output.
    void window_moved();

    // The player's events.
    void file_opened(int64_t duration_us, int frame_width, int frame_height, int& screen_width,
                     int& screen_height);
    void open_failed(const std::string& error_text);
    void position(int64_t pts_us);
    void state_changed(media::TPlayState state);

    // Duration of the file opened last, in microseconds (0 before any).
    int64_t duration_us() const { return duration_us_; }
    // "Down" while a mouse button holds the slider, "UP" otherwise.
    const QString& slider_drag() const { return slider_drag_; }

  private:
    void log_error();

    PreviewPlayer& player_;
    PreviewScreen& screen_;
    PreviewControls controls_;
    jobs::JobListView& list_;
    PreviewSteps steps_;
    // The screen whose size the next opened file is shown at; the desktop's until an open.
    PreviewScreen* screen_control_ = nullptr;
    int64_t duration_us_ = 0;
    QString slider_drag_ = QStringLiteral("UP");
};

}  // namespace velmora::app
