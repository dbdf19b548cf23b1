// The preview player against real clips: opening, playing, pausing, seeking, the end, sound
// only files, the shown picture, mute, bad files and stopping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "media/player.h"
#include "player_test_support.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

using namespace std::chrono_literals;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::RecordingSink;
using testing::Rgb;
using testing::UiQueue;

// The clips every test shares, made once.
struct Clips {
    // The folder the shared clips are written into; it lives as long as the Clips object, which
    // TearDownTestSuite deletes.
    velmora::testing::TempDir dir;
    std::string colours;     // 3 s red / green / blue, with sound
    std::string silent;      // the same pictures without sound
    std::string sound_only;  // 1 s tone
    std::string short_clip;  // 1 s test pattern with sound
};

// Each test gets a fresh Player that posts to ui_, and handlers that only append each event to a
// vector; nothing reaches those vectors until the test pumps the queue, so tests pump, or wait
// while pumping, before they read them.
class PlayerTest : public ::testing::Test {
  protected:
    // Runs once before the suite's first test, so the four clips are made once and shared; an
    // ASSERT failing here returns from this function and leaves the later clips unmade.
    static void SetUpTestSuite() {
        clips_ = new Clips();
        clips_->colours = clips_->dir.file("colours.mp4");
        clips_->silent = clips_->dir.file("silent.mp4");
        clips_->sound_only = clips_->dir.file("tone.m4a");
        clips_->short_clip = clips_->dir.file("short.mkv");
        ASSERT_TRUE(testing::make_colour_clip(clips_->colours));
        // The second argument false leaves the sound out, giving the same pictures without an
        // audio stream.
        ASSERT_TRUE(testing::make_colour_clip(clips_->silent, false));
        ASSERT_TRUE(velmora::testing::make_audio_clip(clips_->sound_only, 1.0));
        // 1 s long, 160 x 120 at 25 pictures a second.
        ASSERT_TRUE(velmora::testing::make_av_clip(clips_->short_clip, 1.0, 160, 120, 25));
    }
    // Runs once after the suite's last test; the pointer is reset so nothing can use the deleted
    // clips.
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }

    void SetUp() override {
        // Bound to this test's queue: every event the player raises is posted there and runs only
        // on a pump.
        player_ = std::make_unique<Player>(ui_.poster());
        // The sizes are recorded as the player passed them, before the override below, so
        // screen_width and screen_height in opened_ are what the player proposed; a display_width_
        // of 0 keeps that proposal.
        player_->OnFileOpen = [this](int64_t duration, int width, int height, int& screen_width,
                                     int& screen_height) {
            opened_.push_back({duration, width, height, screen_width, screen_height});
            if (display_width_ > 0) {
                screen_width = display_width_;
                screen_height = display_height_;
            }
        };
        player_->OnPosition = [this](int64_t pts) { positions_.push_back(pts); };
        player_->OnState = [this](TPlayState state) { states_.push_back(state); };
        player_->OnOpenFailed = [this](const std::string& text) { failures_.push_back(text); };
    }
    // The player goes before the queue is pumped, the order the comment on ui_ relies on; the pump
    // then runs whatever was still queued.
    void TearDown() override {
        player_.reset();
        ui_.pump();
    }

    // Opens and waits until the file is read: true when OnFileOpen came.
    bool open(const std::string& path, OpenStart start) {
        // Counts taken before the call, so only an OnFileOpen or OnOpenFailed raised by this open
        // ends the wait.
        const size_t opened = opened_.size();
        const size_t failed = failures_.size();
        // A false return means nothing was started, so there is nothing to wait for.
        if (!player_->Open(path, &sink_, start)) {
            return false;
        }
        // Waits for whichever event comes first, at most 10 s; the result then tells the two
        // apart, so a timeout also gives false.
        ui_.pump_until([&] { return opened_.size() > opened || failures_.size() > failed; }, 10s);
        return opened_.size() > opened;
    }
    // The reason of the last failed open.
    std::string failure() const { return failures_.empty() ? "" : failures_.back(); }
    // Looks through every state recorded since states_ was last cleared, not just the latest.
    bool saw_state(TPlayState state) const {
        return std::find(states_.begin(), states_.end(), state) != states_.end();
    }
    bool pump_until_state(TPlayState state, std::chrono::milliseconds timeout = 8s) {
        return ui_.pump_until([&] { return saw_state(state); }, timeout);
    }
    // The picture shown after the first one is up.
    RgbPicture first_picture() {
        // EXPECT rather than ASSERT, so on a timeout the test still gets whatever CurrentFrame
        // holds, possibly an empty picture.
        EXPECT_TRUE(player_->WaitForFirstPicture(5s));
        return player_->CurrentFrame();
    }

    // One entry per OnFileOpen; duration is in microseconds, width and height are -1 for a file
    // without video.
    struct Opened {
        int64_t duration;
        int width;
        int height;
        int screen_width;
        int screen_height;
    };

    static Clips* clips_;
    UiQueue ui_;  // declared before the player: the player posts to it until it is gone
    std::unique_ptr<Player> player_;
    RecordingSink sink_;
    // 0 means the OnFileOpen handler leaves the player's proposed screen size alone.
    int display_width_ = 0;
    int display_height_ = 0;
    std::vector<Opened> opened_;
    std::vector<int64_t> positions_;
    std::vector<TPlayState> states_;
    std::vector<std::string> failures_;
};

