// The preview player on files that used to freeze or crash it: tiny and odd picture sizes in
// every pixel format, still pictures and one-picture videos, a wild timestamp, and opens that
// are slow or overtaken by the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/player.h"
#include "player_test_support.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;
using testing::UiQueue;

// Each test owns one Player whose callbacks come through ui_. They are only seen while the test
// pumps ui_, which is why every wait below is a pump_until or a pump_for.
class PlayerAnyFileTest : public ::testing::Test {
  protected:
    // By default the player opens files with open_player_input. Tests that need a held open call
    // make_player again with their own opener.
    void SetUp() override { make_player(open_player_input); }
    void TearDown() override {
        // The player goes first, and then the queue is pumped once more, so anything it posted
        // runs while the fixture's vectors still exist.
        player_.reset();
        ui_.pump();
    }

    // A player that opens its inputs with opener; the window's answer to the end: back to the
    // start, paused.
    void make_player(InputOpener opener) {
        // ui_.poster() is how the player hands its callbacks back to the test's thread.
        player_ = std::make_unique<Player>(ui_.poster(), std::move(opener));
        player_->OnFileOpen = [this](int64_t duration, int width, int height, int& screen_width,
                                     int& screen_height) {
            // One entry is added per successful open. Tests compare opened_.size() against the
            // count before an open to tell whether it came.
            opened_.push_back({duration, width, height});
            // When display_width_ is 0, the player's own screen size is left as it is. Otherwise
            // both out parameters are overwritten, for example 7 x 5 in the picture size test.
            if (display_width_ > 0) {
                screen_width = display_width_;
                screen_height = display_height_;
            }
        };
        player_->OnPosition = [this](int64_t pts) { positions_.push_back(pts); };
        player_->OnState = [this](TPlayState state) {
            states_.push_back(state);
            // Each end appends one psEnd to states_, and ends() counts those. After the seek and
            // the pause, a well-behaved player rests at the start rather than ending again.
            if (state == TPlayState::psEnd) {
                player_->Seek(0, SeekFlags::sfAny, SeekWait::no_wait);
                player_->Pause();
            }
        };
        player_->OnOpenFailed = [this](const std::string& text) { failures_.push_back(text); };
    }
    // Opens and waits for the file to be read; true when OnFileOpen came.
    bool open(const std::string& path, OpenStart start) {
        // The counts are taken before Open, so only a callback from this open counts, not one left
        // over from an earlier open.
        const size_t opened = opened_.size();
        const size_t failed = failures_.size();
        // When Open itself refuses, nothing is waited for.
        if (!player_->Open(path, &sink_, start)) {
            return false;
        }
        // This waits up to 10 seconds for either answer. A failure ends the wait early and returns
        // false; its text is then failures_.back().
        ui_.pump_until([&] { return opened_.size() > opened || failures_.size() > failed; }, 10s);
        return opened_.size() > opened;
    }
    // This counts every psEnd since the test began, not since the last play.
    long ends() const { return std::count(states_.begin(), states_.end(), TPlayState::psEnd); }
    // Because ends() is cumulative, count is a running total: a second play waits for 2.
    bool pump_until_ends(long count, std::chrono::milliseconds timeout = 10s) {
        return ui_.pump_until([&] { return ends() >= count; }, timeout);
    }

    struct Opened {
        int64_t duration;
        int width;
        int height;
    };

    // This is the per-test folder that the generated files are written into.
    velmora::testing::TempDir dir_;
    UiQueue ui_;
    RecordingSink sink_;
    std::unique_ptr<Player> player_;
    // A value of 0 means OnFileOpen keeps the player's screen size. The picture size test sets 7 x
    // 5.
    int display_width_ = 0;
    int display_height_ = 0;
    std::vector<Opened> opened_;
    std::vector<int64_t> positions_;
    std::vector<TPlayState> states_;
    std::vector<std::string> failures_;
};

// Red within testing::near's tolerance, not an exact match.
bool reddish(const testing::Rgb& colour) {
    return testing::near(colour, testing::kRed);
}

// Exact equality of all three channels, which a grey-only pixel format should give.
bool grey(const testing::Rgb& colour) {
    return colour.r == colour.g && colour.g == colour.b;
}

