// `velmora --convert`: converting files without the window, with a preset's settings as adding
// the files in the window gives them.
#pragma once

#include "app/command_line.h"

namespace velmora::app {

// The switch of the mode.
inline constexpr const char* kConvertSwitch = "--convert";

// The help text of the mode, for --help and for a refused --convert.
extern const char* const kConvertHelp;

// Converts as the request asks (argv: the program's, for its name): progress on standard output
// (redrawn in place on a terminal, otherwise one line per task and second) and a summary, unless
// quiet; each skipped file and failed task once on standard error. Exit status 0 when every file
// was converted, 1 when a file was skipped, a task failed or standard output could not be
// written, 2 when the output folder cannot be made or a picked entry is not offered.
int run_convert_command(const ConvertRequest& request, char** argv);

}  // namespace velmora::app