Clips* PlayerTest::clips_ = nullptr;

TEST_F(PlayerTest, OpenReadsTheFileAwayFromTheCallerAndRaisesFileOpenThroughTheQueue) {
    // The handler will answer the open with a 200 x 124 display.
    display_width_ = 200;
    display_height_ = 124;
    ASSERT_TRUE(player_->Open(clips_->colours, &sink_, OpenStart::paused)) << player_->LastErrMsg();
    // Open returned at once: the file is read on the player's thread, and its result comes
    // through the queue, which nobody has pumped yet.
    EXPECT_TRUE(opened_.empty());
    // Checked before any pump: still opening, already paused, and no picture yet.
    EXPECT_TRUE(player_->IsOpening());
    EXPECT_TRUE(player_->IsPaused());
    EXPECT_EQ(player_->CurrentFrame().width, 0);
    ASSERT_TRUE(ui_.pump_until([&] { return !opened_.empty(); }, 10s)) << failure();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_FALSE(player_->IsOpening());
    // 3 s in microseconds, within 0.1 s.
    EXPECT_NEAR(static_cast<double>(opened_[0].duration), 3e6, 1e5);
    EXPECT_EQ(opened_[0].width, 320);
    EXPECT_EQ(opened_[0].height, 240);
    // The sink handed to Open is the screen the player draws on.
    EXPECT_EQ(player_->ScreenHandle(), &sink_);
    EXPECT_NE(player_->AVProbe().FileInfoText.find("Video: h264"), std::string::npos)
        << player_->AVProbe().FileInfoText;
    EXPECT_NE(player_->AVProbe().FileInfoText.find("Audio: aac"), std::string::npos);
    EXPECT_TRUE(player_->IsPaused());

    // Pictures come at the display size the handler chose, letterboxed: 320 x 240 into
    // 200 x 124 is 165 x 124 with black bars left and right.
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    // Scaled by 124 / 240, 320 wide gives 165.3, so 165 columns of picture and about 17 black
    // columns on each side.
    const RecordingSink::Seen seen = sink_.seen();
    EXPECT_EQ(seen.width, 200);
    EXPECT_EQ(seen.height, 124);
    EXPECT_TRUE(testing::near({seen.centre[0], seen.centre[1], seen.centre[2]}, kRed));
    EXPECT_TRUE(testing::near({seen.left_edge[0], seen.left_edge[1], seen.left_edge[2]}, {}));
    EXPECT_TRUE(seen.opaque);

    // After a pump, a paused open has raised exactly one state, psPause, and no failure.
    ui_.pump();
    EXPECT_EQ(states_, std::vector<TPlayState>{TPlayState::psPause});
    EXPECT_TRUE(failures_.empty());
}

