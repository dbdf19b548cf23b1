// A preset's output options as the window gives them, for tests that run the catalogue.
#pragma once

#include <filesystem>

#include "media/options.h"

namespace velmora::testing {

// The options of preset code with its lists' preselected entries for source, written into
// folder under the name the window would give it (any file there disregarded).
velmora::media::TOutputOptions preset_output(int code, const std::filesystem::path& source,
                                             const std::filesystem::path& folder);

}  // namespace velmora::testing
