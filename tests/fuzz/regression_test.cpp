// Mutants the fuzz test found faults with, each kept as its clip and the one mutation that
// mattered. Under the sanitizer build a fault ends the program; in any build a conversion that
// does not end trips the watchdog.
#include <gtest/gtest.h>

#include <cstdint>

#include "fuzz_case.h"
#include "mutation.h"
#include "support/temp_dir.h"

namespace velmora::testing::fuzz {
namespace {

class FoundBefore : public ::testing::Test {
  protected:
    // The clip of kind with the n-th field called name set to value, written as a file.
    Case damaged(const std::string& kind, const std::string& name, int n, uint64_t value) {
        const auto clip = make_clip(clip_kind(kind), dir_.path());
        EXPECT_FALSE(clip.empty()) << "ffmpeg could not make the " << kind << " clip";
        Bytes bytes = read_bytes(clip);
        EXPECT_TRUE(set_field(kind, bytes, name, n, value)) << kind << " has no field " << name;
        const Case c{kind + " with " + name + " set to " + std::to_string(value),
                     dir_.file(kind + "-damaged" + clip_kind(kind).extension)};
        EXPECT_TRUE(write_bytes(c.path, bytes));
        return c;
    }

    TempDir dir_;
    CaseRunner runner_;
};

// Each picture of the video stream lasted 4294967295/25 s: the frame-rate filter made copies
// of the first picture for more than five thousand years. Now the conversion ends at once: with
// a file, or (as the ffmpeg command, which refuses this file) with a text saying why none was
// kept, never as a success without the video the plan promised.
TEST_F(FoundBefore, AviWhoseVideoTimeScaleIsHugeEndsInAMoment) {
    const Case c = damaged("avi", "strh.scale", 0, 0xFFFFFFFFu);
    for (const int variant : {0, 1}) {
        const media::TranscodeResult result = runner_.convert(c, variant);
        EXPECT_TRUE(result.finished || (result.failed && !result.error_text.empty()))
            << result.error_text;
    }
}

// The play duration in the ASF header was 2^63 (as 100 ns units): the seek to its middle
// made the sound's skip to the target overflow.
TEST_F(FoundBefore, AsfWhosePlayDurationIsHugePlaysAndSeeks) {
    runner_.play(damaged("wmv", "asf.play_duration", 0, uint64_t{1} << 63));
}

// A sound header claiming 1073785924 Hz: the player asked the sound device for that rate and
// counted its bytes per second in an int that overflowed.
TEST_F(FoundBefore, WavWhoseSampleRateIsHugePlays) {
    runner_.play(damaged("wav", "format.sample_rate", 0, 1073785924u));
}

TEST_F(FoundBefore, OggWhoseVorbisRateIsHugePlays) {
    runner_.play(damaged("ogg", "vorbis.rate", 0, 1073785924u));
}

}  // namespace
}  // namespace velmora::testing::fuzz