// The display is only 64 x 48, yet CurrentFrame is at the video's 320 x 240.
TEST_F(PlayerTest, PausedOpenShowsTheFirstPictureAtTheVideosOwnSize) {
    display_width_ = 64;
    display_height_ = 48;
    ASSERT_TRUE(open(clips_->colours, OpenStart::paused));
    const RgbPicture picture = first_picture();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    ASSERT_EQ(picture.rgb.size(), 320u * 240u * 3u);
    EXPECT_TRUE(testing::near(testing::centre_of(picture), kRed));
    // Paused: the picture stays.
    ui_.pump_for(300ms);
    // The first second is red, so after 300 ms of pumping a paused player still shows red.
    EXPECT_TRUE(testing::near(testing::centre_of(player_->CurrentFrame()), kRed));
}

TEST_F(PlayerTest, PlayingReportsPositionsThatMoveByMoreThanTenMilliseconds) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::paused));
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    ui_.pump();
    positions_.clear();
    // Taken before Resume, so the elapsed time is an upper bound on how far the media clock can
    // have moved.
    const auto resumed_at = std::chrono::steady_clock::now();
    player_->Resume();
    ASSERT_TRUE(
        ui_.pump_until([&] { return !positions_.empty() && positions_.back() > 700000; }, 10s));
    const auto elapsed_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - resumed_at)
                                .count();
    ASSERT_TRUE(saw_state(TPlayState::psResume));
    ASSERT_GE(positions_.size(), 5u);
    // Each report is more than 10000 µs, 10 ms, past the one before, so the positions also only
    // rise.
    for (size_t i = 1; i < positions_.size(); ++i) {
        EXPECT_GT(positions_[i] - positions_[i - 1], 10000) << "report " << i;
    }
    // The media time never runs ahead of the wall clock.
    EXPECT_LE(positions_.back(), elapsed_us + 50000);
    // The pictures follow the clock: past the first second the screen is green.
    ASSERT_TRUE(ui_.pump_until(
        [&] { return testing::near(testing::centre_of(player_->CurrentFrame()), kGreen); }, 3s));
}

// Opens already playing and lets more than 0.3 s pass before pausing.
TEST_F(PlayerTest, PauseStopsThePositionsAndResumeContinuesFromThere) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
    ASSERT_TRUE(
        ui_.pump_until([&] { return !positions_.empty() && positions_.back() > 300000; }, 5s));
    player_->Pause();
    ui_.pump_for(100ms);  // what the threads reported before the pause took effect
    // The last time reported before the pause is the point the resume should continue from.
    const int64_t paused_at = positions_.back();
    positions_.clear();
    ui_.pump_for(500ms);
    // 500 ms of pumping with no report at all: a paused player raises no positions.
    EXPECT_TRUE(positions_.empty());
    EXPECT_TRUE(saw_state(TPlayState::psPause));

    player_->Resume();
    ASSERT_TRUE(ui_.pump_until([&] { return !positions_.empty(); }, 3s));
    // The first report after Resume is no more than 50 ms before the pause point and less than 300
    // ms after it.
    EXPECT_GE(positions_.front(), paused_at - 50000);
    EXPECT_LT(positions_.front(), paused_at + 300000);
}