struct PictureCase {
    int width;
    int height;
    const char* pixel_format;
    bool colour;  // false: grey levels only
};

class PlayerPictureSizeTest : public PlayerAnyFileTest,
                              public ::testing::WithParamInterface<PictureCase> {};

// Each file holds three red pictures. The snapshot must keep the picture's own size, while the
// sink must see the 7 x 5 display size. This is checked once paused on the first picture, and
// again after playing to the end, when the window's answer has sent the player back to the start.
TEST_P(PlayerPictureSizeTest, OpensPlaysAndSnapshotsEverySizeAndPixelFormat) {
    const PictureCase& c = GetParam();
    const std::string file = dir_.file("tiny.nut");
    ASSERT_TRUE(velmora::testing::make_red_picture(file, c.width, c.height, c.pixel_format, 3));
    // An odd display, a line narrower than the scaler's blocks.
    display_width_ = 7;
    display_height_ = 5;
    ASSERT_TRUE(open(file, OpenStart::paused)) << (failures_.empty() ? "" : failures_[0]);
    EXPECT_EQ(opened_[0].width, c.width);
    EXPECT_EQ(opened_[0].height, c.height);
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first picture" : "after the end");
        const RgbPicture snapshot = player_->CurrentFrame();
        ASSERT_EQ(snapshot.width, c.width);
        ASSERT_EQ(snapshot.height, c.height);
        // Three bytes per pixel with no row padding: 17 x 9 gives 459 bytes.
        ASSERT_EQ(snapshot.rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
        const testing::Rgb centre = testing::centre_of(snapshot);
        EXPECT_TRUE(c.colour ? reddish(centre) : grey(centre))
            << centre.r << "," << centre.g << "," << centre.b;
        const RecordingSink::Seen seen = sink_.seen();
        EXPECT_EQ(seen.width, 7);
        EXPECT_EQ(seen.height, 5);
        if (round == 0) {
            player_->Resume();
            ASSERT_TRUE(pump_until_ends(1));
        }
    }
}

