// The reset, the defaults routine and output naming.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "presets/load_defaults.h"
#include "presets/selected_row.h"
#include "support/temp_dir.h"

namespace velmora::presets {
namespace {

using jobs::JobColumn;

// Naming against a fixed set of existing files.
OutputNaming naming_with(std::set<std::string> existing, ExistingOutput choice,
                         std::set<std::string> in_use = {}) {
    // All naming in these tests targets "/out". Existing files come from a fixed set rather than
    // the disk, and names_in_use holds the bare file names that other rows already use.
    OutputNaming naming;
    naming.output_folder = "/out";
    naming.existing = choice;
    // The set is moved into the lambda, so the returned naming keeps its own copy after the
    // caller's set is gone.
    naming.path_exists = [files = std::move(existing)](const std::string& path) {
        return files.count(path) > 0;
    };
    naming.names_in_use = std::move(in_use);
    return naming;
}

// reset_values clears every field except Video_AddFileName. Strings become "", numeric settings
// become -1 and flags become false, with one exception: Video_AudioVolume becomes "256", not
// empty.
TEST(Reset, ClearsEverythingButTheFileBeingAdded) {
    PresetValues values;
    values.Video_AddFileName = "/in/a.avi";
    values.Video_OutPutFileName = "/out/a.mp4";
    values.Video_VideoCodec = "mpeg4";
    values.Video_FrameSize = "640*480";
    values.Video_VideoBitrate = 816000;
    values.Video_AudioBitrate = 128000;
    values.Video_AudioVolume = "100";
    values.Video_TargetType = "dvd";
    values.Video_TimeStart = 5;
    values.Video_DisableVideo = true;
    reset_values(values);
    EXPECT_EQ(values.Video_AddFileName, "/in/a.avi");
    EXPECT_EQ(values.Video_OutPutFileName, "");
    EXPECT_EQ(values.Video_VideoCodec, "");
    EXPECT_EQ(values.Video_FrameSize, "");
    EXPECT_EQ(values.Video_TargetType, "");
    EXPECT_EQ(values.Video_AudioVolume, "256");
    EXPECT_EQ(values.Video_VideoBitrate, -1);
    EXPECT_EQ(values.Video_AudioBitrate, -1);
    EXPECT_EQ(values.Video_TimeStart, -1);
    EXPECT_EQ(values.Video_TimeLength, -1);
    EXPECT_FALSE(values.Video_DisableVideo);
}

// Preset 100 fills the values from its defaults row. The output name is built from the input's
// stem and the extension in the preset's caption, inside the output folder, so "/in/movie.wmv"
// becomes "/out/movie.avi".
TEST(Defaults, Preset100LoadsItsRowAndWritesTheSelectedRow) {
    PresetValues values;
    RowTexts row;
    // OutputFile, PresetCode and OptionIndices are set beforehand and must come through untouched.
    // VideoDisabled is a settings column, so load_defaults overwrites it with "False".
    row.columns[JobColumn::OutputFile] = "keep.avi";
    row.columns[JobColumn::PresetCode] = "2812";
    row.columns[JobColumn::OptionIndices] = "000102030405";
    row.columns[JobColumn::VideoDisabled] = "True";
    load_defaults({100, "/in/movie.wmv", naming_with({}, ExistingOutput::Rename)}, values, &row);
    EXPECT_EQ(values.Video_AddFileName, "/in/movie.wmv");
    EXPECT_EQ(values.Video_OutPutFileName, "/out/movie.avi");
    EXPECT_EQ(values.Video_FileExt, ".avi");
    EXPECT_EQ(values.Video_VideoCodec, "mpeg4");
    EXPECT_EQ(values.Video_VideoTag, "XVID");
    EXPECT_EQ(values.Video_VideoBitrate, 816000);
    EXPECT_EQ(values.Video_FrameRate, "25");
    EXPECT_EQ(values.Video_AudioCodec, "libmp3lame");
    EXPECT_EQ(values.Video_AudioChannels, "2");
    EXPECT_EQ(values.Video_AudioSampleRate, "44100");
    EXPECT_EQ(values.Video_AudioBitrate, 128000);
    EXPECT_EQ(values.Video_FrameSize, "");
    EXPECT_EQ(values.Video_FrameAspectRatio, "");
    EXPECT_EQ(values.Video_AudioVolume, "256");
    EXPECT_EQ(values.Video_FileFormat, "");
    EXPECT_EQ(values.Video_VideoFilters, "");
    EXPECT_EQ(values.Video_CopyTimestamp, "");
    EXPECT_EQ(values.Video_TimeStart, -1);
    EXPECT_FALSE(values.Video_DisableVideo);

    // Row texts write numbers in decimal, flags as "True" or "False", and unset strings as empty
    // text.
    const std::pair<JobColumn, const char*> expected[] = {
        {JobColumn::VideoCodec, "mpeg4"},
        {JobColumn::AudioCodec, "libmp3lame"},
        {JobColumn::AudioChannels, "2"},
        {JobColumn::VideoTag, "XVID"},
        {JobColumn::FileExt, ".avi"},
        {JobColumn::FrameSize, ""},
        {JobColumn::VideoBitrate, "816000"},
        {JobColumn::FrameRate, "25"},
        {JobColumn::AudioBitrate, "128000"},
        {JobColumn::AudioSampleRate, "44100"},
        {JobColumn::FrameAspectRatio, ""},
        {JobColumn::VideoDisabled, "False"},
        {JobColumn::TargetType, ""},
        {JobColumn::NormType, ""},
        {JobColumn::OutputFile, "keep.avi"},
        {JobColumn::PresetCode, "2812"},
        {JobColumn::OptionIndices, "000102030405"},
    };
    for (const auto& [column, text] : expected) {
        EXPECT_EQ(row.text(column), text) << column;
    }
    // The 14 columns come in column order, 10 to 23.
    const auto texts = row_setting_texts(values);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The settings texts must be ordered by column, starting at VideoCodec with no gaps, so
        // texts[i] belongs to column VideoCodec + i.
        EXPECT_EQ(texts[i].column, static_cast<JobColumn>(JobColumn::VideoCodec + i));
    }
}

// The output extension comes from the caption, not from the FileExt column. Preset 206 writes
// ".rm" to FileExt but names the file ".ra", and presets 1202, 111, 1409 and 2414 leave FileExt
// empty yet produce ".flv" and ".mpg". Audio-only presets give a video bitrate of -1 with
// VideoDisabled set to "True". Disc presets give -1000 for both bitrates, with target "dvd",
// "svcd" or "vcd" and norm "PAL".
TEST(Defaults, AudioAndDiscPresets) {
    struct Case {
        int code;
        const char* output;
        const char* file_ext;
        const char* video_bitrate;
        const char* audio_bitrate;
        const char* disabled;
        const char* target;
        const char* norm;
    };
    const Case cases[] = {
        {200, "/out/song.mp3", ".mp3", "-1", "128000", "True", "", ""},
        {206, "/out/song.ra", ".rm", "-1", "128000", "True", "", ""},
        {1202, "/out/song.flv", "", "-1", "128000", "True", "", ""},
        {111, "/out/song.mpg", "", "-1000", "-1000", "False", "dvd", "PAL"},
        {1409, "/out/song.mpg", "", "-1000", "-1000", "False", "svcd", "PAL"},
        {2414, "/out/song.mpg", "", "-1000", "-1000", "False", "vcd", "PAL"},
        {306, "/out/song.wmv", ".asf", "1600000", "128000", "False", "", ""},
        {408, "/out/song.mp4", ".mp4", "7680000", "128000", "False", "", ""},
    };
    for (const auto& c : cases) {
        PresetValues values;
        RowTexts row;
        load_defaults({c.code, "/in/song.wav", naming_with({}, ExistingOutput::Rename)}, values,
                      &row);
        EXPECT_EQ(values.Video_OutPutFileName, c.output) << c.code;
        EXPECT_EQ(row.text(JobColumn::FileExt), c.file_ext) << c.code;
        EXPECT_EQ(row.text(JobColumn::VideoBitrate), c.video_bitrate) << c.code;
        EXPECT_EQ(row.text(JobColumn::AudioBitrate), c.audio_bitrate) << c.code;
        EXPECT_EQ(row.text(JobColumn::VideoDisabled), c.disabled) << c.code;
        EXPECT_EQ(row.text(JobColumn::TargetType), c.target) << c.code;
        EXPECT_EQ(row.text(JobColumn::NormType), c.norm) << c.code;
        // Whenever a preset has a disc target or no video, the video codec and frame size columns
        // must stay empty.
        if (c.target[0] != '\0' || c.disabled[0] == 'T') {
            EXPECT_EQ(row.text(JobColumn::VideoCodec), "") << c.code;
            EXPECT_EQ(row.text(JobColumn::FrameSize), "") << c.code;
        }
    }
}

// Passing nullptr for the row still loads the values and the output name.
TEST(Defaults, WithoutASelectedRowOnlyTheValuesChange) {
    PresetValues values;
    load_defaults({101, "/in/movie.avi", naming_with({}, ExistingOutput::Rename)}, values, nullptr);
    EXPECT_EQ(values.Video_OutPutFileName, "/out/movie.mp4");
    EXPECT_EQ(values.Video_VideoBitrate, 816000);
}

// Preset 100 loads first, so the values are full before the second call. Code 115 is not in the
// catalogue, so the call leaves only what reset_values produced: an empty output name, -1 bitrates
// and volume "256". A selected row still receives these reset values as text, "-1" and "False".
TEST(Defaults, ACodeOutsideTheCatalogueLeavesTheValuesReset) {
    PresetValues values;
    load_defaults({100, "/in/movie.avi", naming_with({}, ExistingOutput::Rename)}, values, nullptr);
    RowTexts row;
    load_defaults({115, "/in/movie.avi", naming_with({}, ExistingOutput::Rename)}, values, &row);
    EXPECT_EQ(values.Video_OutPutFileName, "");
    EXPECT_EQ(values.Video_VideoCodec, "");
    EXPECT_EQ(values.Video_VideoBitrate, -1);
    EXPECT_EQ(values.Video_AudioVolume, "256");
    EXPECT_EQ(row.text(JobColumn::VideoBitrate), "-1");
    EXPECT_EQ(row.text(JobColumn::VideoDisabled), "False");
}

// Naming takes the input's stem and drops only its last extension ("a.b.mov" gives "a.b"). A dot
// in a folder name is not treated as an extension, and an input with no extension is used whole.
// With Rename, the first free number wins: if movie.mp4 and movie_2.mp4 exist, the result is
// movie_1.mp4. With Overwrite, an existing file keeps its name.
TEST(Naming, FirstFreeNameInTheOutputFolder) {
    struct Case {
        const char* input;
        int code;
        std::set<std::string> existing;
        ExistingOutput choice;
        std::set<std::string> in_use;
        const char* output;
    };
    const auto R = ExistingOutput::Rename;
    const auto O = ExistingOutput::Overwrite;
    // An empty input still yields "/out/.avi". A name in names_in_use is taken under either
    // choice, and only an exact match counts ("movie_1.mp4" alone leaves "movie.mp4" free). The
    // input path itself is also taken under either choice. "/out/./movie.avi" is recognised as
    // "/out/movie.avi" even though it is missing from the existing set, and numbering then moves
    // past names in use: movie_1.avi in use leads to movie_2.avi.
    const Case cases[] = {
        {"/in/movie.avi", 101, {}, R, {}, "/out/movie.mp4"},
        {"/in/movie.avi", 101, {"/out/movie.mp4"}, R, {}, "/out/movie_1.mp4"},
        {"/in/movie.avi",
         101,
         {"/out/movie.mp4", "/out/movie_1.mp4", "/out/movie_2.mp4"},
         R,
         {},
         "/out/movie_3.mp4"},
        {"/in/movie.avi", 101, {"/out/movie.mp4", "/out/movie_2.mp4"}, R, {}, "/out/movie_1.mp4"},
        {"/in/movie.avi", 101, {"/out/movie.mp4"}, O, {}, "/out/movie.mp4"},
        {"/in/clip", 100, {}, R, {}, "/out/clip.avi"},
        {"/in/a.b.mov", 100, {}, R, {}, "/out/a.b.avi"},
        {"/in.d/clip", 100, {}, R, {}, "/out/clip.avi"},
        {"", 100, {}, R, {}, "/out/.avi"},
        {"/in/movie.wmv", 100, {"/out/movie.avi", "/out/movie_1.avi"}, R, {}, "/out/movie_2.avi"},
        // Another row's name counts as taken, with either choice.
        {"/in/movie.avi", 101, {}, R, {"movie.mp4"}, "/out/movie_1.mp4"},
        {"/in/movie.avi", 101, {}, O, {"movie.mp4"}, "/out/movie_1.mp4"},
        {"/in/movie.avi", 101, {"/out/movie_1.mp4"}, R, {"movie.mp4"}, "/out/movie_2.mp4"},
        {"/in/movie.avi", 101, {}, R, {"other.mp4", "movie_1.mp4"}, "/out/movie.mp4"},
        // The input itself is never the output, with either choice.
        {"/out/movie.avi", 100, {"/out/movie.avi"}, R, {}, "/out/movie_1.avi"},
        {"/out/movie.avi", 100, {"/out/movie.avi"}, O, {}, "/out/movie_1.avi"},
        {"/out/./movie.avi", 100, {}, O, {}, "/out/movie_1.avi"},
        {"/out/movie.avi", 100, {}, O, {"movie_1.avi"}, "/out/movie_2.avi"},
    };
    // Each case runs on fresh values with no row, so only the output name is checked.
    for (const auto& c : cases) {
        PresetValues values;
        load_defaults({c.code, c.input, naming_with(c.existing, c.choice, c.in_use)}, values,
                      nullptr);
        EXPECT_EQ(values.Video_OutPutFileName, c.output) << c.input;
    }
}

// Here path_exists checks the real disk through std::filesystem::exists. Because movie.mp4 already
// exists in the temporary folder, the existing-output choice left at its default yields
// movie_1.mp4.
TEST(Naming, LooksAtTheRealDisk) {
    testing::TempDir dir;
    testing::write_file(dir.path() / "movie.mp4", "x");
    OutputNaming naming;
    naming.output_folder = dir.path().string();
    naming.path_exists = [](const std::string& path) { return std::filesystem::exists(path); };
    PresetValues values;
    load_defaults({101, "/in/movie.avi", naming}, values, nullptr);
    EXPECT_EQ(values.Video_OutPutFileName, dir.file("movie_1.mp4"));
}

// swap_output_extension works on the row's bare file name. It replaces the last extension, keeps
// any "_N" suffix and appends the extension when there is none. Only names_in_use and the row's
// own input make it number the name.
TEST(Naming, ExtensionSwapOfARow) {
    struct Case {
        const char* output_file;
        const char* ext;
        const char* input;
        std::set<std::string> in_use;
        const char* result;
    };
    const Case cases[] = {
        {"movie.mp4", ".flac", "/in/movie.avi", {}, "movie.flac"},
        {"movie.mp3", ".flac", "/in/movie.avi", {}, "movie.flac"},
        {"movie_1.mp4", ".avi", "/in/movie.avi", {}, "movie_1.avi"},
        {"clip", ".avi", "/in/clip", {}, "clip.avi"},
        {"a.b.mp4", ".mov", "/in/a.b.avi", {}, "a.b.mov"},
        // Would target another row's output or the row's own input: numbered instead.
        {"movie.mp4", ".avi", "/in/movie.mkv", {"movie.avi"}, "movie_1.avi"},
        {"movie.mp4", ".avi", "/out/movie.avi", {}, "movie_1.avi"},
    };
    // The fake disk holds /out/movie.flac and /out/movie_1.avi, yet "movie.flac" and "movie_1.avi"
    // are still returned, which shows the swap ignores path_exists.
    for (const auto& c : cases) {
        // Files on disk do not matter for the swap.
        const OutputNaming naming =
            naming_with({"/out/movie.flac", "/out/movie_1.avi"}, ExistingOutput::Rename, c.in_use);
        // Numbered results start from the stem without a suffix: "movie.mp4" changed to ".avi"
        // next to input "/out/movie.avi" gives "movie_1.avi".
        EXPECT_EQ(swap_output_extension(c.output_file, c.ext, c.input, naming), c.result)
            << c.output_file << " " << c.ext;
    }
}

}  // namespace
}  // namespace velmora::presets