// One paused seek: where to go, how, where the reported clock should end up, and the colour the
// picture should show there.
struct SeekCase {
    const char* name;
    int64_t target_us;
    SeekFlags flags;
    int64_t expected_us;  // where the clock lands
    Rgb colour;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const SeekCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerSeekTest : public PlayerTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(PlayerSeekTest, SeekingWhilePausedLandsNearTheTargetAndShowsItsPicture) {
    const SeekCase& c = GetParam();
    ASSERT_TRUE(open(clips_->colours, OpenStart::paused));
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    ui_.pump();
    positions_.clear();
    // wait_for_seek_end returns only once the seek is done, so CurrentFrame already holds the
    // target's picture.
    player_->Seek(c.target_us, c.flags, SeekWait::wait_for_seek_end);
    const RgbPicture picture = player_->CurrentFrame();
    ASSERT_EQ(picture.width, 320);
    EXPECT_TRUE(testing::near(testing::centre_of(picture), c.colour));
    // The 60 ms tolerance allows for landing on a nearby picture; on a timeout the message prints
    // the last report, or -1 when there was none.
    EXPECT_TRUE(ui_.pump_until(
        [&] { return !positions_.empty() && std::abs(positions_.back() - c.expected_us) < 60000; },
        3s))
        << (positions_.empty() ? -1 : positions_.back());
    // A report from before the seek, still queued, is dropped: every time shown is the target.
    for (int64_t position : positions_) {
        EXPECT_LT(std::abs(position - c.expected_us), 60000) << position;
    }
    EXPECT_TRUE(player_->IsPaused());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PlayerSeekTest,
    ::testing::Values(SeekCase{"into_the_second_second", 1500000, SeekFlags::none, 1500000, kGreen},
                      SeekCase{"into_the_third_second", 2500000, SeekFlags::none, 2500000, kBlue},
                      SeekCase{"within_the_first_second", 600000, SeekFlags::none, 600000, kRed},
                      SeekCase{"to_the_start_any_frame", 0, SeekFlags::sfAny, 0, kRed},
                      // Clamped to the duration: the last picture.
                      SeekCase{"past_the_end", 60000000, SeekFlags::none, 3000000, kBlue},
                      SeekCase{"before_the_start", -5000000, SeekFlags::none, 0, kRed}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PlayerTest, TimesReportedBeforeASeekNeverReachTheWindowAfterIt) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
    // The playing state and two or more times are on their way to the window, unhandled.
    ASSERT_TRUE(ui_.wait_until_queued(3, 5s));
    positions_.clear();
    player_->Seek(2500000, SeekFlags::none, SeekWait::wait_for_seek_end);
    ASSERT_TRUE(ui_.pump_until([&] { return !positions_.empty(); }, 3s));
    for (int64_t position : positions_) {
        // 2450000 is the 2.5 s target less 50 ms.
        EXPECT_GE(position, 2450000);
    }
}

TEST_F(PlayerTest, SeekingWhilePlayingKeepsPlayingFromTheTarget) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
    ASSERT_TRUE(ui_.pump_until([&] { return !positions_.empty(); }, 5s));
    player_->Seek(2000000, SeekFlags::none, SeekWait::wait_for_seek_end);
    ui_.pump();  // reports made before the seek took effect
    positions_.clear();
    ASSERT_TRUE(
        ui_.pump_until([&] { return !positions_.empty() && positions_.back() > 2200000; }, 5s));
    // 1950000 is the 2 s target less 50 ms: no report from before the seek survives the pump and
    // clear above.
    EXPECT_GE(positions_.front(), 1950000);
    EXPECT_TRUE(testing::near(testing::centre_of(player_->CurrentFrame()), kBlue));
}

