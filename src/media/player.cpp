/*
 * Runs one preview playback at a time for the user-interface thread. Open checks the library
 * versions, then starts a thread that builds a PlayerSession and posts the result back through
 * post_to_ui_. There finish_open accepts it only if its id still names the open in progress, calls
 * OnFileOpen and starts the session. Stop bumps stops_ and either joins the session or asks it to
 * stop and keeps it in retired_. Stopped open threads wait in stopped_openings_ until they can be
 * joined. Session events carry their id and seek request, and are dropped on the user-interface
 * thread when stale or once alive_ is false.
 */
#include "media/player.h"

#include "media/player_session.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace velmora::media {
namespace {

// "" when the library's major version in use is the one this program was built with.
std::string version_mismatch(const char* name, unsigned in_use, unsigned built_major) {
    // Only the major number is compared, so a loaded library that differs in minor or micro
    // version still passes.
    if (AV_VERSION_MAJOR(in_use) == built_major) {
        return {};
    }
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(in_use)) + " is loaded, " +
           std::to_string(built_major) + " is needed";
}

}  // namespace

Player::Player(PostToUi post_to_ui, InputOpener open_input_file)
    : post_to_ui_(std::move(post_to_ui)), open_input_file_(std::move(open_input_file)) {}

// The open in progress is told to stop before every open thread is joined, so the join waits only
// until the read notices the flag. alive_ is cleared last, so handlers still queued through
// post_to_ui_ do nothing once the player is gone.
Player::~Player() {
    cancel_opening();
    join_finished_openings(true);
    if (session_) {
        session_->join();
        session_.reset();
    }
    join_retired();
    *alive_ = false;
}

