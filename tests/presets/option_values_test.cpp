// Option list entries as values, OptionIndices, the change handlers and the format change.
#include <gtest/gtest.h>

#include "media/rate_control.h"
#include "presets/defaults_table.h"
#include "presets/format_change.h"
#include "presets/option_values.h"
#include "presets/selected_row.h"

namespace velmora::presets {
namespace {

using jobs::JobColumn;
using L = OptionList;

TEST(ValueRules, EntriesGiveTheirValues) {
    struct Case {
        L list;
        const char* entry;
        const char* column_text;
    };
    const Case cases[] = {
        {L::Resolution, "保持原分辨率", ""},
        {L::Resolution, "该格式无视频", ""},
        {L::Resolution, "1280*720", "1280*720"},
        {L::FrameRate, "保持原帧速率", ""},
        {L::FrameRate, "无视频", ""},
        {L::FrameRate, "29.97", "29.97"},
        {L::FrameRate, "25.00", "25.00"},
        {L::FrameRate, "12", "12"},
        {L::VideoBitrate, "无视频", "-1000"},
        {L::VideoBitrate, "1600 kbps", "1600000"},
        {L::VideoBitrate, "8 kbps", "8000"},
        {L::AudioBitrate, "128 kbps", "128000"},
        {L::AudioBitrate, "4.75 kbps", "4750"},
        {L::AudioBitrate, "5.15 kbps", "5150"},
        {L::AudioBitrate, "5.9 kbps", "5900"},
        {L::AudioBitrate, "7.95 kbps", "7950"},
        {L::AudioBitrate, "12.2 kbps", "12200"},
        {L::AudioBitrate, " 96kbps", "96000"},
        {L::SampleRate, "44100", "44100"},
        {L::SampleRate, "8000", "8000"},
        {L::Aspect, "保持原视频模式", ""},
        {L::Aspect, "普通视频4:3模式", "4:3"},
        {L::Aspect, "宽屏视频16:9模式", "16:9"},
        {L::Aspect, "宽屏视频37:20模式", "37:20"},
        {L::Aspect, "宽屏视频47:20模式", "47:20"},
        {L::Aspect, "无视频", ""},
    };
    for (const auto& c : cases) {
        PresetValues values;
        // Starting from "old" proves that the keep-original and no-video aspect entries overwrite
        // the value with empty text rather than leaving it alone.
        values.Video_FrameAspectRatio = "old";
        take_entry(c.list, c.entry, values);
        EXPECT_EQ(column_text(c.list, values), c.column_text) << c.entry;
    }
    // An aspect entry that matches none keeps the value.
    PresetValues values;
    values.Video_FrameAspectRatio = "16:9";
    take_entry(L::Aspect, "其他", values);
    EXPECT_EQ(values.Video_FrameAspectRatio, "16:9");
    // Empty text and a non-numeric bitrate both give -1, the value reset_values uses for unset.
    EXPECT_EQ(video_bitrate_of(""), -1);
    EXPECT_EQ(audio_bitrate_of("x kbps"), -1);
}

TEST(ValueRules, QualityAndSizeEntriesGiveTheEngineItsCodes) {
    using media::quality_code;
    using media::target_size_code;
    using media::VideoQuality;
    // Quality words and "目标大小 N MB" entries map to codes from media rather than to bitrates.
    // video_rate_of turns a target-size code back into bytes: 10 MB gives 10 * 1048576 = 10485760.
    EXPECT_EQ(video_bitrate_of("高质量"), quality_code(VideoQuality::high));
    EXPECT_EQ(video_bitrate_of("标准质量"), quality_code(VideoQuality::standard));
    EXPECT_EQ(video_bitrate_of("小体积"), quality_code(VideoQuality::small));
    EXPECT_EQ(video_bitrate_of("目标大小 25 MB"), target_size_code(25));
    EXPECT_EQ(video_bitrate_of("目标大小 500 MB"), target_size_code(500));
    EXPECT_EQ(media::video_rate_of(video_bitrate_of("目标大小 10 MB")).target_size_bytes,
              10 * 1048576);
    // A size of zero, a missing or non-numeric number, or "MB" without a preceding space all give
    // -1.
    for (const char* odd : {"目标大小 0 MB", "目标大小 MB", "目标大小 x MB", "目标大小 25MB"}) {
        EXPECT_EQ(video_bitrate_of(odd), -1) << odd;
    }
}

// Every video bitrate entry across all its list contents must yield a usable value. The no-video
// entry gives exactly -1000, and every other entry maps to a mode other than encoder_default. A
// plain bitrate must also be a multiple of 1000.
TEST(ValueRules, EveryListedEntryHasAValue) {
    for (const ListContents& list : list_contents(L::VideoBitrate)) {
        for (std::string_view entry : list.items) {
            const int32_t value = video_bitrate_of(entry);
            const media::RateMode mode = media::video_rate_of(value).mode;
            EXPECT_TRUE(entry == "无视频"
                            ? value == -1000
                            : mode != media::RateMode::encoder_default &&
                                  (mode != media::RateMode::bitrate || value % 1000 == 0))
                << entry;
        }
    }
    // Audio entries must give a positive bitrate, except the lossless entry, which gives -1.
    for (const ListContents& list : list_contents(L::AudioBitrate)) {
        for (std::string_view entry : list.items) {
            // A lossless encoder takes no bitrate: its entry leaves the bitrate unset.
            EXPECT_TRUE(entry == "无损" ? audio_bitrate_of(entry) == -1
                                        : audio_bitrate_of(entry) > 0)
                << entry;
        }
    }
    // Every aspect entry in every list must parse; only the text of a fresh pick can fail to
    // match, as with "其他" above.
    for (const ListContents& list : list_contents(L::Aspect)) {
        for (std::string_view entry : list.items) {
            EXPECT_TRUE(aspect_ratio_of(entry).has_value()) << entry;
        }
    }
    EXPECT_EQ(settings_column(L::SampleRate), JobColumn::AudioSampleRate);
    EXPECT_EQ(settings_column(L::Aspect), JobColumn::FrameAspectRatio);
}

// OptionIndices is 12 digits: two zero-padded digits per list, in the order Resolution,
// VideoBitrate, AudioBitrate, Aspect, FrameRate, SampleRate. The positions here therefore read 00
// 03 10 00 05 04. with_option_index rewrites just one pair, so a frame rate of 11 turns "05" into
// "11".
TEST(OptionIndices, LayoutOfTheTwelveCharacters) {
    // Positions 0, 3, 10, 0, 5 and 4 of lists 1, 2, 3, 4, 9 and 10.
    std::array<int, kOptionListCount> positions{};
    positions[static_cast<size_t>(L::Resolution)] = 0;
    positions[static_cast<size_t>(L::VideoBitrate)] = 3;
    positions[static_cast<size_t>(L::AudioBitrate)] = 10;
    positions[static_cast<size_t>(L::Aspect)] = 0;
    positions[static_cast<size_t>(L::FrameRate)] = 5;
    positions[static_cast<size_t>(L::SampleRate)] = 4;
    EXPECT_EQ(option_indices_text(positions), "000310000504");
    EXPECT_EQ(parse_option_indices("000310000504"), positions);
    EXPECT_EQ(with_option_index("000310000504", L::VideoBitrate, 5), "000510000504");
    EXPECT_EQ(with_option_index("000310000504", L::SampleRate, 27), "000310000527");
    EXPECT_EQ(with_option_index("000310000504", L::FrameRate, 11), "000310001104");
    // A short text keeps the layout; an impossible position keeps the pair.
    EXPECT_EQ(with_option_index("0003", L::Aspect, 2), "000300020000");
    EXPECT_EQ(with_option_index("000310000504", L::Resolution, -1), "000310000504");
    // Parsing stops making sense at a non-digit pair: "x1" and the missing pairs after it all read
    // as -1, while the complete pairs before it still parse.
    const auto partial = parse_option_indices("0003x1");
    EXPECT_EQ(partial[static_cast<size_t>(L::VideoBitrate)], 3);
    EXPECT_EQ(partial[static_cast<size_t>(L::AudioBitrate)], -1);
    EXPECT_EQ(partial[static_cast<size_t>(L::SampleRate)], -1);
}

// With no selected row, option_list_changed changes nothing, not even the values. With a row, it
// updates the value, the list's settings column and the list's pair in OptionIndices together.
TEST(ListChange, WritesTheSelectedRowOnly) {
    PresetValues values;
    values.Video_VideoBitrate = 816000;
    option_list_changed(L::VideoBitrate, 5, "1600 kbps", values, nullptr);
    EXPECT_EQ(values.Video_VideoBitrate, 816000);

    RowTexts row;
    row.columns[JobColumn::OptionIndices] = "000310000504";
    row.columns[JobColumn::VideoBitrate] = "816000";
    option_list_changed(L::VideoBitrate, 5, "1600 kbps", values, &row);
    EXPECT_EQ(values.Video_VideoBitrate, 1600000);
    EXPECT_EQ(row.text(JobColumn::VideoBitrate), "1600000");
    EXPECT_EQ(row.text(JobColumn::OptionIndices), "000510000504");

    option_list_changed(L::Aspect, 1, "普通视频4:3模式", values, &row);
    EXPECT_EQ(row.text(JobColumn::FrameAspectRatio), "4:3");
    EXPECT_EQ(row.text(JobColumn::OptionIndices), "000510010504");
    option_list_changed(L::Aspect, 0, "保持原视频模式", values, &row);
    EXPECT_EQ(row.text(JobColumn::FrameAspectRatio), "");
    option_list_changed(L::AudioBitrate, 12, "160 kbps", values, &row);
    EXPECT_EQ(row.text(JobColumn::AudioBitrate), "160000");
    EXPECT_EQ(row.text(JobColumn::OptionIndices), "000512000504");
}

// take_shown_entries reads one text per list and sets only the six matching values, so
// Video_VideoCodec stays "mpeg4".
TEST(ReadAllLists, SetsSixValuesAndNothingElse) {
    PresetValues values;
    values.Video_VideoCodec = "mpeg4";
    values.Video_FrameAspectRatio = "4:3";
    ShownTexts shown = {"640*480", "768 kbps", "29.97", "4.75 kbps", "48000", "宽屏视频16:9模式"};
    take_shown_entries(shown, values);
    EXPECT_EQ(values.Video_FrameSize, "640*480");
    EXPECT_EQ(values.Video_VideoBitrate, 768000);
    EXPECT_EQ(values.Video_FrameRate, "29.97");
    EXPECT_EQ(values.Video_AudioBitrate, 4750);
    EXPECT_EQ(values.Video_AudioSampleRate, "48000");
    EXPECT_EQ(values.Video_FrameAspectRatio, "16:9");
    EXPECT_EQ(values.Video_VideoCodec, "mpeg4");
    shown[static_cast<size_t>(L::Aspect)] = "";
    take_shown_entries(shown, values);
    // An empty shown aspect text matches no entry, so the aspect keeps "16:9", as an unmatched
    // entry does.
    EXPECT_EQ(values.Video_FrameAspectRatio, "16:9");
}

// The window's part of a format change, without widgets: the lists, the values and one row.
struct Window {
    OptionPanel panel;
    PresetValues values;
    RowTexts row;
    bool row_selected = true;
    OutputNaming naming;