struct EndCase {
    const char* name;
    // A pointer to member rather than a path, because the cases are built when the test is
    // registered, before SetUpTestSuite has made clips_ and its paths.
    std::string Clips::*clip;
    bool video;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerEndTest : public PlayerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlayerEndTest, PlayingToTheEndRaisesEndAndTheFileStaysOpenForSeekingBack) {
    const EndCase& c = GetParam();
    ASSERT_TRUE(open(clips_->*c.clip, OpenStart::playing)) << player_->LastErrMsg();
    ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
    ASSERT_FALSE(positions_.empty());
    // The last report lies between 80 % of the duration and the duration itself.
    EXPECT_GT(positions_.back(), opened_[0].duration * 8 / 10);
    EXPECT_LE(positions_.back(), opened_[0].duration);
    // What the window does on the end: back to the start, paused.
    player_->Seek(0, SeekFlags::sfAny, SeekWait::wait_for_seek_end);
    player_->Pause();
    EXPECT_TRUE(player_->IsOpen());
    EXPECT_TRUE(player_->IsPaused());
    // Only files with video have a picture to check; for sound only, CurrentFrame stays empty.
    if (c.video) {
        EXPECT_TRUE(testing::near(testing::centre_of(player_->CurrentFrame()), kRed));
    }
    // And it plays to the end again.
    states_.clear();
    player_->Resume();
    ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerEndTest,
                         ::testing::Values(EndCase{"picture_and_sound", &Clips::colours, true},
                                           EndCase{"picture_only", &Clips::silent, true},
                                           EndCase{"sound_only", &Clips::sound_only, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PlayerTest, SoundOnlyFilePlaysWithoutPictures) {
    ASSERT_TRUE(open(clips_->sound_only, OpenStart::paused));
    ASSERT_EQ(opened_.size(), 1u);
    // -1 for both sizes is how OnFileOpen tells of a file without a video stream.
    EXPECT_EQ(opened_[0].width, -1);
    EXPECT_EQ(opened_[0].height, -1);
    EXPECT_NEAR(static_cast<double>(opened_[0].duration), 1e6, 1e5);
    const RgbPicture picture = player_->CurrentFrame();
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.rgb.empty());
    player_->Resume();
    ASSERT_TRUE(
        ui_.pump_until([&] { return !positions_.empty() && positions_.back() > 200000; }, 5s));
    player_->Seek(500000, SeekFlags::none, SeekWait::wait_for_seek_end);
    // Without this pump and clear, reports made before the seek could still arrive as the first
    // position.
    ui_.pump();  // reports made before the seek took effect
    positions_.clear();
    ASSERT_TRUE(ui_.pump_until([&] { return !positions_.empty(); }, 3s));
    // 450000 is the 0.5 s target less 50 ms.
    EXPECT_GE(positions_.front(), 450000);
    // presented counts pictures put on the sink; a sound only file puts none.
    EXPECT_EQ(sink_.seen().presented, 0);
}

TEST_F(PlayerTest, WithoutASoundOutputFilesStillPlayOnTheSystemClock) {
    // The variable's value is kept so that it can be written back after the loop.
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = saved ? saved : "";
    // A driver name SDL does not know, so no sound output can open and the player has to run on
    // the system clock.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    for (const std::string* clip : {&clips_->sound_only, &clips_->short_clip}) {
        SCOPED_TRACE(*clip);
        states_.clear();
        positions_.clear();
        const auto opened_at = std::chrono::steady_clock::now();
        ASSERT_TRUE(open(*clip, OpenStart::playing)) << player_->LastErrMsg();
        ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
        // It took the clip's length, not an instant.
        EXPECT_GT(std::chrono::steady_clock::now() - opened_at, 800ms);
        ASSERT_FALSE(positions_.empty());
        EXPECT_GT(positions_.back(), 800000);
    }
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
}

TEST_F(PlayerTest, MuteCarriesOverToTheNextFileAndKeepsTheClockRunning) {
    // Set with nothing open; the player keeps it for each file it opens afterwards.
    player_->SetMute(true);
    ASSERT_TRUE(open(clips_->colours, OpenStart::paused));
    EXPECT_TRUE(player_->Mute());
    ASSERT_TRUE(open(clips_->short_clip, OpenStart::playing));
    EXPECT_TRUE(player_->Mute());
    ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
    // Turning mute off carries over to the next open the same way.
    player_->SetMute(false);
    ASSERT_TRUE(open(clips_->short_clip, OpenStart::paused));
    EXPECT_FALSE(player_->Mute());
}

