/*
 * Wraps the engine's player so that its events reach the window only through the notification
 * queue, under a source opened for this player alone. The constructor opens that source, gives the
 * player a function that posts each of its handlers under it, and hands the window's event
 * functions to the player's callbacks. The other methods pass straight through to the player.
 * detach cuts both the queue source and the callbacks before it stops the playback.
 * ScreenPanelScreen lets the pane's panel serve as the player's video sink.
 */
#include "app/preview/preview_player.h"

#include "media/player.h"
#include "preview/screen_panel.h"

namespace velmora::app {

QueuedPreviewPlayer::QueuedPreviewPlayer(media::NotificationQueue& queue,
                                         PreviewPlayerEvents events)
    : queue_(queue), source_(queue.open_source()) {
    // Each handler the player raises is posted, not run, so it runs when the queue is drained. The
    // lambda keeps the queue by reference, so the queue has to outlive the player.
    player_ =
        std::make_unique<media::Player>([&queue, source = source_](std::function<void()> handler) {
            queue.post(source, media::NotificationKind::player, std::move(handler));
        });
    player_->OnFileOpen = std::move(events.file_opened);
    player_->OnPosition = std::move(events.position);
    player_->OnState = std::move(events.state);
    player_->OnOpenFailed = std::move(events.open_failed);
}

QueuedPreviewPlayer::~QueuedPreviewPlayer() = default;

void QueuedPreviewPlayer::detach() {
    // Queued events of the player are dropped; nothing of it reaches the closing window.
    queue_.detach(source_);
    // With the callbacks empty, anything the player raises during the stop below has no window
    // function left to call.
    player_->OnFileOpen = nullptr;
    player_->OnPosition = nullptr;
    player_->OnState = nullptr;
    player_->OnOpenFailed = nullptr;
    // A closed window plays nothing on.
    player_->Stop(media::StopMode::wait_for_stop);
}

bool QueuedPreviewPlayer::libraries_loaded() const {
    return player_->AVLibLoaded();
}

bool QueuedPreviewPlayer::load_libraries(const std::string& libav_dir) {
    return player_->LoadAVLib(libav_dir);
}

std::string QueuedPreviewPlayer::last_error() const {
    return player_->LastErrMsg();
}

bool QueuedPreviewPlayer::open(const std::string& file, media::VideoSink* screen,
                               media::OpenStart start) {
    return player_->Open(file, screen, start);
}

void QueuedPreviewPlayer::resume() {
    player_->Resume();
}

void QueuedPreviewPlayer::pause() {
    player_->Pause();
}

void QueuedPreviewPlayer::stop(media::StopMode mode) {
    player_->Stop(mode);
}

void QueuedPreviewPlayer::seek(int64_t pts_us, media::SeekFlags flags, media::SeekWait wait) {
    player_->Seek(pts_us, flags, wait);
}

void QueuedPreviewPlayer::set_sound(PreviewSound sound) {
    // Muted becomes SetMute(true) and On becomes SetMute(false).
    player_->SetMute(sound == PreviewSound::Muted);
}

media::VideoSink* QueuedPreviewPlayer::screen() const {
    return player_->ScreenHandle();
}

void QueuedPreviewPlayer::update_screen_position() {
    player_->UpdateScreenPosition();
}

std::string QueuedPreviewPlayer::file_info_text() const {
    // Only the probe's FileInfoText is handed on; the rest of the probe result is dropped.
    return player_->AVProbe().FileInfoText;
}

media::RgbPicture QueuedPreviewPlayer::current_frame() const {
    return player_->CurrentFrame();
}

media::VideoSink* ScreenPanelScreen::sink() {
    return &panel_;
}

QSize ScreenPanelScreen::size() const {
    return panel_.size();
}

void ScreenPanelScreen::repaint_now() {
    panel_.repaint();
}

}  // namespace velmora::app
