// Reading the command line: the GNU forms that must be taken and the ones that must be refused,
// and what the progress of --convert looks like on a terminal and in a log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/convert_progress.h"

namespace velmora::app {
namespace {

using presets::OptionList;
using Args = std::vector<std::string>;

// Puts "velmora" in front as the program name, so each case lists only what follows it, and
// parse_command_line sees a full argument vector with the program name first.
CommandLine parse(Args arguments) {
    arguments.insert(arguments.begin(), "velmora");
    return parse_command_line(arguments);
}

// Command lines that are taken, and what they ask for.
struct TakenCase {
    // Shown by SCOPED_TRACE, so a failing expectation names the case it came from.
    const char* name;
    Args arguments;
    ProgramMode mode;
    // The defaults below are what a case expects when it leaves a field out: no preset (0), no
    // output folder, one thread, normal verbosity.
    int preset_code = 0;
    std::string output_folder;
    int threads = 1;
    // Expected files, in the order given, with any options taken out from between them.
    Args files;
    Verbosity verbosity = Verbosity::normal;
};

// Options may come after or between files. An option's value may follow as the next word or after
// "=", where only the first "=" splits, so "--out=x=y" gives the folder "x=y". After "--" every
// word is a file, even "-a.mp4" or "--quiet". The cases that are not convert name only their
// arguments and mode, because the test compares nothing else for them.
const TakenCase kTaken[] = {
    {"separate values",
     {"--convert", "--preset", "101", "--out", "o", "--threads", "3", "a.mp4"},
     ProgramMode::convert,
     101,
     "o",
     3,
     {"a.mp4"}},
    {"values after =",
     {"--convert", "--preset=101", "--out=o", "--threads=3", "a.mp4"},
     ProgramMode::convert,
     101,
     "o",
     3,
     {"a.mp4"}},
    {"options after the files",
     {"a.mp4", "--convert", "b.wav", "--preset", "100"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"a.mp4", "b.wav"}},
    {"-- ends the options",
     {"--convert", "--preset=100", "--", "-a.mp4", "--quiet"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"-a.mp4", "--quiet"}},
    {"a folder with = in its name",
     {"--convert", "--preset=100", "--out=x=y", "a"},
     ProgramMode::convert,
     100,
     "x=y",
     1,
     {"a"}},
    {"quiet",
     {"--convert", "-q", "--preset=100", "a"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"a"},
     Verbosity::quiet},
    {"quiet long",
     {"--convert", "--quiet", "--preset=100", "a"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"a"},
     Verbosity::quiet},
    {"verbose",
     {"--convert", "-v", "--preset=100", "a"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"a"},
     Verbosity::verbose},
    {"verbose long",
     {"--verbose", "--convert", "--preset=100", "a"},
     ProgramMode::convert,
     100,
     "",
     1,
     {"a"},
     Verbosity::verbose},
    {"window", {}, ProgramMode::window},
    {"window with files", {"a.mp4", "dir"}, ProgramMode::window},
    {"window with a file after --", {"--", "--help"}, ProgramMode::window},
    {"listing", {"--list-presets"}, ProgramMode::list_presets},
    {"listing as JSON", {"--json", "--list-presets"}, ProgramMode::list_presets},
    {"help", {"--help"}, ProgramMode::help},
    {"help short", {"-h"}, ProgramMode::help},
    {"help wins over a mode", {"--convert", "--help"}, ProgramMode::help},
    {"version", {"--version"}, ProgramMode::version},
};

// A wrong mode ends the whole test at that case, because ASSERT returns from the test body. The
// parser's problem text is printed to show why it chose another mode.
TEST(CommandLineTest, TakesTheGnuForms) {
    for (const TakenCase& taken : kTaken) {
        SCOPED_TRACE(taken.name);
        const CommandLine command_line = parse(taken.arguments);
        ASSERT_EQ(command_line.mode, taken.mode) << command_line.problem;
        // Only a convert request carries preset, folder, threads, files and verbosity, so other
        // modes are checked by their mode alone.
        if (taken.mode != ProgramMode::convert) {
            continue;
        }
        const ConvertRequest& request = command_line.convert;
        EXPECT_EQ(request.preset_code, taken.preset_code);
        EXPECT_EQ(request.output_folder, taken.output_folder);
        EXPECT_EQ(request.threads, taken.threads);
        EXPECT_EQ(request.files, taken.files);
        EXPECT_EQ(request.verbosity, taken.verbosity);
    }
}

TEST(CommandLineTest, TheWindowGetsItsFilesAndTheListingItsForm) {
    // In window mode "--" still ends the options, and the word after it keeps its leading dash as
    // a path.
    EXPECT_EQ(parse({"a.mp4", "--", "-b.mp4"}).named_paths,
              (QStringList{QStringLiteral("a.mp4"), QStringLiteral("-b.mp4")}));
    // Without --json the listing is tab-separated, and --json may come before or after
    // --list-presets.
    EXPECT_EQ(parse({"--list-presets"}).listing_format, ListingFormat::tab_separated);
    EXPECT_EQ(parse({"--list-presets", "--json"}).listing_format, ListingFormat::json);
}

TEST(CommandLineTest, ListEntriesArePickedInBothForms) {
    // The picks are given as resolution, aspect, video bitrate, yet they come back ordered
    // resolution, video bitrate, aspect. Each value is taken whole, spaces and non-ASCII text
    // included, whether it follows "=" or comes as the next word.
    const CommandLine command_line =
        parse({"--convert", "--preset=100", "--resolution=1280*720", "--aspect", "宽屏视频16:9模式",
               "--video-bitrate=1600 kbps", "a"});
    ASSERT_EQ(command_line.mode, ProgramMode::convert) << command_line.problem;
    const std::vector<EntryPick>& picks = command_line.convert.picks;
    // Checked first, so that the indexes 0 to 2 below are in range.
    ASSERT_EQ(picks.size(), 3u);
    // List by list, in the order of the option lists.
    EXPECT_EQ(picks[0].list, OptionList::Resolution);
    EXPECT_EQ(picks[0].switch_name, "--resolution");
    EXPECT_EQ(picks[0].entry, "1280*720");
    EXPECT_EQ(picks[1].list, OptionList::VideoBitrate);
    EXPECT_EQ(picks[1].entry, "1600 kbps");
    EXPECT_EQ(picks[2].list, OptionList::Aspect);
    EXPECT_EQ(picks[2].entry, "宽屏视频16:9模式");
}

TEST(CommandLineTest, FileNamesKeepTheirBytes) {
    // Latin-1 "é" as the file system may hold it: not UTF-8.
    const std::string latin1_file = "caf\xe9.mp4";
    const std::string latin1_folder = "d\xe9";
    const CommandLine command_line =
        parse({"--convert", "--preset=100", "--out=" + latin1_folder, latin1_file});
    ASSERT_EQ(command_line.mode, ProgramMode::convert) << command_line.problem;
    EXPECT_EQ(command_line.convert.files, Args{latin1_file});
    EXPECT_EQ(command_line.convert.output_folder, latin1_folder);
}

// Command lines that are refused, what the refusal says and which usage it points to.
struct RefusedCase {
    const char* name;
    Args arguments;
    // Searched for as a substring, so a case states only the telling part of the refusal, not any
    // prefix the parser adds.
    std::string problem;
    // Chooses which usage text write_refusal prints: the convert usage or the pointer to --help.
    UsageHint hint;
};

// "-preset" is read as a bundle of short options, so the first unknown letter is reported as "-p".
// "-qv" bundles both verbosity switches, and they clash. Threads are allowed from 1 to 19. Some
// refusals come with --convert present yet point to the program usage, such as "--convert=yes",
// because a value given to a switch is refused.
const RefusedCase kRefused[] = {
    {"unknown long option", {"--bogus"}, "unknown option: --bogus", UsageHint::program},
    {"unknown short option", {"-x", "a.mp4"}, "unknown option: -x", UsageHint::program},
    {"a long option with one dash", {"-preset", "101"}, "unknown option: -p", UsageHint::program},
    {"unknown options of --convert",
     {"--convert", "--preset=100", "--x", "a"},
     "unknown option: --x",
     UsageHint::convert},
    {"verbose without --convert",
     {"--verbose"},
     "--verbose/-v goes with --convert",
     UsageHint::program},
    {"-v without --convert",
     {"-v", "a.mp4"},
     "--verbose/-v goes with --convert",
     UsageHint::program},
    {"quiet without --convert", {"-q"}, "--quiet/-q goes with --convert", UsageHint::program},
    {"preset without --convert",
     {"--preset=101", "a.mp4"},
     "--preset goes with --convert",
     UsageHint::program},
    {"a list without --convert",
     {"--aspect=x"},
     "--aspect goes with --convert",
     UsageHint::program},
    {"json alone", {"--json"}, "--json goes with --list-presets", UsageHint::program},
    {"listing with a file",
     {"--list-presets", "a.mp4"},
     "--list-presets takes no file",
     UsageHint::program},
    {"two modes",
     {"--list-presets", "--convert", "--preset=100", "a"},
     "--convert and --list-presets cannot be given together",
     UsageHint::convert},
    {"no preset", {"--convert", "a.mp4"}, "--preset CODE is required", UsageHint::convert},
    {"unknown preset",
     {"--convert", "--preset=99", "a"},
     "unknown preset code: 99",
     UsageHint::convert},
    {"preset not a number",
     {"--convert", "--preset=1x", "a"},
     "unknown preset code: 1x",
     UsageHint::convert},
    {"preset without value",
     {"--convert", "a", "--preset"},
     "Missing value after '--preset'",
     UsageHint::convert},
    {"threads out of range",
     {"--convert", "--preset=100", "--threads=0", "a"},
     "--threads takes 1 to 19: 0",
     UsageHint::convert},
    {"no file", {"--convert", "--preset=100"}, "no file to convert", UsageHint::convert},
    {"quiet and verbose",
     {"--convert", "-qv", "--preset=100", "a"},
     "--quiet and --verbose cannot be given together",
     UsageHint::convert},
    {"a value given to a switch",
     {"--convert=yes", "--preset=100", "a"},
     "Unexpected value after '--convert'",
     UsageHint::program},
};

// For each case: the mode must be refused, the problem must hold the expected text, and the hint
// must match. Then write_refusal must print the usage text that the hint stands for.
TEST(CommandLineTest, RefusesWhatItCannotUse) {
    for (const RefusedCase& refusal : kRefused) {
        SCOPED_TRACE(refusal.name);
        const CommandLine command_line = parse(refusal.arguments);
        ASSERT_EQ(command_line.mode, ProgramMode::refused);
        EXPECT_NE(command_line.problem.find(refusal.problem), std::string::npos)
            << command_line.problem;
        EXPECT_EQ(command_line.hint, refusal.hint);
        std::ostringstream err;
        write_refusal(command_line, err);
        EXPECT_NE(err.str().find(refusal.hint == UsageHint::convert
                                     ? "Usage:\n  --convert --preset CODE"
                                     : "Try 'velmora --help' for more information."),
                  std::string::npos)
            << err.str();
    }
}

TEST(ConvertProgressTest, WidthCountsChineseTwiceAndCutsWholeCharacters) {
    // Width counts each Chinese character as two columns: "视频.mp4" is 2+2+4 = 8.
    EXPECT_EQ(display_width("abc"), 3);
    EXPECT_EQ(display_width("视频.mp4"), 8);
    // Cutting keeps whole characters: with 3 columns, "视" (2) fits but "视频" (4) does not, so the
    // result is "视". A limit past the width returns the text unchanged.
    EXPECT_EQ(cut_to_width("视频.mp4", 3), "视");
    EXPECT_EQ(cut_to_width("视频.mp4", 4), "视频");
    EXPECT_EQ(cut_to_width("ab", 10), "ab");
    // A broken sequence is one column a byte, never cut into a longer read.
    EXPECT_EQ(display_width("a\xe8"), 2);
}

using Clock = ConvertProgress::Clock;

TEST(ConvertProgressTest, OnATerminalOneStatusLineIsRedrawnInPlace) {
    std::ostringstream out;
    // The width of 30 is what the status line is cut to, less one column.
    ConvertProgress progress(out, ProgressStyle::redrawn_in_place, 30);
    const Clock::time_point start{};
    // Each drawing begins with a carriage return and clear-to-end-of-line, so the status line
    // overwrites itself.
    progress.update(0, "[1/2] a.mp4: 10%", start);
    // The joined line "[1/2] a.mp4: 10%  [2/2] b.mp4: 20%" has 34 columns. Cut to 29, it ends
    // after "b.mp4".
    progress.update(1, "[2/2] b.mp4: 20%", start + std::chrono::milliseconds(300));
    // Too soon after the last drawing: kept for the next one.
    progress.update(0, "[1/2] a.mp4: 11%", start + std::chrono::milliseconds(350));
    EXPECT_EQ(out.str(),
              "\r\033[K[1/2] a.mp4: 10%"
              // Both tasks side by side, cut to the terminal's width less one column.
              "\r\033[K[1/2] a.mp4: 10%  [2/2] b.mp4");
    // The stream is emptied so that each expectation sees only the output since the last one.
    out.str("");
    // The withheld 11% of task 0 is never drawn: the task ends first, and its final text replaces
    // it.
    progress.task_ended(0, "[1/2] a.mp4: 100%");
    // The ended task's line stays; the status line is drawn again below it.
    EXPECT_EQ(out.str(), "\r\033[K[1/2] a.mp4: 100%\n\r\033[K[2/2] b.mp4: 20%");
    out.str("");
    std::ostringstream err;
    // The message goes to its own stream. Around it the status line is cleared and then drawn
    // again, so the two do not mix on a terminal that shows both.
    progress.message(err, "[2/2] b.mp4: failed: x");
    EXPECT_EQ(err.str(), "[2/2] b.mp4: failed: x\n");
    EXPECT_EQ(out.str(), "\r\033[K\r\033[K[2/2] b.mp4: 20%");
    out.str("");
    // An empty final text leaves no line behind. With finish, all that is written is one clear of
    // the status line.
    progress.task_ended(1, {});
    progress.finish();
    EXPECT_EQ(out.str(), "\r\033[K");
    // A late notification of an ended task draws nothing.
    progress.update(1, "[2/2] b.mp4: 21%", start + std::chrono::seconds(5));
    EXPECT_EQ(out.str(), "\r\033[K");
}

// In a log, each task prints at most one line a second, timed from its own last line, with no
// escape codes. Task 1 at 100 ms prints even though task 0 printed at 0 ms. Task 0 at 900 ms is
// dropped, but at 1000 ms a full second has passed and it prints. The final line of an ended task
// always prints.
TEST(ConvertProgressTest, InALogEachTaskHasALineASecond) {
    std::ostringstream out;
    ConvertProgress progress(out, ProgressStyle::line_per_second, 30);
    const Clock::time_point start{};
    progress.update(0, "[1/2] a.mp4: 10%", start);
    progress.update(1, "[2/2] b.mp4: 5%", start + std::chrono::milliseconds(100));
    progress.update(0, "[1/2] a.mp4: 30%", start + std::chrono::milliseconds(900));
    progress.update(0, "[1/2] a.mp4: 40%", start + std::chrono::milliseconds(1000));
    progress.task_ended(0, "[1/2] a.mp4: 100%");
    progress.finish();
    EXPECT_EQ(out.str(),
              "[1/2] a.mp4: 10%\n[2/2] b.mp4: 5%\n[1/2] a.mp4: 40%\n[1/2] a.mp4: 100%\n");
}

TEST(ConvertProgressTest, QuietShowsNothing) {
    std::ostringstream out;
    // ProgressStyle::none writes nothing for updates, ended tasks or finish.
    ConvertProgress progress(out, ProgressStyle::none, 30);
    progress.update(0, "[1/1] a.mp4: 10%", Clock::time_point{});
    progress.task_ended(0, "[1/1] a.mp4: 100%");
    progress.finish();
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace velmora::app
