// Finding, run by run, the video bitrate that makes a whole file land within its target size.
//
// A file converted to a size counts when it holds between 93 % and 100 % of it. Encoders do not
// spend exactly the bitrate they are given, and some (SVT-AV1 over a few seconds) miss it by a
// third, so the conversion is checked before the file takes its name and, when it missed, run
// again at a bitrate found from the runs so far. The search knows nothing of encoders: it sees
// bitrates and the bytes they gave.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::media {

// Where a file's size stands against the target's window.
enum class SizeVerdict { within, above, below };

// One finished run at a target size.
struct SizedRun {
    int64_t video_bitrate = 0;  // bit/s the encoder was given
    int64_t video_bytes = 0;    // bytes of its video packets
    int64_t file_bytes = 0;     // the whole file: video, audio and container
};

class SizeSearch {
  public:
    explicit SizeSearch(int64_t target_bytes);

    int64_t target_bytes() const { return target_bytes_; }
    // The window: 93 % of the target up to the target itself.
    int64_t lowest_bytes() const;
    int64_t highest_bytes() const { return target_bytes_; }
    SizeVerdict verdict(int64_t file_bytes) const;

    void record(const SizedRun& run);
    const std::vector<SizedRun>& runs() const { return runs_; }

    // The video bitrate of the next run, aimed at the middle of the window. Between the nearest
    // runs on either side of that aim when there are such and they lie far apart in bitrate;
    // else stepped from the run nearest to it (at most halved or doubled), whose bytes are
    // averaged with those of the runs close to it in bitrate: an encoder's noise (SVT-AV1 on a
    // short source) then weighs less than its answer. Needs a recorded run.
    int64_t next_bitrate() const;

    // Whether the encoder spends no more on this source however much it is given: a run at half
    // as much bitrate again as another gave hardly more bytes, both too few for the window.
    bool encoder_saturated() const;

  private:
    // The video bytes that give a file in the middle of the window, audio and container as
    // the last run had them.
    double aimed_video_bytes() const;

    int64_t target_bytes_;
    std::vector<SizedRun> runs_;
};

}  // namespace velmora::media
