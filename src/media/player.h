// The preview player: plays one media file at a time into a VideoSink, with the sound through
// SDL and the sound as the clock. Used from the user-interface thread; its events come back
// through the post_to_ui function given at construction. Open reads the file on a thread of
// its own, so a slow or stuck file never holds the user-interface thread: OnFileOpen (or
// OnOpenFailed) comes later, through post_to_ui.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/player_input.h"
#include "media/player_types.h"

namespace velmora::media {

class PlayerSession;

// The file information of the open file (AVProbe).
struct PlayerProbe {
    std::string FileInfoText;
};

class Player {
  public:
    // Runs a handler on the user-interface thread, later; may be called from any thread. It
    // must return without waiting for the handler: Stop joins the threads that call it.
    using PostToUi = std::function<void(std::function<void()>)>;
    // Duration in microseconds, frame size (-1 x -1 without video) and the display size,
    // which the handler may change. The frame size is the picture as shown: turned upright as
    // the file's display matrix asks, its width stretched or narrowed to the display aspect.
    using FileOpenHandler = std::function<void(int64_t ADuration, int AFrameWidth, int AFrameHeight,
                                               int& AScreenWidth, int& AScreenHeight)>;
    using PositionHandler = std::function<void(int64_t APTS)>;
    using StateHandler = std::function<void(TPlayState AState)>;
    // Why the file of the last Open cannot be played (also LastErrMsg then).
    using OpenFailedHandler = std::function<void(const std::string& AErrorText)>;

    // open_input_file reads the inputs; the program's own way unless a test puts another.
    explicit Player(PostToUi post_to_ui, InputOpener open_input_file = open_player_input);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    FileOpenHandler OnFileOpen;
    PositionHandler OnPosition;
    StateHandler OnState;
    OpenFailedHandler OnOpenFailed;

    // Whether the media libraries the player needs are usable in the process.
    bool AVLibLoaded() const { return libraries_loaded_; }
    // Checks the media libraries (APath is the program's LibAV folder); false with LastErrMsg.
    bool LoadAVLib(const std::string& APath);
    // The text of the last failure.
    const std::string& LastErrMsg() const { return last_error_; }

    // Ends any playback (and any open in progress) as Stop with waiting, then starts opening
    // AFileName into AScreenHandle and returns true. Once the file is read, on the
    // user-interface thread: OnFileOpen, then the playback starts, paused when asked, with
    // psPause or psPlay; or LastErrMsg and OnOpenFailed when it cannot be played. False at once
    // with LastErrMsg when the media libraries are unusable.
    bool Open(const std::string& AFileName, VideoSink* AScreenHandle, OpenStart APaused);
    // Continues a paused playback (an open in progress starts playing).
    void Resume();
    // Pauses a playing one (an open in progress starts paused).
    void Pause();
    // Ends playback and closes the file; with wait_for_stop returns once every playing thread
    // is done. An open in progress is told to stop and its result is dropped; Stop never
    // waits for it.
    void Stop(StopMode AWaitForStop);
    // Jumps to APTS microseconds from the start, clamped to the duration.
    void Seek(int64_t APTS, SeekFlags ASeekFlags, SeekWait AWaitForSeekEnd);
    // Silences the sound while true; kept across files.
    void SetMute(bool AMute) { mute_ = AMute; }
    bool Mute() const { return mute_; }
    // The sink given to the last Open (nullptr when none).
    VideoSink* ScreenHandle() const { return screen_; }
    // The screen may have moved or been uncovered: show the current picture again.
    void UpdateScreenPosition();
    // The picture shown now as RGB24, upright at its display aspect: the frame size OnFileOpen
    // gave while the video keeps its size. 0 x 0 without video or before the open is done.
    RgbPicture CurrentFrame() const;
    // The open file's description.
    const PlayerProbe& AVProbe() const { return probe_; }

    // Whether a file is open or being opened, and whether it is (or will start) paused.
    bool IsOpen() const { return session_ != nullptr || opening_ != nullptr; }
    bool IsPaused() const;
    // Whether the file of the last Open is still being read (no OnFileOpen yet).
    bool IsOpening() const { return opening_ != nullptr; }
    // Waits until the first picture of the open file is shown (at once without video); false
    // at once while the file is still being opened.
    bool WaitForFirstPicture(std::chrono::milliseconds timeout) const;
    // How smoothly the open file plays so far.
    PlaybackFigures Figures() const;

  private:
    // One open in progress, on its own thread.
    struct Opening {
        uint64_t id = 0;
        VideoSink* sink = nullptr;
        OpenStart start = OpenStart::paused;
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    // What an open thread hands back to the user-interface thread.
    struct OpenResult {
        std::unique_ptr<PlayerSession> session;
        std::string error_text;
    };

    void finish_open(uint64_t id, OpenResult& result);
    void cancel_opening();
    void join_finished_openings(bool all);
    // seek_request: the last seek request the session had carried out when it reported.
    void post_state(uint64_t session_id, TPlayState state, int64_t seek_request = 0);
    void post_position(uint64_t session_id, int64_t position_us, int64_t seek_request);
    void join_retired();

    PostToUi post_to_ui_;
    InputOpener open_input_file_;
    // Cleared by the destructor so handlers still queued do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool libraries_loaded_ = false;
    std::string last_error_;
    std::atomic<bool> mute_{false};
    VideoSink* screen_ = nullptr;
    PlayerProbe probe_;
    // Which open the user-interface thread sees now; events of older opens are stale.
    uint64_t session_id_ = 0;
    uint64_t next_session_id_ = 1;
    // The last seek request made of the session: its position and end reports from before
    // it are stale once it is made.
    int64_t seek_request_ = 0;
    // Counts the stops, so that an open can tell that its OnFileOpen handler stopped it.
    uint64_t stops_ = 0;
    std::unique_ptr<PlayerSession> session_;
    // The open in progress, and earlier ones told to stop whose threads are not joined yet.
    std::unique_ptr<Opening> opening_;
    std::vector<std::unique_ptr<Opening>> stopped_openings_;
    // Sessions stopped without waiting, joined at the next open, stop or destruction.
    std::vector<std::unique_ptr<PlayerSession>> retired_;
};

}  // namespace velmora::media
