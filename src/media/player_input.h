// How the preview player opens its inputs: the converter's way, through media::open_input.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "media/av_holders.h"

namespace velmora::media {

// Opens an input with its stream information read; null with error_text when it cannot. It
// returns soon after *stop becomes true, and the flag outlives the input it returns. The
// player's own tests put slower or failing ones in the place of open_player_input.
using InputOpener = std::function<InputContextPtr(const std::string& path, std::string& error_text,
                                                  const std::atomic<bool>* stop)>;

// media::open_input on the bare path: local files only, with the protocol whitelist, special
// files refused.
InputContextPtr open_player_input(const std::string& path, std::string& error_text,
                                  const std::atomic<bool>* stop);

}  // namespace velmora::media
