// The look at a written output before a conversion is called done: the file is there with
// content, libavformat opens it, it holds the streams the conversion wrote, and it lasts about
// as long as what was converted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AVInputFormat;

namespace velmora::media {

struct OutputExpectation {
    bool video = false;       // a video stream (a cover picture does not count)
    bool audio = false;       // an audio stream
    int64_t duration_us = 0;  // how long it should last; <= 0: unknown
    int64_t frame_us = 0;     // how long one of its video frames lasts; 0: no video
    std::string format;       // the muxer that wrote it (AVOutputFormat name); empty: unknown
};

// The demuxer that reads what the muxer of that name writes: the one of the same name, else the
// one that reads the muxer's variant of a container (ADTS, MPEG program streams for discs, the
// MP4 family, ...). Null when none is known.
const AVInputFormat* demuxer_for_muxer(const std::string& muxer);

// Whether a file lasting actual_us is near enough expected_us: within a tenth, never closer than
// a second (encoder delay, short clips), and one frame of frame_us more (a frame rate below the
// source's rounds the length to whole frames). Unknown (<= 0) agrees.
bool durations_agree(int64_t expected_us, int64_t actual_us, int64_t frame_us = 0);

// Checks the file at path, read with the demuxer of expected.format (guessed from the file's
// content when that is unknown). Empty when it is sound, else a sentence of what is wrong.
std::string check_output_file(const std::string& path, const OutputExpectation& expected);

// For tests: called with the path of every finished output just before it is checked, so that
// a test can damage it. An empty function removes the hook.
void set_output_check_hook(std::function<void(const std::string& path)> hook);

// Calls the hook, when one is set.
void run_output_check_hook(const std::string& path);

}  // namespace velmora::media