TEST_F(PlayerTest, BadFilesFailWithAClearTextAndLeaveNothingOpen) {
    const velmora::testing::TempDir dir;
    const std::string random_bytes = dir.file("noise.mp4");
    {
        std::ofstream out(random_bytes, std::ios::binary);
        // A linear congruential sequence with a fixed seed, so the 200000 bytes are the same on
        // every run; each byte is the top 8 bits of the 32-bit state.
        uint32_t x = 12345;
        for (int i = 0; i < 200000; ++i) {
            x = x * 1664525u + 1013904223u;
            out.put(static_cast<char>(x >> 24));
        }
    }
    const std::string empty = dir.file("empty.avi");
    // A file of zero bytes.
    std::ofstream(empty).close();
    const std::string text = dir.file("notes.mkv");
    velmora::testing::write_file(text, "not a video at all\n");
    // An MP4 whose index sits at its end, cut in half: the index is lost.
    const std::string whole = dir.file("whole.mp4");
    ASSERT_TRUE(testing::make_colour_clip(whole));
    // Its reason is the empty string, and find("") is always 0, so for this case only the path is
    // checked in the message.
    const std::string truncated = dir.file("truncated.mp4");
    {
        const std::string bytes = velmora::testing::read_file(whole);
        velmora::testing::write_file(truncated, bytes.substr(0, bytes.size() / 2));
    }
    // A named pipe with nobody writing to it: opening it would wait for a writer forever.
    const std::string pipe = dir.file("pipe.mp4");
    // mkfifo gives 0 when the pipe was made; the mode lets only the owner read and write.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The deleter runs when this object goes out of scope, whether the test ends normally or
    // returns early through an ASSERT.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> writer_at_the_end(
        &pipe, [](const std::string* path) {
            // Lets a reader stuck on the pipe go, so that a failing test cannot hang.
            const int fd = ::open(path->c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
        });
    // A folder whose name looks like a video file.
    const std::string folder = dir.file("folder.mp4");
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c :
         {Case{dir.file("missing.mp4"), "does not exist"}, Case{random_bytes, "Invalid data"},
          Case{empty, "empty"}, Case{text, "Invalid data"}, Case{truncated, ""},
          Case{pipe, "named pipe"}, Case{folder, "folder"}}) {
        SCOPED_TRACE(c.path);
        opened_.clear();
        failures_.clear();
        // The failure comes as an event, within the bound of open(): never a blocked caller.
        EXPECT_FALSE(open(c.path, OpenStart::paused));
        ASSERT_EQ(failures_.size(), 1u);
        // The text passed to OnOpenFailed is the same as LastErrMsg, and both name the path and
        // the expected reason.
        EXPECT_EQ(failure(), player_->LastErrMsg());
        EXPECT_NE(player_->LastErrMsg().find(c.path), std::string::npos) << player_->LastErrMsg();
        EXPECT_NE(player_->LastErrMsg().find(c.reason), std::string::npos) << player_->LastErrMsg();
        EXPECT_TRUE(opened_.empty());
        EXPECT_FALSE(player_->IsOpen());
        EXPECT_EQ(player_->CurrentFrame().width, 0);
        // Resume, Seek and Pause with no file open must return and leave the player usable for the
        // next case.
        player_->Resume();
        player_->Seek(1000000, SeekFlags::none, SeekWait::wait_for_seek_end);
        player_->Pause();
    }
    // A good file opens after them.
    EXPECT_TRUE(open(clips_->colours, OpenStart::paused));
}

TEST_F(PlayerTest, FileCutShortWithItsIndexInFrontPlaysToWhereItEnds) {
    const velmora::testing::TempDir dir;
    const std::string whole = dir.file("front.mp4");
    // +faststart puts the index in front, so cutting the end off keeps it.
    ASSERT_TRUE(testing::make_colour_clip(whole, true, "-movflags +faststart"));
    const std::string truncated = dir.file("cut.mp4");
    const std::string bytes = velmora::testing::read_file(whole);
    // Keeps about the first 60 % of the bytes, so playback runs out before the 3 s the index
    // promises.
    velmora::testing::write_file(truncated, bytes.substr(0, bytes.size() * 6 / 10));
    ASSERT_TRUE(open(truncated, OpenStart::playing)) << player_->LastErrMsg();
    ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
    // Seeking past where the data stops and then back to the start must both return.
    player_->Seek(2900000, SeekFlags::none, SeekWait::wait_for_seek_end);
    player_->Seek(100000, SeekFlags::sfAny, SeekWait::wait_for_seek_end);
}

