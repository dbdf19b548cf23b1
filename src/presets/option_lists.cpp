// The table of the six option lists.
#include "presets/option_lists.h"

#include <algorithm>

#include "presets/option_values.h"

namespace velmora::presets {
namespace {

// Text readers whose every entry gives a value.
std::optional<std::string> frame_size_entry(std::string_view entry) {
    // Each wrapper fits its reader to the function-pointer type that TextValue::read holds.
    return frame_size_of(entry);
}
std::optional<std::string> frame_rate_entry(std::string_view entry) {
    return frame_rate_of(entry);
}
std::optional<std::string> sample_rate_entry(std::string_view entry) {
    return sample_rate_of(entry);
}

using L = OptionList;
using jobs::JobColumn;
using P = PresetValues;

}  // namespace

// list, name, box number, OptionIndices offset, job column, current preset value, stream, switch,
// caption
constexpr std::array<OptionListFacts, kOptionListCount> kOptionListTable = {{
    {L::Resolution, "Resolution", 1, 0, JobColumn::FrameSize,
     TextValue{&P::Video_FrameSize, frame_size_entry}, ListStream::Video, "--resolution",
     "视频分辨率："},
    {L::VideoBitrate, "VideoBitrate", 2, 2, JobColumn::VideoBitrate,
     BitrateValue{&P::Video_VideoBitrate, video_bitrate_of}, ListStream::Video, "--video-bitrate",
     "视频比特率："},
    {L::FrameRate, "FrameRate", 9, 8, JobColumn::FrameRate,
     TextValue{&P::Video_FrameRate, frame_rate_entry}, ListStream::Video, "--frame-rate",
     "视频帧率："},
    {L::AudioBitrate, "AudioBitrate", 3, 4, JobColumn::AudioBitrate,
     BitrateValue{&P::Video_AudioBitrate, audio_bitrate_of}, ListStream::Audio, "--audio-bitrate",
     "音频比特率："},
    {L::SampleRate, "SampleRate", 10, 10, JobColumn::AudioSampleRate,
     TextValue{&P::Video_AudioSampleRate, sample_rate_entry}, ListStream::Audio, "--sample-rate",
     "音频采样率："},
    {L::Aspect, "Aspect", 4, 6, JobColumn::FrameAspectRatio,
     TextValue{&P::Video_FrameAspectRatio, aspect_ratio_of}, ListStream::Video, "--aspect",
     "视频缩放："},
}};

namespace {

// facts_of indexes the table by the enum value, so row i must describe kOptionLists[i]; a
// reordered row fails to compile.
constexpr bool rows_follow_the_enum() {
    for (size_t i = 0; i < kOptionListTable.size(); ++i) {
        if (kOptionListTable[i].list != kOptionLists[i]) {
            return false;
        }
    }
    return true;
}
static_assert(rows_follow_the_enum(), "the table is indexed by OptionList");

// Every list owns its own two characters of the twelve.
constexpr bool offsets_tile_the_indices() {
    // An offset must be even and its pair number, offset / 2, must be below six and not taken yet.
    // The table's offsets 0, 2, 8, 4, 10 and 6 give pairs 0, 1, 4, 2, 5 and 3: each of the twelve
    // characters belongs to one list. An odd offset such as 3 would straddle two pairs and fails.
    std::array<bool, kOptionListCount> taken{};
    for (const OptionListFacts& facts : kOptionListTable) {
        if (facts.indices_offset % 2 != 0 || facts.indices_offset / 2 >= taken.size() ||
            taken[facts.indices_offset / 2]) {
            return false;
        }
        taken[facts.indices_offset / 2] = true;
    }
    return true;
}
static_assert(offsets_tile_the_indices(), "each list needs its own pair of OptionIndices");

// Sorted at compile time (constexpr std::sort). Boxes 1, 2, 3, 4, 9 and 10 give Resolution,
// VideoBitrate, AudioBitrate, Aspect, FrameRate, SampleRate.
constexpr std::array<OptionList, kOptionListCount> lists_by_box_number() {
    std::array<OptionList, kOptionListCount> lists = kOptionLists;
    std::sort(lists.begin(), lists.end(), [](OptionList a, OptionList b) {
        return kOptionListTable[static_cast<size_t>(a)].box_number <
               kOptionListTable[static_cast<size_t>(b)].box_number;
    });
    return lists;
}

// After sorting, two lists sharing a box number would sit side by side, so comparing neighbours
// finds any duplicate.
constexpr bool box_numbers_differ() {
    const std::array<OptionList, kOptionListCount> lists = lists_by_box_number();
    for (size_t i = 1; i < lists.size(); ++i) {
        if (kOptionListTable[static_cast<size_t>(lists[i - 1])].box_number ==
            kOptionListTable[static_cast<size_t>(lists[i])].box_number) {
            return false;
        }
    }
    return true;
}
static_assert(box_numbers_differ(), "each list has its own combo box");

}  // namespace

// Derived from the table rather than written out, so a new box number reorders the refill by
// itself.
constexpr std::array<OptionList, kOptionListCount> kComboBoxOrder = lists_by_box_number();

}  // namespace velmora::presets
