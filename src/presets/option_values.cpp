// Value rules of the option list entries, OptionIndices, and the list change steps.
#include "presets/option_values.h"

#include <charconv>
#include <limits>

#include "media/rate_control.h"
#include "presets/option_lists.h"
#include "presets/selected_row.h"

namespace velmora::presets {
namespace {

// Each list takes two characters, so an OptionIndices text for the six lists is twelve characters
// long.
constexpr size_t kOptionIndicesLength = 2 * kOptionListCount;

// The entry's text up to the first "kbps", without surrounding blanks.
std::string_view number_before_kbps(std::string_view entry) {
    // When "kbps" is absent, find gives npos and substr keeps the whole entry, so "96" reads like
    // "96 kbps"; only the first "kbps" counts.
    std::string_view number = entry.substr(0, entry.find("kbps"));
    while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) {
        number.remove_prefix(1);
    }
    while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) {
        number.remove_suffix(1);
    }
    return number;
}

// A decimal text of digits as a non-negative number; nothing when it holds anything else.
std::optional<int64_t> parse_digits(std::string_view digits) {
    // The twelve-digit cap keeps a value times 1000 well inside int64_t before to_bitrate checks
    // the 32-bit range.
    if (digits.empty() || digits.size() > 12) {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes a leading minus for a signed type, fails on a leading blank or plus, and
    // stops at the first non-digit, so "-5", " 7" and "12a" are all refused here.
    if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// A bitrate as the 32-bit value it is kept in; -1 when it does not fit.
int32_t to_bitrate(int64_t bits_per_second) {
    // Example: "3000000 kbps" gives 3000000000, above INT32_MAX, so -1, the same value an
    // unreadable entry gives.
    if (bits_per_second > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(bits_per_second);
}

// The quality levels and target sizes of the video bitrate lists, as the engine's field codes.
std::optional<int32_t> rate_entry_code(std::string_view entry) {
    using media::VideoQuality;
    if (entry == "高质量") {
        return media::quality_code(VideoQuality::high);
    }
    if (entry == "标准质量") {
        return media::quality_code(VideoQuality::standard);
    }
    if (entry == "小体积") {
        return media::quality_code(VideoQuality::small);
    }
    constexpr std::string_view kTargetPrefix = "目标大小 ";
    constexpr std::string_view kMiBSuffix = " MB";
    // The digits between prefix and suffix must read as 1 to 999999; zero, a larger size or any
    // non-digit falls through to nullopt, and video_bitrate_of then tries the kbps reading.
    if (entry.starts_with(kTargetPrefix) && entry.ends_with(kMiBSuffix)) {
        const std::string_view digits = entry.substr(
            kTargetPrefix.size(), entry.size() - kTargetPrefix.size() - kMiBSuffix.size());
        const std::optional<int64_t> size_mib = parse_digits(digits);
        if (size_mib && *size_mib > 0 && *size_mib < 1000000) {
            return media::target_size_code(static_cast<int32_t>(*size_mib));
        }
    }
    return std::nullopt;
}

}  // namespace

std::string frame_size_of(std::string_view entry) {
    if (entry == "保持原分辨率" || entry == "该格式无视频") {
        return {};
    }
    return std::string(entry);
}

std::string frame_rate_of(std::string_view entry) {
    if (entry == "保持原帧速率" || entry == "无视频") {
        return {};
    }
    return std::string(entry);
}

// Checks run in this order: the no-video entry, then the quality and target-size codes, then a
// number before "kbps"; "128 kbps" gives 128000 and "abc" gives -1.
int32_t video_bitrate_of(std::string_view entry) {
    if (entry == "无视频") {
        return -1000;
    }
    if (const std::optional<int32_t> code = rate_entry_code(entry)) {
        return *code;
    }
    const std::optional<int64_t> number = parse_digits(number_before_kbps(entry));
    return number ? to_bitrate(*number * 1000) : -1;
}

// Without a dot the reading matches video_bitrate_of's number path: "64 kbps" gives 64000.
int32_t audio_bitrate_of(std::string_view entry) {
    const std::string_view number = number_before_kbps(entry);
    const size_t dot = number.find('.');
    if (dot == std::string_view::npos) {
        const std::optional<int64_t> whole = parse_digits(number);
        return whole ? to_bitrate(*whole * 1000) : -1;
    }
    // Exact decimal reading: whole part, then the fraction rounded to thousandths.
    const std::optional<int64_t> whole = parse_digits(number.substr(0, dot));
    const std::string_view fraction = number.substr(dot + 1);
    const std::optional<int64_t> fraction_digits = parse_digits(fraction);
    // An empty side ("4." or ".5") or a side with non-digits makes the entry unreadable, giving
    // -1.
    if (!whole || !fraction_digits) {
        return -1;
    }
    // The fraction is cut or padded to three digits, so padded always parses; "44.1" gives 44 *
    // 1000 + 100 = 44100, and "1.23456" gives 1234, rounded up to 1235 because the fourth digit is
    // 5.
    std::string padded(fraction.substr(0, 3));
    padded.resize(3, '0');
    int64_t thousandths = *whole * 1000 + *parse_digits(padded);
    if (fraction.size() > 3 && fraction[3] >= '5') {
        ++thousandths;
    }
    return to_bitrate(thousandths);
}

std::string sample_rate_of(std::string_view entry) {
    return std::string(entry);
}

// An empty string is a value, unlike nullopt: through take_entry's TextValue path an empty result
// is stored and nullopt leaves the member as it was.
std::optional<std::string> aspect_ratio_of(std::string_view entry) {
    if (entry == "保持原视频模式" || entry == "无视频") {
        return std::string();
    }
    if (entry == "普通视频4:3模式") {
        return std::string("4:3");
    }
    if (entry == "宽屏视频16:9模式") {
        return std::string("16:9");
    }
    if (entry == "宽屏视频37:20模式") {
        return std::string("37:20");
    }
    if (entry == "宽屏视频47:20模式") {
        return std::string("47:20");
    }
    return std::nullopt;
}

// A list's facts hold a TextValue or a BitrateValue, each with a reader and a pointer to the
// PresetValues member it fills; a text reader that returns nothing leaves the member unchanged,
// while a bitrate result, -1 included, is always stored.
void take_entry(OptionList list, std::string_view entry, PresetValues& values) {
    const auto& value = facts_of(list).value;
    if (const auto* text = std::get_if<TextValue>(&value)) {
        if (std::optional<std::string> read = text->read(entry)) {
            values.*text->member = std::move(*read);
        }
    } else if (const auto* bitrate = std::get_if<BitrateValue>(&value)) {
        values.*bitrate->member = bitrate->read(entry);
    }
}

jobs::JobColumn settings_column(OptionList list) {
    return facts_of(list).column;
}

// Bitrates go out in decimal, so -1000 becomes "-1000" and -1 becomes "-1".
std::string column_text(OptionList list, const PresetValues& values) {
    const auto& value = facts_of(list).value;
    if (const auto* text = std::get_if<TextValue>(&value)) {
        return values.*text->member;
    }
    return std::to_string(values.*std::get<BitrateValue>(value).member);
}

// Example: 7 gives "07", 42 gives "42"; the callers in this file pass only 0 to 99.
std::string two_digit_position(int position) {
    return position < 10 ? "0" + std::to_string(position) : std::to_string(position);
}

// Starts from twelve '0' characters and writes each list's pair at its indices_offset; a position
// outside 0 to 99, -1 included, leaves "00", which parse_option_indices reads back as 0, not -1.
std::string option_indices_text(const std::array<int, kOptionListCount>& positions) {
    std::string text(kOptionIndicesLength, '0');
    for (OptionList list : kOptionLists) {
        text = with_option_index(text, list, positions[static_cast<size_t>(list)]);
    }
    return text;
}

// Each pair is read at the list's indices_offset; a text too short for a pair, or a pair that is
// not two digits, leaves -1 for that list only, and the other lists are still read.
std::array<int, kOptionListCount> parse_option_indices(std::string_view indices) {
    std::array<int, kOptionListCount> positions{};
    for (OptionList list : kOptionLists) {
        const size_t offset = facts_of(list).indices_offset;
        int& position = positions[static_cast<size_t>(list)];
        position = -1;
        if (offset + 2 <= indices.size()) {
            if (const auto value = parse_digits(indices.substr(offset, 2))) {
                position = static_cast<int>(*value);
            }
        }
    }
    return positions;
}

// A text longer than twelve characters keeps its extra characters after the replace.
std::string with_option_index(std::string_view indices, OptionList list, int position) {
    std::string text(indices);
    if (text.size() < kOptionIndicesLength) {
        text.resize(kOptionIndicesLength, '0');
    }
    if (position >= 0 && position <= 99) {
        text.replace(facts_of(list).indices_offset, 2, two_digit_position(position));
    }
    return text;
}

void take_shown_entries(const ShownTexts& shown, PresetValues& values) {
    // The order is fixed here rather than taken from kOptionLists; each list writes only the
    // member its facts name.
    for (OptionList list : {OptionList::Resolution, OptionList::FrameRate, OptionList::VideoBitrate,
                            OptionList::SampleRate, OptionList::AudioBitrate, OptionList::Aspect}) {
        take_entry(list, shown[static_cast<size_t>(list)], values);
    }
}

void option_list_changed(OptionList list, int position, std::string_view entry,
                         PresetValues& values, SelectedRow* selected) {
    // Without a selected row neither the row nor the current values change, so the entry is not
    // taken into values either.
    if (selected == nullptr) {
        return;
    }
    // OptionIndices is rewritten first; the column text is then built from values after
    // take_entry, so when a text reader refuses the entry the column is rewritten with the
    // previous value.
    selected->set_text(jobs::OptionIndices,
                       with_option_index(selected->text(jobs::OptionIndices), list, position));
    take_entry(list, entry, values);
    selected->set_text(settings_column(list), column_text(list, values));
}

void write_row_choices(const std::array<int, kOptionListCount>& positions,
                       const PresetValues& values, SelectedRow& row) {
    // OptionIndices first, then the six settings columns in kOptionLists order, each from the
    // values as they stand; no list entry is read here.
    row.set_text(jobs::OptionIndices, option_indices_text(positions));
    for (OptionList list : kOptionLists) {
        row.set_text(settings_column(list), column_text(list, values));
    }
}

}  // namespace velmora::presets
