// What the preview pane asks of the player, behind a seam so the pane's control is testable
// without playing anything; and the pane's screen.
#pragma once

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "media/notification_queue.h"
#include "media/player_types.h"

namespace velmora::media {
class Player;
}

namespace velmora::preview {
class ScreenPanel;
}

namespace velmora::app {

// Whether the preview's sound is heard.
enum class PreviewSound { On, Muted };

class PreviewPlayer {
  public:
    virtual ~PreviewPlayer() = default;
    // Whether the media libraries are usable, and checking them in the LibAV folder; false
    // with last_error.
    virtual bool libraries_loaded() const = 0;
    virtual bool load_libraries(const std::string& libav_dir) = 0;
    virtual std::string last_error() const = 0;
    // Starts opening a file into a screen; its events follow later. False at once with
    // last_error.
    virtual bool open(const std::string& file, media::VideoSink* screen,
                      media::OpenStart start) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void stop(media::StopMode mode) = 0;
    // To pts_us microseconds from the start.
    virtual void seek(int64_t pts_us, media::SeekFlags flags, media::SeekWait wait) = 0;
    virtual void set_sound(PreviewSound sound) = 0;
    // The screen of the last open (nullptr when none).
    virtual media::VideoSink* screen() const = 0;
    virtual void update_screen_position() = 0;
    // The open file's description.
    virtual std::string file_info_text() const = 0;
    // The picture shown now (0 x 0 when none).
    virtual media::RgbPicture current_frame() const = 0;
};

// The player's events as the window handles them.
struct PreviewPlayerEvents {
    std::function<void(int64_t duration_us, int frame_width, int frame_height, int& screen_width,
                       int& screen_height)>
        file_opened;
    std::function<void(int64_t pts_us)> position;
    std::function<void(media::TPlayState state)> state;
    std::function<void(const std::string& error_text)> open_failed;
};

// The program's player, its events handed to the user-interface thread through the engine's
// notification queue.
class QueuedPreviewPlayer final : public PreviewPlayer {
  public:
    QueuedPreviewPlayer(media::NotificationQueue& queue, PreviewPlayerEvents events);
    ~QueuedPreviewPlayer() override;

    media::Player& player() { return *player_; }
    // Drops the queued events and takes no more, then ends the playback waiting for it (the
    // window is closing).
    void detach();

    bool libraries_loaded() const override;
    bool load_libraries(const std::string& libav_dir) override;
    std::string last_error() const override;
    bool open(const std::string& file, media::VideoSink* screen, media::OpenStart start) override;
    void resume() override;
    void pause() override;
    void stop(media::StopMode mode) override;
    void seek(int64_t pts_us, media::SeekFlags flags, media::SeekWait wait) override;
    void set_sound(PreviewSound sound) override;
    media::VideoSink* screen() const override;
    void update_screen_position() override;
    std::string file_info_text() const override;
    media::RgbPicture current_frame() const override;

  private:
    media::NotificationQueue& queue_;
    media::NotificationQueue::SourceId source_ = 0;
    std::unique_ptr<media::Player> player_;
};

// The pane's screen: where the pictures go and the size they are shown at.
class PreviewScreen {
  public:
    virtual ~PreviewScreen() = default;
    virtual media::VideoSink* sink() = 0;
    virtual QSize size() const = 0;
    // Paints the screen at once (after a stop the logo shows again).
    virtual void repaint_now() = 0;
};

class ScreenPanelScreen final : public PreviewScreen {
  public:
    explicit ScreenPanelScreen(preview::ScreenPanel& panel) : panel_(panel) {}
    media::VideoSink* sink() override;
    QSize size() const override;
    void repaint_now() override;

  private:
    preview::ScreenPanel& panel_;
};

}  // namespace velmora::app
