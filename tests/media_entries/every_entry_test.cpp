// Every entry the presets' option lists offer converts a short clip. The cases come from the
// catalogue itself: one per distinct (container, encoder, value) the entries give, with the other
// lists on their preselected entries. They run grouped by list, container and encoder, so that
// ctest spreads the groups over the cores.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "convert/output_record.h"
#include "convert/preset_choice.h"
#include "media/conversion_check.h"
#include "media/output_plan.h"
#include "presets/defaults_table.h"
#include "presets/option_lists.h"
#include "presets/option_tables.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

using presets::OptionList;

constexpr int kClipWidth = 160;
constexpr int kClipHeight = 120;

// A preset with one list's entry picked.
struct EntryCase {
    int preset_code = 0;
    OptionList list = OptionList::Resolution;
    convert::PresetChoice choice;  // the preset's lists with the entry shown
    std::string entry;
};

// The distinct cases of one list that go to the same container and encoder.
struct EntryGroup {
    std::string name;  // container and encoder, for the test's name
    OptionList list = OptionList::Resolution;
    std::vector<EntryCase> cases;
};

std::string_view list_name(OptionList list) {
    return presets::facts_of(list).name;
}

void PrintTo(const EntryGroup& group, std::ostream* os) {
    *os << list_name(group.list) << " entries to " << group.name << " (" << group.cases.size()
        << " cases)";
}

bool feeds_video(OptionList list) {
    return presets::facts_of(list).stream == presets::ListStream::Video;
}

presets::PresetValues values_for(const convert::PresetChoice& choice, const std::string& input,
                                 const std::string& folder) {
    presets::OutputNaming naming;
    naming.output_folder = folder;
    return convert::preset_values_for(choice, input, naming);
}

// The container (extension, forced format, disc target) and the encoder the list feeds.
std::string group_key(OptionList list, const presets::PresetValues& values,
                      const media::TOutputOptions& output) {
    std::string key(presets::extension_of(values.Video_OutPutFileName).substr(1));
    for (const std::string& part :
         {output.FileFormat, values.Video_TargetType, values.Video_NormType}) {
        if (!part.empty()) {
            key += "_" + part;
        }
    }
    const std::string& encoder = feeds_video(list) ? output.VideoCodec : output.AudioCodec;
    key += "_" + (encoder.empty() ? std::string("default") : encoder);
    return key;
}

// The value a list gives the encoder. An audio encoder's acceptance of a bitrate hangs on the
// sample rate and channels, so an audio case carries all three.
std::string audio_key(const media::TOutputOptions& output) {
    return std::to_string(output.AudioBitrate) + "|" + std::to_string(output.AudioSampleRate) +
           "|" + std::to_string(output.AudioChannels);
}
using ValueKey = std::string (*)(const media::TOutputOptions&);
const std::pair<OptionList, ValueKey> kValueKeys[] = {
    {OptionList::Resolution, [](const media::TOutputOptions& output) { return output.FrameSize; }},
    {OptionList::VideoBitrate,
     [](const media::TOutputOptions& output) { return std::to_string(output.VideoBitrate); }},
    {OptionList::FrameRate, [](const media::TOutputOptions& output) { return output.FrameRate; }},
    {OptionList::Aspect,
     [](const media::TOutputOptions& output) { return output.FrameAspectRatio; }},
    {OptionList::AudioBitrate, audio_key},
    {OptionList::SampleRate, audio_key},
};

std::string value_key(OptionList list, const media::TOutputOptions& output) {
    for (const auto& [keyed, key] : kValueKeys) {
        if (keyed == list) {
            return key(output);
        }
    }
    return {};
}

// The distinct cases of one list over the whole catalogue, grouped, first preset first.
std::vector<EntryGroup> groups_of(OptionList list) {
    std::vector<EntryGroup> groups;
    std::map<std::string, size_t> group_index;
    std::set<std::string> seen;
    for (const presets::PresetDefaults& row : presets::defaults_table()) {
        const std::optional<presets::PresetOptionRow> lists = presets::find_option_row(row.code);
        if (!lists || !lists->enabled(list)) {
            continue;
        }
        const convert::PresetChoice preselected = convert::preselected_choice(row.code);
        for (std::string_view item : (*lists)[list].contents->items) {
            EntryCase c{row.code, list, preselected, std::string(item)};
            c.choice.shown[static_cast<size_t>(list)] = c.entry;
            const presets::PresetValues values = values_for(c.choice, "/in/clip.mp4", "/out");
            const media::TOutputOptions output = convert::output_record_from(values);
            const std::string group = group_key(list, values, output);
            if (!seen.insert(group + "|" + value_key(list, output)).second) {
                continue;
            }
            auto [at, added] = group_index.emplace(group, groups.size());
            if (added) {
                groups.push_back(EntryGroup{group, list, {}});
            }
            groups[at->second].cases.push_back(std::move(c));
        }
    }
    return groups;
}

// What a log line says the engine used instead of `asked`: in the first line that names the
// asked value, what follows its last "using" or "to"; nothing when no line says so.
std::optional<std::string> logged_adaptation(const std::vector<std::string>& log,
                                             const std::string& asked, const std::string& value) {
    const std::regex adaptation(asked + ".*\\b(?:using|to) (" + value + ")");
    for (const std::string& line : log) {
        std::smatch match;
        if (std::regex_search(line, match, adaptation)) {
            return match[1].str();
        }
    }
    return std::nullopt;
}

