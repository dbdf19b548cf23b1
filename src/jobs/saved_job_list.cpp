/*
 * Turns the job list into the saved-list text and back. One table of SavedField entries, built
 * once by make_saved_fields, holds every saved key with a writer and a reader. encode_job_list
 * writes the header, the selection and then each job's fields in table order. decode_job_list
 * checks the header and version, splits the text into lines and hands each KEY/VALUE line to the
 * reader found by its key. Values pass through append_escaped on the way out and unescaped on the
 * way in, and settle_restored_jobs resets a decoded list's run state before use.
 */
#include "jobs/saved_job_list.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace velmora::jobs {
namespace {

// One field of a saved job: its key and how it is written and read. The one list below drives
// both directions, so a field cannot be saved without being read back.
struct SavedField {
    // The key written before the tab; decode_job_list finds a field by comparing keys whole, so
    // two fields with one key would leave the second unreachable.
    std::string_view key;
    // Gives the value's text before escaping.
    std::function<std::string(const Job&)> get;
    // Gets the unescaped text and returns false when the job cannot hold it, which makes
    // decode_job_list report the whole list as damaged.
    std::function<bool(Job&, std::string_view)> set;
};

// Parses the whole text as a decimal T with from_chars: "42" and "-7" pass, while "", " 42",
// "+42", "42x" and values outside T's range give nothing.
template <class T>
std::optional<T> number_of(std::string_view text) {
    T value{};
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// Accessors take a non-const Job& and return a reference to the member, so one lambda serves both
// directions; the writer casts away const only to reach that reference and reads through it.
template <class T, class Access>
SavedField number_field(std::string_view key, Access access) {
    return {key, [access](const Job& job) { return std::to_string(access(const_cast<Job&>(job))); },
            [access](Job& job, std::string_view text) {
                // A value that does not parse leaves the member as it was and reports failure.
                const std::optional<T> value = number_of<T>(text);
                if (value) {
                    access(job) = *value;
                }
                return value.has_value();
            }};
}

template <class Access>
SavedField text_field(std::string_view key, Access access) {
    // Text is stored as it comes; any string is accepted, an empty one included.
    return {key, [access](const Job& job) { return access(const_cast<Job&>(job)); },
            [access](Job& job, std::string_view text) {
                access(job) = std::string(text);
                return true;
            }};
}

template <class Access>
SavedField flag_field(std::string_view key, Access access) {
    // Written as "True" or "False"; the reader takes exactly those two, so "true" or "1" makes the
    // list damaged.
    return {key,
            [access](const Job& job) {
                return std::string(access(const_cast<Job&>(job)) ? "True" : "False");
            },
            [access](Job& job, std::string_view text) {
                if (text != "True" && text != "False") {
                    return false;
                }
                access(job) = text == "True";
                return true;
            }};
}

// An enum kept as its number, from 0 to `last`.
template <class E, class Access>
SavedField enum_field(std::string_view key, E last, Access access) {
    // Saves the enum's underlying number; the reader rejects anything that is not a number from 0
    // up to last inclusive.
    return {key,
            [access](const Job& job) {
                return std::to_string(static_cast<int>(access(const_cast<Job&>(job))));
            },
            [access, last](Job& job, std::string_view text) {
                const std::optional<int> value = number_of<int>(text);
                if (!value || *value < 0 || *value > static_cast<int>(last)) {
                    return false;
                }
                access(job) = static_cast<E>(*value);
                return true;
            }};
}

// Column fields reuse the job list's own column texts: the key is the column's name, and reading
// goes through set_column_text, which decides which texts that column accepts.
SavedField column_field(JobColumn column) {
    return {
        column_name(column), [column](const Job& job) { return column_text(job, column); },
        [column](Job& job, std::string_view text) { return set_column_text(job, column, text); }};
}

// Indexed by the RunState number when writing, so its order has to follow RunState's numbering;
// the names, not the numbers, go into the file.
constexpr std::string_view kRunStateNames[] = {"not-converted", "converting", "finished", "failed"};

// Table order is the order of the lines under each "job" line; reading does not depend on it,
// since each line is found by its key.
std::vector<SavedField> make_saved_fields() {
    std::vector<SavedField> fields;
    fields.push_back(text_field("InputFile", [](Job& j) -> std::string& { return j.input_file; }));
    fields.push_back(number_field<int64_t>("DurationMicroseconds",
                                           [](Job& j) -> int64_t& { return j.duration_us; }));
    fields.push_back(
        number_field<int64_t>("FileSizeBytes", [](Job& j) -> int64_t& { return j.size_bytes; }));
    // Every column but the two the probe's numbers give.
    for (int c = OutputFile; c < kSubColumnCount; ++c) {
        fields.push_back(column_field(static_cast<JobColumn>(c)));
    }
    fields.push_back({"RunState",
                      [](const Job& job) {
                          return std::string(kRunStateNames[static_cast<int>(job.run_state)]);
                      },
                      [](Job& job, std::string_view text) {
                          // Only these four names are accepted; any other text fails the read.
                          for (int s = 0; s < 4; ++s) {
                              if (kRunStateNames[s] == text) {
                                  job.run_state = static_cast<RunState>(s);
                                  return true;
                              }
                          }
                          return false;
                      }});

    fields.push_back(
        text_field("FailureReason", [](Job& j) -> std::string& { return j.failure_reason; }));

    // The input record.
    using In = media::TInputOptions;
    // Builds an accessor from a member pointer of the input record; the parentheses around the
    // member access make decltype(auto) yield a reference, so a reader writes into the job rather
    // than into a copy.
    auto in = [](auto member) {
        return [member](Job& j) -> decltype(auto) { return (j.input_record.*member); };
    };
    fields.push_back(text_field("Input.FileName", in(&In::FileName)));
    fields.push_back(text_field("Input.FileFormat", in(&In::FileFormat)));
    fields.push_back(number_field<int64_t>("Input.TimeStart_us", in(&In::TimeStart_us)));
    fields.push_back(number_field<int>("Input.ProgramIndex", in(&In::ProgramIndex)));

    // The output record.
    using Out = media::TOutputOptions;
    // Same as in, for the output record.
    auto out = [](auto member) {
        return [member](Job& j) -> decltype(auto) { return (j.output_record.*member); };
    };
    fields.push_back(text_field("Output.FileName", out(&Out::FileName)));
    fields.push_back(text_field("Output.FileExt", out(&Out::FileExt)));
    fields.push_back(text_field("Output.FileFormat", out(&Out::FileFormat)));
    fields.push_back(text_field("Output.AudioCodec", out(&Out::AudioCodec)));
    fields.push_back(number_field<int>("Output.AudioChannels", out(&Out::AudioChannels)));
    fields.push_back(number_field<int>("Output.AudioSampleRate", out(&Out::AudioSampleRate)));
    fields.push_back(number_field<int>("Output.AudioBitrate", out(&Out::AudioBitrate)));
    fields.push_back(number_field<int>("Output.AudioVolume", out(&Out::AudioVolume)));
    fields.push_back(text_field("Output.AudioLanguage", out(&Out::AudioLanguage)));
    fields.push_back(text_field("Output.VideoCodec", out(&Out::VideoCodec)));
    fields.push_back(text_field("Output.VideoPreset", out(&Out::VideoPreset)));
    fields.push_back(text_field("Output.VideoTag", out(&Out::VideoTag)));
    fields.push_back(text_field("Output.FrameSize", out(&Out::FrameSize)));
    fields.push_back(number_field<int>("Output.VideoBitrate", out(&Out::VideoBitrate)));
    fields.push_back(text_field("Output.FrameRate", out(&Out::FrameRate)));
    fields.push_back(text_field("Output.FrameAspectRatio", out(&Out::FrameAspectRatio)));
    fields.push_back(flag_field("Output.DisableVideo", out(&Out::DisableVideo)));
    fields.push_back(
        enum_field("Output.TargetType", media::TOptionTargetType::ttDVD, out(&Out::TargetType)));
    fields.push_back(
        enum_field("Output.NormType", media::TOptionNormType::ntNTSC, out(&Out::NormType)));
    fields.push_back(text_field("Output.VideoFilters", out(&Out::VideoFilters)));
    fields.push_back(number_field<int64_t>("Output.TimeStart_us", out(&Out::TimeStart_us)));
    fields.push_back(number_field<int64_t>("Output.TimeLength_us", out(&Out::TimeLength_us)));
    return fields;
}

const std::vector<SavedField>& saved_fields() {
    // Built on first use and shared by every later call; a function-local static is initialized
    // once even when threads reach it together.
    static const std::vector<SavedField> fields = make_saved_fields();
    return fields;
}

// Linear search over the table; returns null for a key no field has.
const SavedField* field_named(std::string_view key) {
    for (const SavedField& field : saved_fields()) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

// Escapes only backslash, tab, line feed and carriage return, the characters that would break the
// one-line KEY<TAB>VALUE layout; a value a<TAB>b is written as a, backslash, t, b.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Reverses append_escaped; a backslash at the very end, or one followed by any other character,
// gives nothing, which decode_job_list reports as a broken escape.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Builds the result for any failed read; the list stays empty, so nothing half-read reaches the
// caller.
DecodedList damaged(std::string problem) {
    DecodedList result;
    result.outcome = SavedListOutcome::Damaged;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

// selected is written as given, without a range check; decode_job_list brings an out-of-range row
// back to -1.
std::string encode_job_list(const std::vector<Job>& jobs, int selected) {
    std::string out;
    // Reserves about a kilobyte per job as an estimate, to limit reallocations while appending.
    out.reserve(jobs.size() * 1024 + 64);
    out += kSavedListMagic;
    out += '\t';
    out += std::to_string(kSavedListVersion);
    out += "\nselected\t";
    out += std::to_string(selected);
    out += '\n';
    // Every job is written with every field in the table, so a list written here never lacks a
    // key.
    for (const Job& job : jobs) {
        out += "job\n";
        for (const SavedField& field : saved_fields()) {
            out += field.key;
            out += '\t';
            append_escaped(out, field.get(job));
            out += '\n';
        }
    }
    // The last line tells a whole file from one cut short.
    out += "end\n";
    return out;
}

DecodedList decode_job_list(std::string_view text) {
    // The first line says which version wrote the rest, whatever the rest looks like.
    const std::string_view header = text.substr(0, text.find('\n'));
    // The header is the text up to the first line feed, or all of it when there is none; it must
    // be the magic, a tab and the version.
    const size_t tab = header.find('\t');
    if (tab == std::string_view::npos || header.substr(0, tab) != kSavedListMagic) {
        return damaged("not a saved job list");
    }
    const std::optional<int> version = number_of<int>(header.substr(tab + 1));
    // The version must be a positive integer; "0", "-1" or "2x" is damaged.
    if (!version || *version < 1) {
        return damaged("no version");
    }
    // A newer version is reported, not parsed, since its lines may not follow this layout.
    if (*version > kSavedListVersion) {
        DecodedList result;
        result.outcome = SavedListOutcome::Newer;
        result.problem = "version " + std::to_string(*version);
        return result;
    }
    // Every line, the last one included, must end with a line feed; the views point into text,
    // which outlives this function's use of them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            return damaged("the last line has no line end");
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    DecodedList result;
    bool ended = false;
    bool selected_read = false;
    Job* job = nullptr;
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const std::string where = "line " + std::to_string(n + 1);
        // Anything after "end", even an empty line, makes the list damaged.
        if (ended) {
            return damaged(where + ": text after the end");
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        if (line == "job") {
            // A job starts with Job's defaults, so a key the file lacks, as in a version 1 file,
            // leaves that member at its default.
            result.list.jobs.emplace_back();
            job = &result.list.jobs.back();
            continue;
        }
        const size_t key_end = line.find('\t');
        if (key_end == std::string_view::npos) {
            return damaged(where + ": no tab");
        }
        const std::string_view key = line.substr(0, key_end);
        const std::optional<std::string> value = unescaped(line.substr(key_end + 1));
        if (!value) {
            return damaged(where + ": a broken escape");
        }
        // "selected" is read only before the first "job" line, and a second one there overwrites
        // the first; once a job has started, the key is looked up as a field like any other.
        if (key == "selected" && job == nullptr) {
            const std::optional<int> selected = number_of<int>(*value);
            if (!selected) {
                return damaged(where + ": the selected row is not a number");
            }
            result.list.selected = *selected;
            selected_read = true;
            continue;
        }
        const SavedField* field = field_named(key);
        // A field line before any "job" line is damaged too, reported with the same message.
        if (job == nullptr || field == nullptr) {
            return damaged(where + ": unknown field " + std::string(key));
        }
        // The refused value is quoted unescaped in the problem text.
        if (!field->set(*job, *value)) {
            return damaged(where + ": " + std::string(key) + " cannot be \"" + *value + "\"");
        }
    }
    // A file missing the "end" line or the "selected" line counts as cut short.
    if (!ended || !selected_read) {
        return damaged("the list is cut short");
    }
    // The selection must be -1 or a row of the list; anything else, such as 5 for a three-job
    // list, becomes -1 instead of damaging the list.
    if (result.list.selected < -1 ||
        result.list.selected >= static_cast<int>(result.list.jobs.size())) {
        result.list.selected = -1;
    }
    result.outcome = SavedListOutcome::Read;
    return result;
}

void settle_restored_jobs(std::vector<Job>& jobs) {
    for (Job& job : jobs) {
        // The engine's tasks of the last run of the program are gone; a run builds new ones.
        job.task_number = 0;
        // Only a converting job loses its progress; finished and failed jobs keep theirs.
        if (job.run_state == RunState::Converting) {
            job.run_state = RunState::NotConverted;
            job.progress = {};
        }
        std::error_code error;
        // The error_code overload does not throw; a path that cannot be checked counts as missing,
        // as does one naming a directory.
        const bool present = std::filesystem::is_regular_file(job.input_file, error);
        job.input_state = present ? InputState::Present : InputState::Missing;
    }
}

}  // namespace velmora::jobs
