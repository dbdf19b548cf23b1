/*
 * Turns the program's arguments into a CommandLine. The arguments are decoded from the local 8-bit
 * encoding, and the original bytes are remembered so file names come back unchanged. Every option
 * is registered on a QCommandLineParser before parsing. The mode is then decided in a fixed order:
 * parse errors, help, version, conflicts between modes, --convert, convert-only options given
 * without it, --list-presets, and finally the window with its named paths. write_help and
 * write_refusal print the help and the refusal messages.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>

#include <array>
#include <optional>

#include "app/command_line_convert.h"
#include "convert/task_building.h"
#include "presets/defaults_table.h"
#include "presets/option_lists.h"

namespace velmora::app {
namespace {

// The first part of --help; write_help prints kConvertHelp between this and kProgramHelpEnd.
constexpr const char* kProgramHelp =
    "Usage: velmora [FILE|FOLDER]...\n"
    "       velmora --convert --preset CODE [OPTION]... FILE...\n"
    "       velmora --list-presets [--json]\n"
    "Without a mode the main window opens; files and folders named are added to its job\n"
    "list as \"添加多个文件\" and \"添加整个目录\" add them.\n"
    "\n"
    "  --list-presets  print every preset, one tab-separated line each: code, category,\n"
    "                  format, extension, the default settings and the six option lists\n"
    "  --json          with --list-presets: the same listing as a JSON array of objects\n"
    "  --version       print the program's name and version\n"
    "  --help, -h      print this help\n";

constexpr const char* kProgramHelpEnd =
    "\n"
    "A value follows its option as --out=DIR or as --out DIR; \"--\" ends the options, so a\n"
    "file whose name starts with \"-\" is named after it. Exit status: 0 when all went well,\n"
    "1 when a file was skipped, a task failed or standard output could not be written, 2 for\n"
    "unusable arguments. The manual page velmora(1) tells more.\n";

// The options of every mode. The hidden worker switches are not among them: main() hands
// those to the workers before any parsing.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption list_presets{QStringLiteral("list-presets")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption convert{QStringLiteral("convert")};
    // Options given a value name take a value; the rest are flags.
    QCommandLineOption preset{QStringLiteral("preset"), {}, QStringLiteral("CODE")};
    QCommandLineOption out{QStringLiteral("out"), {}, QStringLiteral("DIR")};
    QCommandLineOption threads{QStringLiteral("threads"), {}, QStringLiteral("N")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")}};
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")}};
    // One per option list, in the order of presets::kOptionListTable.
    std::array<QCommandLineOption, presets::kOptionListCount> lists = list_options();

    // Each list option's name is its table row's switch without the leading "--". The six calls
    // written out must match kOptionListCount.
    static std::array<QCommandLineOption, presets::kOptionListCount> list_options() {
        auto option = [](size_t n) {
            const std::string_view name =
                presets::kOptionListTable[n].command_line_switch.substr(2);  // after "--"
            return QCommandLineOption(
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), QString(),
                QStringLiteral("TEXT"));
        };
        return {option(0), option(1), option(2), option(3), option(4), option(5)};
    }

    // Must run before parse(); an option not added here counts as unknown.
    void add_to(QCommandLineParser& parser) const {
        for (const QCommandLineOption* option : {&help, &version, &list_presets, &json, &convert,
                                                 &preset, &out, &threads, &quiet, &verbose}) {
            parser.addOption(*option);
        }
        for (const QCommandLineOption& list : lists) {
            parser.addOption(list);
        }
    }

    // The options that mean something only to --convert, as written on the command line.
    std::vector<std::pair<const QCommandLineOption*, std::string>> convert_only() const {
        // Pairs each option with the spelling used in refusals; the list options use the table's
        // "--" switch.
        std::vector<std::pair<const QCommandLineOption*, std::string>> options = {
            {&preset, "--preset"},
            {&out, "--out"},
            {&threads, "--threads"},
            {&quiet, "--quiet/-q"},
            {&verbose, "--verbose/-v"}};
        for (size_t n = 0; n < lists.size(); ++n) {
            options.emplace_back(&lists[n],
                                 std::string(presets::kOptionListTable[n].command_line_switch));
        }
        return options;
    }
};

// The arguments as QCommandLineParser takes them, and the bytes each value came from, so a
// file name that is not UTF-8 reaches the engine unchanged.
struct DecodedArguments {
    // The decoded arguments, in order, as given to parse().
    QStringList texts;
    // Decoded text back to the original bytes. Two arguments that decode to the same text keep the
    // later one's bytes.
    QHash<QString, std::string> bytes_of;

    explicit DecodedArguments(const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments) {
            const QString text =
                QString::fromLocal8Bit(argument.data(), static_cast<qsizetype>(argument.size()));
            texts.push_back(text);
            bytes_of.insert(text, argument);
            // The value of "--out=DIR".
            const size_t equals = argument.find('=');
            // The parser hands back only the part after '=', so that part is mapped too. For
            // example, "--out=/tmp/x" also maps "/tmp/x", split at the first '='.
            if (argument.starts_with("--") && equals != std::string::npos) {
                const std::string value = argument.substr(equals + 1);
                bytes_of.insert(
                    QString::fromLocal8Bit(value.data(), static_cast<qsizetype>(value.size())),
                    value);
            }
        }
    }

    // A text with no recorded bytes falls back to its UTF-8 form.
    std::string bytes(const QString& text) const {
        const auto found = bytes_of.constFind(text);
        return found != bytes_of.constEnd() ? *found : text.toStdString();
    }
};

// An unknown option as the user wrote it: "--name" when an argument says so, otherwise "-n" (a
// letter of "-abc").
std::string written_option(const QString& name, const QStringList& texts) {
    const QString long_form = QStringLiteral("--") + name;
    // Starts after the program name and stops at "--", since the words after it are file names.
    for (qsizetype i = 1; i < texts.size() && texts[i] != QStringLiteral("--"); ++i) {
        if (texts[i] == long_form || texts[i].startsWith(long_form + QLatin1Char('='))) {
            return long_form.toStdString();
        }
    }
    // No long form matched, so the name was one letter of a short group. For example, "-xq" with x
    // unknown gives "-x".
    return "-" + name.toStdString();
}

CommandLine refused(std::string problem, UsageHint hint) {
    CommandLine command_line;
    command_line.mode = ProgramMode::refused;
    command_line.problem = std::move(problem);
    command_line.hint = hint;
    return command_line;
}

// Whether --convert was asked for, judged from the words alone (for a command line the parser
// refused).
bool mentions_convert(const QStringList& texts) {
    // Only the exact "--convert" before "--" counts.
    for (qsizetype i = 1; i < texts.size() && texts[i] != QStringLiteral("--"); ++i) {
        if (texts[i] == QString::fromLatin1(kConvertSwitch)) {
            return true;
        }
    }
    return false;
}

// --convert's request from a parsed command line; an error text when it cannot be used.
std::string read_convert_request(const QCommandLineParser& parser, const Options& options,
                                 const DecodedArguments& decoded, ConvertRequest& request) {
    // The checks run in order and the first problem is returned; an empty string means the request
    // is usable.
    if (!parser.isSet(options.preset)) {
        return "--preset CODE is required";
    }
    const QString preset_text = parser.value(options.preset);
    // The code must parse as a decimal integer and name a preset in the defaults table. For
    // example, "abc" and an unlisted number are both refused.
    const std::optional<int> preset = convert::parse_decimal_integer(preset_text.toStdString());
    if (!preset || presets::find_defaults(*preset) == nullptr) {
        return "unknown preset code: " + preset_text.toStdString();
    }
    request.preset_code = *preset;
    if (parser.isSet(options.threads)) {
        const QString text = parser.value(options.threads);
        const std::optional<int> threads = convert::parse_decimal_integer(text.toStdString());
        // Accepts 1 to 19 only; without --threads the request keeps its default of 1.
        if (!threads || *threads < 1 || *threads > 19) {
            return "--threads takes 1 to 19: " + text.toStdString();
        }
        request.threads = *threads;
    }
    if (parser.isSet(options.out)) {
        // Uses the original bytes, so an output folder that is not UTF-8 is kept.
        request.output_folder = decoded.bytes(parser.value(options.out));
    }
    if (parser.isSet(options.quiet) && parser.isSet(options.verbose)) {
        return "--quiet and --verbose cannot be given together";
    }
    request.verbosity = parser.isSet(options.quiet)     ? Verbosity::quiet
                        : parser.isSet(options.verbose) ? Verbosity::verbose
                                                        : Verbosity::normal;
    for (size_t n = 0; n < options.lists.size(); ++n) {
        const presets::OptionListFacts& facts = presets::kOptionListTable[n];
        // Repeating a list option adds one pick per value, in the order given.
        for (const QString& entry : parser.values(options.lists[n])) {
            request.picks.push_back(
                {facts.list, std::string(facts.command_line_switch), entry.toStdString()});
        }
    }
    for (const QString& file : parser.positionalArguments()) {
        // Each file goes back to its original bytes.
        request.files.push_back(decoded.bytes(file));
    }
    if (request.files.empty()) {
        return "no file to convert";
    }
    return {};
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    const DecodedArguments decoded(arguments);
    const Options options;
    QCommandLineParser parser;
    options.add_to(parser);
    // The hint is chosen from the raw words before parsing, so even a refused parse of a convert
    // line shows the convert usage.
    const UsageHint hint =
        mentions_convert(decoded.texts) ? UsageHint::convert : UsageHint::program;
    // Parse errors other than unknown options, such as a missing value, use the parser's own text
    // without its trailing period.
    if (!parser.parse(decoded.texts)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) {
            std::string problem = parser.errorText().toStdString();
            if (problem.ends_with('.')) {
                problem.pop_back();
            }
            return refused(problem, hint);
        }
        // The first, as getopt does: "-preset" is not six unknown letters to the user.
        return refused("unknown option: " + written_option(unknown.first(), decoded.texts), hint);
    }

    CommandLine command_line;
    // Help and version win over everything else, even over conflicting options.
    if (parser.isSet(options.help)) {
        command_line.mode = ProgramMode::help;
        return command_line;
    }
    if (parser.isSet(options.version)) {
        command_line.mode = ProgramMode::version;
        return command_line;
    }
    const bool convert = parser.isSet(options.convert);
    const bool list_presets = parser.isSet(options.list_presets);
    if (convert && list_presets) {
        return refused("--convert and --list-presets cannot be given together", hint);
    }
    // --json alone or with --convert is refused here.
    if (parser.isSet(options.json) && !list_presets) {
        return refused("--json goes with --list-presets", hint);
    }
    if (convert) {
        command_line.mode = ProgramMode::convert;
        if (std::string problem =
                read_convert_request(parser, options, decoded, command_line.convert);
            !problem.empty()) {
            // A problem in the convert request always explains itself with the convert usage.
            return refused(problem, UsageHint::convert);
        }
        return command_line;
    }
    // Reached only without --convert. For example, "velmora --out x f" is refused with "--out goes
    // with --convert".
    for (const auto& [option, written] : options.convert_only()) {
        if (parser.isSet(*option)) {
            return refused(written + " goes with --convert", hint);
        }
    }
    if (list_presets) {
        // Any positional argument is refused, and the first one is named.
        if (!parser.positionalArguments().isEmpty()) {
            return refused("--list-presets takes no file: " +
                               parser.positionalArguments().first().toStdString(),
                           hint);
        }
        command_line.mode = ProgramMode::list_presets;
        command_line.listing_format =
            parser.isSet(options.json) ? ListingFormat::json : ListingFormat::tab_separated;
        return command_line;
    }
    // Window mode keeps the decoded texts, not the original bytes.
    command_line.named_paths = parser.positionalArguments();
    return command_line;
}

void write_help(std::ostream& out) {
    out << kProgramHelp << kConvertHelp << kProgramHelpEnd;
}

// The convert hint prints the full convert usage; the program hint points to --help.
void write_refusal(const CommandLine& command_line, std::ostream& err) {
    if (command_line.hint == UsageHint::convert) {
        err << "velmora --convert: " << command_line.problem << "\nUsage:\n" << kConvertHelp;
        return;
    }
    err << "velmora: " << command_line.problem << "\n"
        << "Try 'velmora --help' for more information.\n";
}

}  // namespace velmora::app
