// Decoding one picture of a file again, at its full size and with every detail, for a snapshot
// of what the preview shows when the preview's decoder leaves work out.
#pragma once

#include <cstdint>
#include <string>

#include "media/av_holders.h"
#include "media/player_input.h"

namespace velmora::media {

// The picture of the video stream stream_index whose best-effort timestamp (in the stream's
// time base) is timestamp: the file is opened again with opener, read from the key frame at
// or before the picture, and the picture decoded with full detail, given its display aspect
// and turned upright as the player shows it. When no picture has exactly that timestamp, the
// last one before it. Null with error_text when the file cannot be read again or the picture
// is not found.
FramePtr decode_full_picture(const std::string& path, const InputOpener& opener, int stream_index,
                             int64_t timestamp, std::string& error_text);

}  // namespace velmora::media