    // A null result stands for "no row selected" in both option_list_changed and
    // finish_format_change.
    SelectedRow* selected() { return row_selected ? &row : nullptr; }

    // bsSkinOfficeComboBox1Change for a new preset code.
    void choose_format(int code, OutputNameChange names = OutputNameChange::SwapExtension) {
        // Each change event raised by the refill is handled the way a list pick is: with the
        // position and text that list shows at that moment. Only lists whose shown text changed
        // reach option_list_changed.
        replay(plan_list_refill(code), panel, [&](OptionList list) {
            option_list_changed(list, panel.position(list), panel.shown_text(list), values,
                                selected());
        });
        // After the refill, finish_format_change records the preset code, the positions shown and
        // the output name. It covers lists that raised no event because their text stayed the
        // same.
        finish_format_change({code, values.Video_AddFileName, naming}, panel.shown_choices(), names,
                             values, selected());
    }
};

// The fake disk is empty and the row starts with output "movie.avi" and all-zero indices. Both are
// overwritten by the first format choice.
Window window_on(int code) {
    Window w;
    w.naming.output_folder = "/out";
    w.naming.path_exists = [](const std::string&) { return false; };
    w.row.input = "/in/movie.avi";
    w.row.columns[JobColumn::OutputFile] = "movie.avi";
    w.row.columns[JobColumn::OptionIndices] = "000000000000";
    w.choose_format(code);
    return w;
}

// Preset 100 stores its preselected positions as "000310000904". Its output stays "movie.avi"
// because the extension is already .avi.
TEST(FormatChange, TheSelectedRowTakesTheNewPreset) {
    Window w = window_on(100);
    EXPECT_EQ(w.row.text(JobColumn::PresetCode), "100");
    EXPECT_EQ(w.row.text(JobColumn::OptionIndices), "000310000904");
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie.avi");
    w.row.columns[JobColumn::OutputFile] = "movie.mp4";

    // Audio-only preset 200 empties the video columns and writes -1000 from the no-video bitrate
    // entry. Its indices "000010000004" keep audio bitrate position 10 and sample rate position 4.
    // The output extension is swapped from .mp4 to .mp3.
    w.choose_format(200);
    EXPECT_EQ(w.row.text(JobColumn::FrameSize), "");
    EXPECT_EQ(w.row.text(JobColumn::FrameRate), "");
    EXPECT_EQ(w.row.text(JobColumn::FrameAspectRatio), "");
    EXPECT_EQ(w.row.text(JobColumn::VideoBitrate), "-1000");
    EXPECT_EQ(w.row.text(JobColumn::VideoDisabled), "True");
    EXPECT_EQ(w.row.text(JobColumn::AudioCodec), "libmp3lame");
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie.mp3");
    EXPECT_EQ(w.row.text(JobColumn::PresetCode), "200");
    EXPECT_EQ(w.row.input_file(), "/in/movie.avi");
    EXPECT_EQ(w.values.Video_VideoBitrate, -1000);
    EXPECT_EQ(w.values.Video_AudioSampleRate, "44100");
    EXPECT_EQ(w.row.text(JobColumn::OptionIndices), "000010000004");

    w.choose_format(210);
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie.flac");
}

// The row converts as the lists show, not with the preset's defaults behind them: preset 101's
// default video bitrate is 816000 while its list preselects "768 kbps"; preset 303's defaults
// are 1280*720, 25 fps and 128 kbit/s while its lists show 1280*1024, 30.00 and 192 kbps.
TEST(FormatChange, RowHoldsTheEntriesTheListsShow) {
    // For preset 101 the row and values hold 768000 from the preselected "768 kbps", not the
    // 816000 of the defaults.
    Window w = window_on(101);
    EXPECT_EQ(w.row.text(JobColumn::VideoBitrate), "768000");
    EXPECT_EQ(w.panel.shown_text(L::VideoBitrate), "768 kbps");
    EXPECT_EQ(w.values.Video_VideoBitrate, 768000);
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie.mp4");
    // Picking an entry afterwards writes its value.
    ASSERT_TRUE(w.panel.set_position(L::VideoBitrate, 6));
    // Position 6 of this list shows "1600 kbps", which is written as 1600000.
    option_list_changed(L::VideoBitrate, 6, w.panel.shown_text(L::VideoBitrate), w.values,
                        w.selected());
    EXPECT_EQ(w.row.text(JobColumn::VideoBitrate), "1600000");
}

// Runs through every preset in defaults_table starting from 100, with each choice following the
// previous one. Every settings column must equal what the shown entries give, and OptionIndices
// must equal the shown positions.
TEST(FormatChange, RowHoldsTheEntriesOfEveryPreset) {
    Window w = window_on(100);
    for (const PresetDefaults& preset : defaults_table()) {
        w.choose_format(preset.code);
        const ShownTexts shown = w.panel.shown_texts();
        PresetValues listed;
        take_shown_entries(shown, listed);
        for (OptionList list : kOptionLists) {
            EXPECT_EQ(w.row.text(settings_column(list)), column_text(list, listed))
                << preset.code << " " << shown[static_cast<size_t>(list)];
        }
        EXPECT_EQ(w.row.text(JobColumn::OptionIndices), option_indices_text(w.panel.positions()))
            << preset.code;
    }
}

// Going from preset 100 (frame rate "25.00" at position 9 of its list) to preset 400 ("25.00" at
// position 7) raises no change event for the frame rate list; the row still records position 7,
// so selecting it again shows "25.00" and not the entry at position 9.
TEST(FormatChange, OptionIndicesFollowThePositionsShown) {
    // Characters 8 and 9 hold the FrameRate pair, and characters 0 and 1 hold the Resolution pair.
    Window w = window_on(100);
    EXPECT_EQ(w.row.text(JobColumn::OptionIndices).substr(8, 2), "09");
    // Although the frame rate list raises no event for preset 400, finish_format_change still
    // writes "07". The Resolution pair becomes "03", the position preset 400 preselects.
    w.choose_format(400);
    EXPECT_EQ(w.panel.position(L::FrameRate), 7);
    EXPECT_EQ(w.row.text(JobColumn::OptionIndices).substr(8, 2), "07");
    EXPECT_EQ(w.row.text(JobColumn::OptionIndices).substr(0, 2), "03");
}

TEST(FormatChange, PuttingAJobsFormatBackOnShowKeepsItsName) {
    // The row's input and output are set so that choosing preset 100 would otherwise swap to
    // "movie.avi", the row's own input.
    Window w = window_on(101);
    w.row.input = "/out/movie.avi";
    w.row.columns[JobColumn::OutputFile] = "holiday.mp4";
    // The first format of the category would point the row at its own input.
    w.choose_format(100, OutputNameChange::Keep);
    // With OutputNameChange::Keep, neither choice touches the output name, while the preset code
    // still follows the choice.
    w.choose_format(101, OutputNameChange::Keep);
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "holiday.mp4");
    EXPECT_EQ(w.row.text(JobColumn::PresetCode), "101");
}

// With no selected row, the values and every row column stay as before. The panel is still
// refilled, so preset 200's resolution list shows its no-video text and is disabled.
TEST(FormatChange, WithoutASelectedRowOnlyTheListsChange) {
    Window w = window_on(100);
    w.row_selected = false;
    const PresetValues before = w.values;
    const RowTexts row_before = w.row;
    w.choose_format(200);
    EXPECT_EQ(w.values.Video_VideoBitrate, before.Video_VideoBitrate);
    EXPECT_EQ(w.values.Video_FrameSize, before.Video_FrameSize);
    EXPECT_EQ(w.values.Video_DisableVideo, before.Video_DisableVideo);
    EXPECT_EQ(w.row.columns, row_before.columns);
    EXPECT_EQ(w.panel.shown_text(L::Resolution), "该格式无视频");
    EXPECT_FALSE(w.panel.enabled(L::Resolution));
}

// The input is now /out/movie.avi. Choosing preset 100 swaps movie.mp4 to movie.avi, which is the
// row's own input, so the result is numbered movie_1.avi. Preset 105's .mkv then collides with
// "movie.mkv", which names_in_use holds, so it also becomes movie_1.mkv.
TEST(FormatChange, NeverPointsTheRowAtItsInputOrAnotherRow) {
    Window w = window_on(101);
    w.row.input = "/out/movie.avi";
    w.naming.names_in_use = {"movie.mkv"};
    w.choose_format(100);
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie_1.avi");
    w.row.columns[JobColumn::OutputFile] = "movie.mp4";
    w.choose_format(105);
    EXPECT_EQ(w.row.text(JobColumn::OutputFile), "movie_1.mkv");
}

}  // namespace
}  // namespace velmora::presets
