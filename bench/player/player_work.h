// The playback benchmark's clock-free mode: the work the player does for every picture.
#pragma once

#include <string>

namespace velmora::bench {

// How the pictures are decoded in the work mode.
struct WorkChoice {
    std::string detail = "auto";     // auto: as the player chooses for the display; full
    std::string threads = "player";  // as the player decodes; one; auto (a thread per core)
};

// Decodes every picture of the file's video as the player does, turns it upright, scales it
// into display_width x display_height and copies it as the pane does, as fast as it goes;
// prints the processor time per picture and what that makes of one core at the video's frame
// rate. Returns the exit status.
int run_work(const std::string& path, int display_width, int display_height,
             const WorkChoice& choice);

}  // namespace velmora::bench