bool Player::LoadAVLib(const std::string& APath) {
    (void)APath;  // the libraries are the system's, linked at build time
    std::string mismatch;
    // Every library is checked and each mismatch is joined with "; ", so one message names all
    // that differ.
    for (const std::string& text :
         {version_mismatch("libavformat", avformat_version(), LIBAVFORMAT_VERSION_MAJOR),
          version_mismatch("libavcodec", avcodec_version(), LIBAVCODEC_VERSION_MAJOR),
          version_mismatch("libavutil", avutil_version(), LIBAVUTIL_VERSION_MAJOR),
          version_mismatch("libswscale", swscale_version(), LIBSWSCALE_VERSION_MAJOR),
          version_mismatch("libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_MAJOR)}) {
        if (!text.empty()) {
            mismatch += (mismatch.empty() ? "" : "; ") + text;
        }
    }
    if (!mismatch.empty()) {
        last_error_ = "The media libraries do not match this program: " + mismatch;
        libraries_loaded_ = false;
        return false;
    }
    libraries_loaded_ = true;
    return true;
}

bool Player::Open(const std::string& AFileName, VideoSink* AScreenHandle, OpenStart APaused) {
    // Waiting here joins the previous session and any retired ones before a new open thread
    // starts. screen_ is set even when the library check below fails.
    Stop(StopMode::wait_for_stop);
    screen_ = AScreenHandle;
    // The check runs again only while it has not yet succeeded. A failure leaves last_error_ set
    // and starts no thread.
    if (!libraries_loaded_ && !LoadAVLib({})) {
        return false;
    }
    auto opening = std::make_unique<Opening>();
    // Ids start at 1, so a session_id_ of 0 matches no open.
    opening->id = next_session_id_++;
    opening->sink = AScreenHandle;
    opening->start = APaused;
    // The thread touches nothing of the player but what it is given here; its result reaches
    // the user-interface thread through post_to_ui_, which outlives it (the destructor joins).
    opening->thread =
        std::thread([this, id = opening->id, path = AFileName, opener = open_input_file_,
                     stop = opening->stop, finished = &opening->finished] {
            // The result is shared so the posted handler can hold it by copy. finished is set only
            // after posting, so join_finished_openings(false) joins a thread with nothing left to
            // do. Without post_to_ui_, the result and its session are destroyed on this thread.
            auto result = std::make_shared<OpenResult>();
            result->session = PlayerSession::open(path, opener, stop, result->error_text);
            if (post_to_ui_) {
                post_to_ui_([this, alive = alive_, id, result] {
                    if (*alive) {
                        finish_open(id, *result);
                    }
                });
            }
            *finished = true;
        });
    opening_ = std::move(opening);
    return true;
}

void Player::finish_open(uint64_t id, OpenResult& result) {
    // A stopped open, or one replaced by a newer one: its result is dropped.
    if (!opening_ || opening_->id != id) {
        return;
    }
    const OpenStart start = opening_->start;
    VideoSink* sink = opening_->sink;
    // This open's thread may still be returning from the post, so it goes to stopped_openings_ to
    // be joined by a later Stop or the destructor.
    stopped_openings_.push_back(std::move(opening_));
    std::unique_ptr<PlayerSession> session = std::move(result.session);
    if (!session) {
        last_error_ = result.error_text;
        if (OnOpenFailed) {
            OnOpenFailed(last_error_);
        }
        return;
    }
    probe_.FileInfoText = session->info_text();
    int screen_width = session->frame_width();
    int screen_height = session->frame_height();
    // If the count moves during OnFileOpen, the handler called Stop (directly or through Open).
    // This session is then dropped unstarted when it goes out of scope.
    const uint64_t stops = stops_;
    if (OnFileOpen) {
        OnFileOpen(session->duration_us(), session->frame_width(), session->frame_height(),
                   screen_width, screen_height);
    }
    // The handler may have stopped the player, or opened another file.
    if (stops_ != stops) {
        return;
    }
    // A handler that leaves a non-positive display size gets the frame size back.
    if (screen_width <= 0 || screen_height <= 0) {
        screen_width = session->frame_width();
        screen_height = session->frame_height();
    }
    SessionOutput output;
    output.sink = sink;
    output.display_width = screen_width;
    output.display_height = screen_height;
    output.start = start;
    // The session reads the atomic through this pointer, so SetMute reaches a running playback.
    output.mute = &mute_;
    output.events.position = [this, id](int64_t position_us, int64_t seek_request) {
        post_position(id, position_us, seek_request);
    };
    output.events.end = [this, id](int64_t seek_request) {
        post_state(id, TPlayState::psEnd, seek_request);
    };
    session_id_ = id;
    // Reset, so reports of the new session are not judged against a seek made of the previous one.
    seek_request_ = 0;
    session_ = std::move(session);
    session_->start(std::move(output));
    // The state goes through post_to_ui_, so OnState runs after finish_open returns.
    post_state(id, start == OpenStart::paused ? TPlayState::psPause : TPlayState::psPlay);
}

void Player::cancel_opening() {
    if (!opening_) {
        return;
    }
    *opening_->stop = true;
    // The thread is not joined here. It stays in stopped_openings_ until it has finished, or until
    // the destructor joins it regardless.
    stopped_openings_.push_back(std::move(opening_));
}

// With all false, only threads that set finished are joined, so Stop never blocks on a slow read.
// With all true, every thread is joined.
void Player::join_finished_openings(bool all) {
    auto done = std::remove_if(stopped_openings_.begin(), stopped_openings_.end(),
                               [all](const std::unique_ptr<Opening>& opening) {
                                   if (!all && !opening->finished) {
                                       return false;
                                   }
                                   opening->thread.join();
                                   return true;
                               });
    stopped_openings_.erase(done, stopped_openings_.end());
}

void Player::Resume() {
    // Before the session exists, only the start wanted by finish_open changes.
    if (opening_) {
        opening_->start = OpenStart::playing;
    }
    // psResume is posted only when the session reports that it was actually paused.
    if (session_ && session_->resume()) {
        post_state(session_id_, TPlayState::psResume);
    }
}

void Player::Pause() {
    if (opening_) {
        opening_->start = OpenStart::paused;
    }
    if (session_ && session_->pause()) {
        post_state(session_id_, TPlayState::psPause);
    }
}

void Player::Stop(StopMode AWaitForStop) {
    // Lets finish_open tell that its OnFileOpen handler stopped the player.
    ++stops_;
    const bool was_opening = opening_ != nullptr;
    cancel_opening();
    join_finished_openings(false);
    if (session_ || was_opening) {
        const uint64_t id = session_id_;
        // From now on, position and end reports of the old session fail the id test and are
        // dropped. psStop itself is posted with the old id, which post_state only checks for
        // psEnd.
        session_id_ = 0;
        if (session_ && AWaitForStop == StopMode::wait_for_stop) {
            session_->join();
            session_.reset();
        } else if (session_) {
            session_->request_stop();
            retired_.push_back(std::move(session_));
        }
        probe_.FileInfoText.clear();
        if (screen_) {
            screen_->clear();
        }
        post_state(id, TPlayState::psStop);
    }
    // Also joins sessions retired by earlier stops that did not wait.
    if (AWaitForStop == StopMode::wait_for_stop) {
        join_retired();
    }
}

void Player::Seek(int64_t APTS, SeekFlags ASeekFlags, SeekWait AWaitForSeekEnd) {
    if (!session_) {
        return;
    }
    const int64_t request = session_->seek(APTS, ASeekFlags);
    // Remembered, so position and end reports that carry an older request are dropped. For
    // example, a report with request 3 arriving after request 4 was made is ignored.
    seek_request_ = request;
    if (AWaitForSeekEnd == SeekWait::wait_for_seek_end) {
        // Waits at most ten seconds for the session to carry out this request.
        session_->wait_seek_end(request, std::chrono::seconds(10));
    }
}

void Player::UpdateScreenPosition() {
    if (session_) {
        session_->redraw();
    }
}

bool Player::IsPaused() const {
    // While the file is still being read, this reports the start that Open, Pause or Resume asked
    // for.
    if (opening_) {
        return opening_->start == OpenStart::paused;
    }
    return session_ && session_->paused();
}

RgbPicture Player::CurrentFrame() const {
    return session_ ? session_->current_frame() : RgbPicture{};
}

bool Player::WaitForFirstPicture(std::chrono::milliseconds timeout) const {
    return session_ && session_->wait_first_picture(timeout);
}

PlaybackFigures Player::Figures() const {
    return session_ ? session_->figures() : PlaybackFigures{};
}

void Player::post_state(uint64_t session_id, TPlayState state, int64_t seek_request) {
    if (!post_to_ui_) {
        return;
    }
    post_to_ui_([this, alive = alive_, session_id, state, seek_request] {
        // The end of an earlier file must not act on the file open now, nor the end of what
        // played before a seek made since.
        if (!*alive || (state == TPlayState::psEnd &&
                        (session_id != session_id_ || seek_request < seek_request_))) {
            return;
        }
        if (OnState) {
            OnState(state);
        }
    });
}

void Player::post_position(uint64_t session_id, int64_t position_us, int64_t seek_request) {
    if (!post_to_ui_) {
        return;
    }
    post_to_ui_([this, alive = alive_, session_id, position_us, seek_request] {
        // A time from before the last seek would move the slider back for a moment.
        if (!*alive || session_id != session_id_ || seek_request < seek_request_) {
            return;
        }
        if (OnPosition) {
            OnPosition(position_us);
        }
    });
}

void Player::join_retired() {
    // Each join can block until that session's threads end.
    for (auto& session : retired_) {
        session->join();
    }
    retired_.clear();
}

}  // namespace velmora::media