std::string log_text(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) {
        text += "\n  " + line;
    }
    return text;
}

class EveryEntry : public ::testing::TestWithParam<EntryGroup> {
  protected:
    static void SetUpTestSuite() { dir_ = new TempDir; }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // A clip of test pattern and tone, made on first use: a fifth of a second (five frames),
    // or longer for a frame rate so low that the clip would hold less than half a frame of it
    // (the frame rate conversion puts out no frame at all then).
    static std::filesystem::path clip_for(const media::TOutputOptions& output) {
        double seconds = 0.2;
        if (!output.FrameRate.empty()) {
            seconds = std::max(seconds, 0.6 / std::stod(output.FrameRate));
        }
        char name[32];
        std::snprintf(name, sizeof name, "clip%.1f.mp4", seconds);
        const std::filesystem::path path = dir_->path() / name;
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(make_av_clip(path, seconds, kClipWidth, kClipHeight, 25));
        }
        return path;
    }

    static void check(const EntryCase& c);

    static TempDir* dir_;
};
TempDir* EveryEntry::dir_ = nullptr;

void EveryEntry::check(const EntryCase& c) {
    const presets::PresetDefaults* row = presets::find_defaults(c.preset_code);
    ASSERT_NE(row, nullptr);
    TempDir out;
    presets::PresetValues values = values_for(c.choice, "/in/clip.mp4", out.path().string());
    media::TOutputOptions output = convert::output_record_from(values);
    output.FileName = values.Video_OutPutFileName;

    EXPECT_EQ(media::validate_output(output, media::EngineEnvironment{VELMORA_TEST_LIBAV_DIR}), "");
    const ConversionOutcome outcome = convert_file(clip_for(output), output);
    ASSERT_TRUE(outcome.result.finished)
        << outcome.result.error_text << log_text(outcome.log_lines);
    ASSERT_TRUE(outcome.facts.readable) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.count("video"), row->disable_video ? 0 : 1);
    ASSERT_EQ(outcome.facts.count("audio"), 1);

    // The chosen size and sample rate, or what the log says was used instead.
    const StreamFacts* video = outcome.facts.first("video");
    if (video && !output.FrameSize.empty() && media::parse_size_class(output.FrameSize)) {
        // A size class fits the clip's picture in, never enlarging it.
        int width = kClipWidth;
        int height = kClipHeight;
        media::fit_size_class(*media::parse_size_class(output.FrameSize), width, height);
        EXPECT_EQ(video->width, width) << output.FrameSize;
        EXPECT_EQ(video->height, height) << output.FrameSize;
    } else if (video && !output.FrameSize.empty()) {
        int width = 0;
        int height = 0;
        ASSERT_EQ(std::sscanf(output.FrameSize.c_str(), "%d*%d", &width, &height), 2);
        const std::string asked = std::to_string(width) + "x" + std::to_string(height);
        const std::string used =
            logged_adaptation(outcome.log_lines, asked, "\\d+x\\d+").value_or(asked);
        EXPECT_EQ(std::to_string(video->width) + "x" + std::to_string(video->height), used)
            << log_text(outcome.log_lines);
        if (used != asked && output.FrameAspectRatio.empty() && values.Video_TargetType.empty()) {
            // A size the encoder cannot take still displays in the chosen shape.
            EXPECT_NEAR(video->display_aspect, static_cast<double>(width) / height, 0.02);
        }
    }
    if (output.AudioSampleRate > 0) {
        const std::string asked = std::to_string(output.AudioSampleRate) + " Hz";
        const std::string used =
            logged_adaptation(outcome.log_lines, asked, "\\d+ Hz").value_or(asked);
        EXPECT_EQ(std::to_string(outcome.facts.first("audio")->sample_rate) + " Hz", used)
            << log_text(outcome.log_lines);
    }
}

TEST_P(EveryEntry, Converts) {
    for (const EntryCase& c : GetParam().cases) {
        SCOPED_TRACE("preset " + std::to_string(c.preset_code) + ", " +
                     std::string(list_name(c.list)) + " \"" + c.entry + "\"");
        check(c);
    }
}

std::string group_name(const ::testing::TestParamInfo<EntryGroup>& param) {
    std::string name = param.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Resolution, EveryEntry,
                         ::testing::ValuesIn(groups_of(OptionList::Resolution)), group_name);
INSTANTIATE_TEST_SUITE_P(VideoBitrate, EveryEntry,
                         ::testing::ValuesIn(groups_of(OptionList::VideoBitrate)), group_name);
INSTANTIATE_TEST_SUITE_P(FrameRate, EveryEntry,
                         ::testing::ValuesIn(groups_of(OptionList::FrameRate)), group_name);
INSTANTIATE_TEST_SUITE_P(Aspect, EveryEntry, ::testing::ValuesIn(groups_of(OptionList::Aspect)),
                         group_name);
INSTANTIATE_TEST_SUITE_P(AudioBitrate, EveryEntry,
                         ::testing::ValuesIn(groups_of(OptionList::AudioBitrate)), group_name);
INSTANTIATE_TEST_SUITE_P(SampleRate, EveryEntry,
                         ::testing::ValuesIn(groups_of(OptionList::SampleRate)), group_name);

}  // namespace
}  // namespace velmora::testing