std::vector<PictureCase> picture_cases() {
    // Six sizes by six formats make 36 cases. Only gray is checked for grey rather than red.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 5}, {6, 4}, {10, 2}, {17, 9}};
    const std::pair<const char*, bool> formats[] = {{"yuv420p", true}, {"yuv444p", true},
                                                    {"gray", false},   {"rgb24", true},
                                                    {"pal8", true},    {"bgr8", true}};
    std::vector<PictureCase> cases;
    for (const auto& [width, height] : sizes) {
        for (const auto& [format, colour] : formats) {
            cases.push_back({width, height, format, colour});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlayerPictureSizeTest, ::testing::ValuesIn(picture_cases()),
                         [](const auto& test_case) {
                             const PictureCase& c = test_case.param;
                             // Names such as "17x9_pal8" or "1x1_yuv420p".
                             return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
                                    c.pixel_format;
                         });

struct OnePictureCase {
    const char* name;
    const char* file_name;
    // ffmpeg arguments before the output; empty: a red picture of 40 x 30 in pixel_format.
    const char* ffmpeg_args;
    const char* pixel_format;
    // This is passed to make_red_picture as its picture count. It is 0 for the stills and 1 for
    // the one-picture videos.
    int frames;
};

void PrintTo(const OnePictureCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayerOnePictureTest : public PlayerAnyFileTest,
                             public ::testing::WithParamInterface<OnePictureCase> {};

TEST_P(PlayerOnePictureTest, ShowsItsPictureAndEndsOnceEachTimeItPlays) {
    const OnePictureCase& c = GetParam();
    const std::string file = dir_.file(c.file_name);
    // Non-empty ffmpeg_args take precedence: pixel_format and frames are then unused.
    if (*c.ffmpeg_args != '\0') {
        ASSERT_TRUE(velmora::testing::run_ffmpeg(c.ffmpeg_args, file));
    } else {
        ASSERT_TRUE(velmora::testing::make_red_picture(file, 40, 30, c.pixel_format, c.frames));
    }
    ASSERT_TRUE(open(file, OpenStart::paused)) << (failures_.empty() ? "" : failures_[0]);
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));
    EXPECT_TRUE(reddish(testing::centre_of(player_->CurrentFrame())));

    player_->Resume();
    ASSERT_TRUE(pump_until_ends(1));
    // Back at the start, paused, the picture still shown: the player rests there. A player
    // that ended again and again would be sent back again and again within this time.
    const int64_t shown = player_->Figures().shown_frames;
    ui_.pump_for(500ms);
    EXPECT_EQ(ends(), 1);
    EXPECT_LE(player_->Figures().shown_frames, shown + 1);
    EXPECT_TRUE(player_->IsPaused());
    EXPECT_TRUE(reddish(testing::centre_of(player_->CurrentFrame())));

    // Played again, it ends again, once.
    player_->Resume();
    // The total becomes 2 after the second play. The extra 200 ms of pumping shows that no third
    // end follows.
    ASSERT_TRUE(pump_until_ends(2));
    ui_.pump_for(200ms);
    EXPECT_EQ(ends(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerOnePictureTest,
    ::testing::Values(OnePictureCase{"png", "still.png", "", "rgb24", 0},
                      OnePictureCase{"jpeg", "still.jpg", "", "yuvj420p", 0},
                      OnePictureCase{"bmp", "still.bmp", "", "bgr24", 0},
                      OnePictureCase{"one_raw_picture", "one.nut", "", "yuv420p", 1},
                      OnePictureCase{"one_h264_picture_with_sound", "one.mp4",
                                     "-f lavfi -i color=c=red:size=40x30:rate=25 -f lavfi -i "
                                     "sine=duration=0.04 -frames:v 1 -c:v libx264 -pix_fmt "
                                     "yuv420p -c:a aac",
                                     "", 1}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PlayerAnyFileTest, AWildTimestampIsPassedOverAndTheEndComes) {
    const std::string file = dir_.file("wild.ts");
    ASSERT_TRUE(velmora::testing::make_wild_timestamp_clip(file));
    ASSERT_TRUE(open(file, OpenStart::playing)) << (failures_.empty() ? "" : failures_[0]);
    const int64_t duration = opened_[0].duration;
    // The player's duration must fall between 2,500,000 and 4,000,000, which rules out a duration
    // stretched by the wild timestamp.
    ASSERT_GT(duration, 2500000);
    ASSERT_LT(duration, 4000000);
    ASSERT_TRUE(pump_until_ends(1, 15s));
    // The time shown went on through the file and never left it.
    ASSERT_FALSE(positions_.empty());
    // With a duration of 3,000,000, for example, some position must pass 2,400,000, yet none may
    // exceed 3,000,000.
    EXPECT_GT(*std::max_element(positions_.begin(), positions_.end()), duration * 8 / 10);
    for (int64_t position : positions_) {
        EXPECT_LE(position, duration);
    }
}

// An opener that holds the open until it is told to stop, or until it is let go, and then
// opens the file for real.
class HeldOpener {
  public:
    // The lambda captures this, so the HeldOpener must outlive every call to it. entered_ is
    // counted and announced before the wait, so a test can see that the player's open has begun.
    InputOpener opener() {
        return [this](const std::string& path, std::string& error_text,
                      const std::atomic<bool>* stop) {
            std::unique_lock lock(mutex_);
            ++entered_;
            changed_.notify_all();
            // Bounded, so that a player that never stops it cannot hang the test.
            changed_.wait_for(lock, 20s, [&] { return released_ || (honour_stop_ && *stop); });
            saw_stop_ = stop->load();
            ++returned_;
            lock.unlock();
            // When the stop is honoured, an empty InputContextPtr with error text is returned.
            // Otherwise the real open runs with no stop flag, so it completes whatever the player
            // asked.
            if (saw_stop_ && honour_stop_) {
                error_text = "Stopped while opening " + path;
                return InputContextPtr();
            }
            return open_player_input(path, error_text, nullptr);
        };
    }
    // Whether the stop flag wakes it (else only release() does).
    void honour_stop(bool honour) { honour_stop_ = honour; }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int entered() const {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    int returned() const {
        std::lock_guard lock(mutex_);
        return returned_;
    }
    bool saw_stop() const {
        std::lock_guard lock(mutex_);
        return saw_stop_;
    }
    // The stop flag is set from another thread without the mutex: look again now and then.
    void poke() {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    int returned_ = 0;
    bool released_ = false;
    bool saw_stop_ = false;
    // This is atomic because the test thread sets it while the opener's thread reads it outside
    // the mutex.
    std::atomic<bool> honour_stop_{true};
};

TEST_F(PlayerAnyFileTest, StopDuringASlowOpenEndsItAndDropsIt) {
    const std::string clip = dir_.file("clip.nut");
    ASSERT_TRUE(velmora::testing::make_red_picture(clip, 40, 30, "yuv420p", 5));
    HeldOpener held;
    make_player(held.opener());
    // Open returns at once, although the opener is still blocked.
    ASSERT_TRUE(player_->Open(clip, &sink_, OpenStart::paused));
    // The window's thread is free while the file is read: nothing to show yet.
    EXPECT_TRUE(player_->IsOpening());
    EXPECT_TRUE(player_->IsOpen());
    EXPECT_EQ(player_->CurrentFrame().width, 0);
    EXPECT_FALSE(player_->WaitForFirstPicture(0ms));
    // The opener is now known to be waiting inside, so the Stop below happens during the open.
    ASSERT_TRUE(ui_.pump_until([&] { return held.entered() == 1; }, 5s));

    // Stop clears IsOpen and IsOpening right away, while the opener is still inside.
    player_->Stop(StopMode::wait_for_stop);
    EXPECT_FALSE(player_->IsOpen());
    EXPECT_FALSE(player_->IsOpening());
    ASSERT_TRUE(ui_.pump_until(
        [&] {
            // This wakes the wait so that it re-checks the stop flag; nothing else notifies the
            // wait when the flag is set.
            held.poke();
            return held.returned() == 1;
        },
        5s));
    EXPECT_TRUE(held.saw_stop());
    ui_.pump_for(100ms);
    // The stopped open brings no OnFileOpen, no failure and no picture; its only state is psStop.
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(states_, std::vector<TPlayState>{TPlayState::psStop});
    EXPECT_EQ(sink_.seen().presented, 0);
}

TEST_F(PlayerAnyFileTest, TheLateResultOfAnOvertakenOpenIsDropped) {
    const std::string first = dir_.file("first.nut");
    const std::string second = dir_.file("second.nut");
    ASSERT_TRUE(velmora::testing::make_red_picture(first, 40, 30, "yuv420p", 5));
    ASSERT_TRUE(velmora::testing::make_red_picture(second, 24, 18, "yuv420p", 5));
    HeldOpener held;
    // With this set, the first opener finishes only on release(), and then opens its file for
    // real.
    held.honour_stop(false);  // a read that finishes although it was told to stop
    make_player([&held](const std::string& path, std::string& error_text,
                        const std::atomic<bool>* stop) {
        // Only the first file is held; the second opens at once through the real opener.
        return path.find("first") != std::string::npos ? held.opener()(path, error_text, stop)
                                                       : open_player_input(path, error_text, stop);
    });
    ASSERT_TRUE(player_->Open(first, &sink_, OpenStart::paused));
    ASSERT_TRUE(ui_.pump_until([&] { return held.entered() == 1; }, 5s));
    // The second file opens and shows its picture while the first open is still held.
    ASSERT_TRUE(open(second, OpenStart::paused));
    ASSERT_TRUE(player_->WaitForFirstPicture(5s));

    held.release();
    ASSERT_TRUE(ui_.pump_until([&] { return held.returned() == 1; }, 5s));
    ui_.pump_for(200ms);
    // After the first open returns, only the 24-wide second file has opened and is shown. The late
    // result of the first adds no open, no failure and no state of its own.
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].width, 24);
    EXPECT_EQ(player_->CurrentFrame().width, 24);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(states_, std::vector<TPlayState>({TPlayState::psStop, TPlayState::psPause}));
}

}  // namespace
}  // namespace velmora::media
