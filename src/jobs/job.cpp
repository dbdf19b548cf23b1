/*
 * Converts between a job's fields and the texts of its columns. column_text gives each column's
 * text, and set_column_text parses a text back into its field, returning false and leaving the
 * field untouched when the text does not fit. Integer settings tell an empty text from "AUTO" and
 * a number. Enum columns are parsed with the same text functions that display them, so a shown
 * text always reads back. Option positions travel as two-digit pairs.
 */
#include "jobs/job.h"

#include <optional>

#include "jobs/text_format.h"

namespace velmora::jobs {
namespace {

constexpr std::string_view kAuto = "AUTO";

// Empty gives "", Auto gives "AUTO" and Number gives its decimal text.
std::string int_setting_text(const IntSetting& setting) {
    switch (setting.kind) {
        case IntSetting::Kind::Empty:
            return {};
        case IntSetting::Kind::Auto:
            return std::string(kAuto);
        case IntSetting::Kind::Number:
            return std::to_string(setting.number);
    }
    return {};
}

// An integer column's text; "AUTO" only where the column knows it.
enum class AutoAllowed { No, Yes };

// An empty text gives an unset setting, and "AUTO" is accepted only where allowed; otherwise the
// text must be a decimal integer. For example "AUTO" for audio channels gives nullopt.
std::optional<IntSetting> int_setting_of(std::string_view text, AutoAllowed auto_allowed) {
    if (text.empty()) {
        return IntSetting{};
    }
    if (text == kAuto && auto_allowed == AutoAllowed::Yes) {
        return IntSetting{IntSetting::Kind::Auto, 0};
    }
    if (const std::optional<int> value = parse_decimal_integer(text)) {
        return IntSetting::of(*value);
    }
    return std::nullopt;
}

// The field is written only when the text parses, so a rejected edit leaves the old value.
bool set_int(IntSetting& field, std::string_view text, AutoAllowed auto_allowed) {
    const std::optional<IntSetting> value = int_setting_of(text, auto_allowed);
    if (!value) {
        return false;
    }
    field = *value;
    return true;
}

// The column holds whether video is disabled: NoVideo shows "True" and KeepVideo shows "False".
std::string video_switch_text(VideoSwitch video) {
    switch (video) {
        case VideoSwitch::Unset:
            return {};
        case VideoSwitch::NoVideo:
            return "True";
        case VideoSwitch::KeepVideo:
            return "False";
    }
    return {};
}

std::string target_text(DiscTarget target) {
    switch (target) {
        case DiscTarget::Unset:
            return {};
        case DiscTarget::VCD:
            return "vcd";
        case DiscTarget::SVCD:
            return "svcd";
        case DiscTarget::DVD:
            return "dvd";
    }
    return {};
}

std::string norm_text(TvNorm norm) {
    switch (norm) {
        case TvNorm::Unset:
            return {};
        case TvNorm::PAL:
            return "PAL";
        case TvNorm::NTSC:
            return "NTSC";
    }
    return {};
}

// Sets an enum field to the value whose text is `text`; false when none has it.
template <class E, size_t N>
bool set_enum(E& field, std::string_view text, const std::array<E, N>& values,
              std::string (*text_of)(E)) {
    // The accepted texts are exactly the displayed ones, the empty text for Unset included,
    // compared case-sensitively, so "pal" is rejected.
    for (E value : values) {
        if (text_of(value) == text) {
            field = value;
            return true;
        }
    }
    return false;
}

bool set_option_positions(OptionPositions& positions, std::string_view text) {
    // Each position takes exactly two digits, so a text of the wrong length is rejected before any
    // character is read.
    if (text.size() != 2 * kOptionPositionCount) {
        return false;
    }
    // Parsing goes into a local array, so one bad pair leaves every stored position unchanged.
    OptionPositions read{};
    for (size_t i = 0; i < kOptionPositionCount; ++i) {
        const std::string_view pair = text.substr(2 * i, 2);
        if (pair[0] < '0' || pair[0] > '9' || pair[1] < '0' || pair[1] > '9') {
            return false;
        }
        // "07" gives 7 and "12" gives 12.
        read[i] = (pair[0] - '0') * 10 + (pair[1] - '0');
    }
    positions = read;
    return true;
}

bool set_positive_number(int& field, std::string_view text) {
    const std::optional<int> value = parse_decimal_integer(text);
    // Zero is accepted; negative values and texts that are not integers are rejected.
    if (!value || *value < 0) {
        return false;
    }
    field = *value;
    return true;
}

constexpr std::array<std::string_view, kSubColumnCount> kColumnNames = {
    "Duration",         "FileSize",      "OutputFile",    "Progress",     "EncodeFps",
    "CurrentTime",      "ConvertedSize", "TaskNumber",    "PresetCode",   "OptionIndices",
    "VideoCodec",       "AudioCodec",    "AudioChannels", "VideoTag",     "FileExt",
    "FrameSize",        "VideoBitrate",  "FrameRate",     "AudioBitrate", "AudioSampleRate",
    "FrameAspectRatio", "VideoDisabled", "TargetType",    "NormType",
};

}  // namespace

bool Job::operator==(const Job& other) const {
    // Of the input record, only file name, format, start time and program index take part in
    // equality.
    const media::TInputOptions& in = input_record;
    const media::TInputOptions& other_in = other.input_record;
    return input_file == other.input_file && duration_us == other.duration_us &&
           size_bytes == other.size_bytes && output_file == other.output_file &&
           task_number == other.task_number && preset_code == other.preset_code &&
           option_positions == other.option_positions && settings == other.settings &&
           in.FileName == other_in.FileName && in.FileFormat == other_in.FileFormat &&
           in.TimeStart_us == other_in.TimeStart_us && in.ProgramIndex == other_in.ProgramIndex &&
           output_record == other.output_record && progress == other.progress &&
           run_state == other.run_state && failure_reason == other.failure_reason &&
           input_state == other.input_state;
}

std::string option_indices_text(const OptionPositions& positions) {
    std::string text;
    for (int position : positions) {
        // A position outside 0 to 99 is written as "00", so every position keeps two digits; for
        // example 7 gives "07" and 150 gives "00".
        const int shown = position < 0 || position > 99 ? 0 : position;
        text += static_cast<char>('0' + shown / 10);
        text += static_cast<char>('0' + shown % 10);
    }
    return text;
}

std::optional<OptionPositions> option_positions_of(std::string_view indices) {
    OptionPositions positions{};
    if (!set_option_positions(positions, indices)) {
        return std::nullopt;
    }
    return positions;
}

// The enum value is the index into kColumnNames, so the names follow the enum's order.
std::string_view column_name(JobColumn column) {
    return kColumnNames[static_cast<size_t>(column)];
}

std::string shown_text(const Job& job, JobColumn column) {
    // Only the shown text changes for a failed row; the stored progress text stays, and
    // column_text still returns it.
    if (column == Progress && job.run_state == RunState::Failed) {
        return std::string(kFailedText);
    }
    return column_text(job, column);
}

std::string column_text(const Job& job, JobColumn column) {
    const JobSettings& s = job.settings;
    switch (column) {
        case Duration:
            return duration_text(job.duration_us);
        case FileSize:
            return megabyte_text(job.size_bytes);
        case OutputFile:
            return job.output_file;
        case Progress:
            return job.progress.progress;
        case EncodeFps:
            return job.progress.encode_fps;
        case CurrentTime:
            return job.progress.current_time;
        case ConvertedSize:
            return job.progress.converted_size;
        case TaskNumber:
            // A task number of 0 means none and shows as empty.
            return job.task_number > 0 ? std::to_string(job.task_number) : std::string();
        case PresetCode:
            return std::to_string(job.preset_code);
        case OptionIndices:
            return option_indices_text(job.option_positions);
        case VideoCodec:
            return s.video_codec;
        case AudioCodec:
            return s.audio_codec;
        case AudioChannels:
            return int_setting_text(s.audio_channels);
        case VideoTag:
            return s.video_tag;
        case FileExt:
            return s.file_ext;
        case FrameSize:
            return s.frame_size;
        case VideoBitrate:
            return int_setting_text(s.video_bitrate_bps);
        case FrameRate:
            return s.frame_rate;
        case AudioBitrate:
            return int_setting_text(s.audio_bitrate_bps);
        case AudioSampleRate:
            return int_setting_text(s.audio_sample_rate_hz);
        case FrameAspectRatio:
            return s.frame_aspect_ratio;
        case VideoDisabled:
            return video_switch_text(s.video);
        case TargetType:
            return target_text(s.target);
        case NormType:
            return norm_text(s.norm);
    }
    return {};
}

bool set_column_text(Job& job, JobColumn column, std::string_view text) {
    JobSettings& s = job.settings;
    switch (column) {
        // Duration and file size come from the probe and never accept a text.
        case Duration:
        case FileSize:
            return false;
        case OutputFile:
            job.output_file = text;
            return true;
        case Progress:
            job.progress.progress = text;
            return true;
        case EncodeFps:
            job.progress.encode_fps = text;
            return true;
        case CurrentTime:
            job.progress.current_time = text;
            return true;
        case ConvertedSize:
            job.progress.converted_size = text;
            return true;
        case TaskNumber:
            // An empty text clears the task number to 0, the value that displays as empty, so an
            // empty cell reads back.
            if (text.empty()) {
                job.task_number = 0;
                return true;
            }
            return set_positive_number(job.task_number, text);
        case PresetCode:
            return set_positive_number(job.preset_code, text);
        case OptionIndices:
            return set_option_positions(job.option_positions, text);
        case VideoCodec:
            s.video_codec = text;
            return true;
        case AudioCodec:
            s.audio_codec = text;
            return true;
        case AudioChannels:
            // Of the integer settings, only the sample rate accepts "AUTO".
            return set_int(s.audio_channels, text, AutoAllowed::No);
        case VideoTag:
            s.video_tag = text;
            return true;
        case FileExt:
            s.file_ext = text;
            return true;
        case FrameSize:
            s.frame_size = text;
            return true;
        case VideoBitrate:
            return set_int(s.video_bitrate_bps, text, AutoAllowed::No);
        case FrameRate:
            s.frame_rate = text;
            return true;
        case AudioBitrate:
            return set_int(s.audio_bitrate_bps, text, AutoAllowed::No);
        case AudioSampleRate:
            return set_int(s.audio_sample_rate_hz, text, AutoAllowed::Yes);
        case FrameAspectRatio:
            s.frame_aspect_ratio = text;
            return true;
        case VideoDisabled:
            // Accepts "True", "False" and the empty text, mapping them to NoVideo, KeepVideo and
            // Unset.
            return set_enum(
                s.video, text,
                std::array{VideoSwitch::Unset, VideoSwitch::NoVideo, VideoSwitch::KeepVideo},
                video_switch_text);
        case TargetType:
            return set_enum(
                s.target, text,
                std::array{DiscTarget::Unset, DiscTarget::VCD, DiscTarget::SVCD, DiscTarget::DVD},
                target_text);
        case NormType:
            return set_enum(s.norm, text, std::array{TvNorm::Unset, TvNorm::PAL, TvNorm::NTSC},
                            norm_text);
    }
    return false;
}

}  // namespace velmora::jobs
