// What the fuzz test does with one damaged file: probe it, convert it in this process, play
// it; each step under a watchdog, each failure checked for a text.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "media/player.h"
#include "media/transcode.h"
#include "media_player/player_test_support.h"

namespace velmora::testing::fuzz {

// Ends the program with a message naming the step when a step outlasts its bound: a hang is a
// failure, and the stack of a stuck call is not worth waiting for. Also names the step when a
// sanitizer ends the program.
class Watchdog {
  public:
    // Watches one step for as long as it lives.
    class Stage {
      public:
        Stage(std::string what, std::chrono::milliseconds bound);
        ~Stage();
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;
    };
};

// One file to try and the name it is reported by.
struct Case {
    std::string name;
    std::string path;
};

// Runs the steps on cases one after another, with one player for all of them as the preview
// pane has.
class CaseRunner {
  public:
    CaseRunner();
    ~CaseRunner();
    CaseRunner(const CaseRunner&) = delete;
    CaseRunner& operator=(const CaseRunner&) = delete;

    // Probes, converts (into an output chosen by variant: avi with MPEG-4 and MP3 when even,
    // mp4 with H.264 and AAC when odd) and plays the file; failures are reported as GoogleTest
    // failures naming the case.
    void run(const Case& c, int variant);
    void probe(const Case& c);
    media::TranscodeResult convert(const Case& c, int variant);
    void play(const Case& c);

  private:
    media::testing::UiQueue ui_;
    media::testing::RecordingSink sink_;
    std::unique_ptr<media::Player> player_;
    bool opened_ = false;
    bool failed_ = false;
    std::string failure_;
    int64_t duration_ = 0;
    std::string output_folder_;
};

}  // namespace velmora::testing::fuzz
