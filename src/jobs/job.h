// One job: an input file to convert into one output file, with what its probe learned, the
// preset and the six list choices it converts with, its output name and how its conversion went.
// The texts the job list shows (and the saved list keeps) come from these fields through the
// column texts below, so each sentinel has one place where it is written and read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/job_columns.h"
#include "media/options.h"

namespace velmora::jobs {

// An integer setting of a job: not set (shown as an empty text), "AUTO" (the engine chooses; only
// the sample rate has it) or a number, the catalogue's -1, -1000 and -2000 included.
struct IntSetting {
    enum class Kind { Empty, Auto, Number };
    Kind kind = Kind::Empty;
    int32_t number = 0;

    static IntSetting of(int32_t value) { return {Kind::Number, value}; }
    bool operator==(const IntSetting&) const = default;
};

// Whether the output keeps its video: "" (not set), "True" (no video) or "False".
enum class VideoSwitch { Unset, NoVideo, KeepVideo };
// The disc target: "", "vcd", "svcd" or "dvd".
enum class DiscTarget { Unset, VCD, SVCD, DVD };
// The television norm: "", "PAL" or "NTSC".
enum class TvNorm { Unset, PAL, NTSC };

// The settings a job converts with, one field per setting column (VideoCodec ... NormType).
// Empty texts and IntSetting::Kind::Empty give no value: the job's output record keeps its own.
struct JobSettings {
    std::string video_codec;
    std::string audio_codec;  // "AUTO" lets the engine choose
    IntSetting audio_channels;
    std::string video_tag;
    std::string file_ext;
    std::string frame_size;  // "W*H"
    IntSetting video_bitrate_bps;
    std::string frame_rate;
    IntSetting audio_bitrate_bps;
    IntSetting audio_sample_rate_hz;
    std::string frame_aspect_ratio;
    VideoSwitch video = VideoSwitch::Unset;
    DiscTarget target = DiscTarget::Unset;
    TvNorm norm = TvNorm::Unset;

    bool operator==(const JobSettings&) const = default;
};

// How the job's conversion went. A job converting when the program ended comes back not converted.
enum class RunState { NotConverted, Converting, Finished, Failed };

// Whether the input file was there when the list was last put back.
enum class InputState { Present, Missing };

// The display texts of a conversion in progress; empty before the first run.
struct ProgressTexts {
    std::string progress;  // "25%", "N/A" or "100%"
    std::string encode_fps;
    std::string current_time;    // hh:mm:ss
    std::string converted_size;  // "12.35MB"

    bool operator==(const ProgressTexts&) const = default;
};

// The number of option lists whose positions a job keeps, in OptionIndices order: resolution,
// video bitrate, audio bitrate, aspect, frame rate, sample rate.
inline constexpr size_t kOptionPositionCount = 6;
using OptionPositions = std::array<int, kOptionPositionCount>;

struct Job {
    std::string input_file;   // full path, the row caption
    int64_t duration_us = 0;  // from the probe; not positive when it reported none
    int64_t size_bytes = 0;   // from the probe
    std::string output_file;  // file name with extension, without folder
    int task_number = 0;      // 1-based engine task made when the job was added; 0 for none
    int preset_code = 0;
    OptionPositions option_positions{};  // each 0 to 99
    JobSettings settings;
    // The records the job was added with: the output record supplies what the settings do not
    // carry (container, volume, filters) and the fallbacks for settings that are not set.
    media::TInputOptions input_record;
    media::TOutputOptions output_record;
    ProgressTexts progress;
    RunState run_state = RunState::NotConverted;
    // With RunState::Failed: what went wrong and what to do, in the user's words.
    std::string failure_reason;
    InputState input_state = InputState::Present;

    bool operator==(const Job& other) const;
};

// What the progress column of a failed job shows.
inline constexpr std::string_view kFailedText = "失败";

// The text the job list shows in a sub-column: the column's text, but kFailedText in the progress
// column of a failed job (whose progress texts stay as they were).
std::string shown_text(const Job& job, JobColumn column);

// The text a sub-column holds for the job (Duration and FileSize from the probe's numbers).
std::string column_text(const Job& job, JobColumn column);

// Sets a sub-column from its text, as the preset logic writes a job. False, with the job
// unchanged, for a text the column cannot hold (a number column given other text, an unknown
// sentinel) and for Duration and FileSize, which only the probe sets.
bool set_column_text(Job& job, JobColumn column, std::string_view text);

// The twelve OptionIndices characters of six positions.
std::string option_indices_text(const OptionPositions& positions);

// The six positions of an OptionIndices text; nothing when it is not twelve digits.
std::optional<OptionPositions> option_positions_of(std::string_view indices);

// The name of a sub-column in the saved list ("OutputFile", "VideoBitrate", ...).
std::string_view column_name(JobColumn column);

}  // namespace velmora::jobs
