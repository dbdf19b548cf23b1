// Plays one file for its whole length and prints how much processor time the playback took
// and how smoothly the pictures came:
//   player_bench <file> [drop|pane|paused] [<width>x<height>] [<pictures in the file>]
//   drop: the sink throws every picture away (the player still scales to the display size).
//   pane: the sink copies every picture, as the preview pane does.
//   paused: opens the file paused and waits 10 s, for the cost of an idle open file.
//   work: no playback and no clock: decodes and scales every picture as the player does, as
//     fast as it goes (player_work.h); VELMORA_BENCH_DETAIL=full and VELMORA_BENCH_THREADS=one
//     change how it decodes, to compare.
// The display size is 200 x 124 (the preview pane's smallest) unless given. With the number of
// pictures in the file it also prints how many of them were never shown.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "media/player.h"
#include "player_work.h"

namespace {

using namespace std::chrono_literals;
using velmora::media::VideoPicture;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class BenchSink : public velmora::media::VideoSink {
  public:
    explicit BenchSink(bool copy) : copy_(copy) {}
    void present(const VideoPicture& picture) override {
        if (copy_) {
            std::lock_guard lock(mutex_);
            const size_t size = static_cast<size_t>(picture.stride_bytes) * picture.height;
            copy_buffer_.resize(size);
            std::memcpy(copy_buffer_.data(), picture.lines, size);
        }
        const auto now = std::chrono::steady_clock::now();
        if (presented_ > 0) {
            const double gap_ms = std::chrono::duration<double, std::milli>(now - last_).count();
            if (gap_ms > longest_gap_ms_) {
                longest_gap_ms_ = gap_ms;
            }
        }
        last_ = now;
        ++presented_;
    }
    void clear() override {}
    int presented() const { return presented_; }
    double longest_gap_ms() const { return longest_gap_ms_; }

  private:
    bool copy_;
    std::mutex mutex_;
    std::vector<uint8_t> copy_buffer_;
    int presented_ = 0;  // presenter thread only while playing
    double longest_gap_ms_ = 0;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [drop|pane|paused|work] [<w>x<h>] [<pictures>]\n",
                     argv[0]);
        return 2;
    }
    const std::string mode = argc > 2 ? argv[2] : "drop";
    int display_width = 200;
    int display_height = 124;
    if (argc > 3 && (std::sscanf(argv[3], "%dx%d", &display_width, &display_height) != 2 ||
                     display_width <= 0 || display_height <= 0)) {
        std::fprintf(stderr, "bad display size %s\n", argv[3]);
        return 2;
    }
    const long long file_pictures = argc > 4 ? std::atoll(argv[4]) : -1;
    if (mode == "work") {
        velmora::bench::WorkChoice choice;
        if (const char* detail = std::getenv("VELMORA_BENCH_DETAIL")) {
            choice.detail = detail;
        }
        if (const char* threads = std::getenv("VELMORA_BENCH_THREADS")) {
            choice.threads = threads;
        }
        return velmora::bench::run_work(argv[1], display_width, display_height, choice);
    }
    std::mutex queue_mutex;
    std::condition_variable queue_changed;
    std::deque<std::function<void()>> queue;
    velmora::media::Player player([&](std::function<void()> handler) {
        std::lock_guard lock(queue_mutex);
        queue.push_back(std::move(handler));
        queue_changed.notify_one();
    });
    bool ended = false;
    bool opened = false;
    std::string open_error;
    int64_t duration_us = 0;
    player.OnFileOpen = [&](int64_t duration, int, int, int& width, int& height) {
        duration_us = duration;
        width = display_width;
        height = display_height;
        opened = true;
    };
    int64_t position_us = 0;
    player.OnPosition = [&](int64_t position) { position_us = std::max(position_us, position); };
    player.OnOpenFailed = [&](const std::string& text) { open_error = text; };
    player.OnState = [&](velmora::media::TPlayState state) {
        ended = ended || state == velmora::media::TPlayState::psEnd;
    };
    // Waits up to wait for events the player posted and runs them, as the window's thread
    // does: it wakes when there is something to do, not on a timer.
    const auto run_posted = [&](std::chrono::milliseconds wait) {
        std::deque<std::function<void()>> now;
        {
            std::unique_lock lock(queue_mutex);
            queue_changed.wait_for(lock, wait, [&] { return !queue.empty(); });
            now.swap(queue);
        }
        for (auto& handler : now) {
            handler();
        }
    };
    BenchSink sink(mode == "pane");
    const double cpu_start = cpu_seconds();
    const auto wall_start = std::chrono::steady_clock::now();
    const bool idle = mode == "paused";
    // As the window does: open paused (the file is read on the player's thread), then play.
    if (!player.Open(argv[1], &sink, velmora::media::OpenStart::paused)) {
        std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
        return 1;
    }
    while (!opened && open_error.empty() && std::chrono::steady_clock::now() < wall_start + 10s) {
        run_posted(10ms);
    }
    if (!opened) {
        std::fprintf(stderr, "%s\n",
                     open_error.empty() ? "the file did not open in 10 s" : open_error.c_str());
        return 1;
    }
    player.WaitForFirstPicture(5s);
    const double cpu_at_play = cpu_seconds();
    const auto play_start = std::chrono::steady_clock::now();
    if (!idle) {
        player.Resume();
    }
    const auto limit =
        std::chrono::steady_clock::now() +
        (idle ? std::chrono::microseconds(10s) : std::chrono::microseconds(duration_us) + 10s);
    while (!ended && std::chrono::steady_clock::now() < limit) {
        run_posted(100ms);
    }
    const auto play_end = std::chrono::steady_clock::now();
    const double cpu_playing = cpu_seconds() - cpu_at_play;
    const double wall = std::chrono::duration<double>(play_end - wall_start).count();
    const double playing = std::chrono::duration<double>(play_end - play_start).count();
    const velmora::media::PlaybackFigures figures = player.Figures();
    player.Stop(velmora::media::StopMode::wait_for_stop);
    const double cpu = cpu_seconds() - cpu_start;
    // The share of one core: the processor time of all the player's threads while playing,
    // over the length of media played. On a busy machine the playback may take longer than
    // the media lasts; over the time it took (per_wall) the share then looks smaller.
    const double media_played = (ended ? duration_us : position_us) / 1e6;
    std::printf(
        "mode=%s display=%dx%d media=%.2fs wall=%.2fs cpu=%.2fs playing=%.2fs "
        "cpu_of_one_core=%.1f%% per_wall=%.1f%% ended=%s\n",
        mode.c_str(), display_width, display_height, duration_us / 1e6, wall, cpu, playing,
        media_played > 0 ? 100.0 * cpu_playing / media_played : 0.0,
        playing > 0 ? 100.0 * cpu_playing / playing : 0.0, ended ? "yes" : "no");
    std::printf("shown=%lld late=%lld dropped=%lld audio_underruns=%lld longest_gap=%.1fms",
                static_cast<long long>(figures.shown_frames),
                static_cast<long long>(figures.late_frames),
                static_cast<long long>(figures.dropped_frames),
                static_cast<long long>(figures.audio_underruns), sink.longest_gap_ms());
    if (file_pictures >= 0 && !idle) {
        std::printf(" not_shown=%lld", file_pictures - static_cast<long long>(sink.presented()));
    }
    std::printf("\n");
    return ended || idle ? 0 : 1;
}