TEST_F(PlayerTest, StopIsHarmlessFromEveryStateAndTwice) {
    // Nothing open: nothing happens.
    player_->Stop(StopMode::wait_for_stop);
    ui_.pump();
    EXPECT_TRUE(states_.empty());
    EXPECT_EQ(player_->ScreenHandle(), nullptr);

    struct Step {
        const char* name;
        // Brings the player into the named state; the loop then stops it from there.
        std::function<void()> reach;
    };
    const std::vector<Step> steps = {
        {"paused", [&] { ASSERT_TRUE(open(clips_->colours, OpenStart::paused)); }},
        {"playing",
         [&] {
             ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
             ui_.pump_for(200ms);
         }},
        {"seeking",
         [&] {
             ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
             // no_wait, so the Stop below comes while the seek may still be under way.
             player_->Seek(2000000, SeekFlags::none, SeekWait::no_wait);
         }},
        {"ended",
         [&] {
             ASSERT_TRUE(open(clips_->short_clip, OpenStart::playing));
             ASSERT_TRUE(pump_until_state(TPlayState::psEnd, 10s));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.reach();
        ui_.pump();
        states_.clear();
        // The number of times the sink was cleared, to check that Stop clears it exactly once.
        const int cleared = sink_.seen().cleared;
        player_->Stop(StopMode::wait_for_stop);
        EXPECT_FALSE(player_->IsOpen());
        EXPECT_EQ(player_->CurrentFrame().width, 0);
        EXPECT_EQ(sink_.seen().cleared, cleared + 1);
        // Stop also empties the file information that AVProbe gave.
        EXPECT_TRUE(player_->AVProbe().FileInfoText.empty());
        // The second Stop must add nothing: the states below hold a single psStop.
        player_->Stop(StopMode::wait_for_stop);
        ui_.pump_for(50ms);
        EXPECT_EQ(states_, std::vector<TPlayState>{TPlayState::psStop});
        // The screen given to the last Open is kept after the stop, unlike before any open, when
        // it was nullptr.
        EXPECT_EQ(player_->ScreenHandle(), &sink_);
        // Nothing is shown after the stop.
        const int presented = sink_.seen().presented;
        // 100 ms with no new presentation: nothing was left to draw after the stop.
        ui_.pump_for(100ms);
        EXPECT_EQ(sink_.seen().presented, presented);
    }
}

TEST_F(PlayerTest, OpeningAnotherFileStopsTheFirstAndDropsItsLateReports) {
    ASSERT_TRUE(open(clips_->short_clip, OpenStart::playing));
    ui_.pump_for(300ms);
    // Reports of the first file still queued when the second opens must not reach the window.
    player_->Stop(StopMode::no_wait);
    positions_.clear();
    states_.clear();
    ASSERT_TRUE(player_->Open(clips_->colours, &sink_, OpenStart::paused));
    ui_.pump_for(1500ms);
    // Only the first file's stop and the second file's paused state arrive after the clear.
    EXPECT_EQ(states_, (std::vector<TPlayState>{TPlayState::psStop, TPlayState::psPause}));
    for (int64_t position : positions_) {
        // The only position allowed is the paused second file's start; any other would be a late
        // report of the first file.
        EXPECT_EQ(position, 0);  // only the paused second file's start
    }
    EXPECT_TRUE(testing::near(testing::centre_of(player_->CurrentFrame()), kRed));
}

TEST_F(PlayerTest, UpdateScreenPositionShowsThePictureAgain) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::paused));
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    ui_.pump_for(100ms);
    const int presented = sink_.seen().presented;
    // Asks the player to put the current picture on the sink again; a new presentation must follow
    // within 2 s.
    player_->UpdateScreenPosition();
    ASSERT_TRUE(ui_.pump_until([&] { return sink_.seen().presented > presented; }, 2s));
}

TEST_F(PlayerTest, ReportsQueuedWhenThePlayerIsDestroyedAreDropped) {
    ASSERT_TRUE(open(clips_->colours, OpenStart::playing));
    // Sleeps without pumping, so the player's positions and states pile up in the queue.
    std::this_thread::sleep_for(300ms);
    player_.reset();
    positions_.clear();
    states_.clear();
    // Those reports run after the player is gone and must reach none of the handlers.
    ui_.pump();
    EXPECT_TRUE(positions_.empty());
    EXPECT_TRUE(states_.empty());
}

TEST_F(PlayerTest, LibrariesLoadFromAnyFolder) {
    // No libraries are loaded until LoadAVLib is called.
    EXPECT_FALSE(player_->AVLibLoaded());
    // A folder that does not exist still loads: LoadAVLib succeeds whatever folder it is given.
    EXPECT_TRUE(player_->LoadAVLib("/nonexistent/LibAV")) << player_->LastErrMsg();
    EXPECT_TRUE(player_->AVLibLoaded());
}

}  // namespace
}  // namespace velmora::media
