// The program's command line, read the GNU way with QCommandLineParser: "--out=DIR" and
// "--out DIR" alike, "-qv" is "-q -v", "--" ends the options, and an option the program does not
// know is refused rather than passed to the window. The hidden worker modes are told apart
// before this (main.cpp), so a worker never pays for it.
#pragma once

#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

#include "presets/option_tables.h"

namespace velmora::app {

// What the command line asks the program to do.
enum class ProgramMode { window, convert, list_presets, help, version, refused };

// How much --convert prints: errors only, progress and a summary, or also each file's
// description and output.
enum class Verbosity { quiet, normal, verbose };

// The form of --list-presets.
enum class ListingFormat { tab_separated, json };

// Which usage text explains a refused command line.
enum class UsageHint { program, convert };

// An entry of an option list picked on the command line ("--resolution 1280*720").
struct EntryPick {
    presets::OptionList list;
    std::string switch_name;
    std::string entry;
};

// What --convert is asked to do.
struct ConvertRequest {
    int preset_code = 0;
    std::string output_folder;  // empty: the window's
    int threads = 1;
    std::vector<EntryPick> picks;  // list by list, each list's in the order given
    std::vector<std::string> files;
    Verbosity verbosity = Verbosity::normal;
};

struct CommandLine {
    ProgramMode mode = ProgramMode::window;
    QStringList named_paths;  // window: the files and folders to add
    ListingFormat listing_format = ListingFormat::tab_separated;
    ConvertRequest convert;
    // ProgramMode::refused: what is wrong, and which usage explains it.
    std::string problem;
    UsageHint hint = UsageHint::program;
};

// Reads the arguments as the program received them (the first is the program's own name). File
// names and folders keep their bytes, also when they are not UTF-8.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The text of --help.
void write_help(std::ostream& out);

// What a refused command line prints on standard error: the problem and where to find help.
void write_refusal(const CommandLine& command_line, std::ostream& err);

}  // namespace velmora::app
