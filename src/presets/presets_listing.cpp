// The presets listing.
#include "presets/presets_listing.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include "presets/catalogue.h"
#include "presets/defaults_table.h"
#include "presets/load_defaults.h"
#include "presets/option_lists.h"
#include "presets/option_tables.h"

namespace velmora::presets {
namespace {

// What the listing says of one preset.
struct ListedPreset {
    int code = 0;
    std::string_view category;
    std::string_view format;
    // Empty when the code has no defaults row.
    std::string_view ext;
    PresetValues values;
    // Empty when find_option_row has no row for the code; both listings then write no entries for
    // any list.
    std::optional<PresetOptionRow> lists;
};

// Every preset in code order.
void for_each_preset(const std::function<void(const ListedPreset&)>& visit) {
    // Visits every format of every category; each preset starts from a fresh ListedPreset, so
    // nothing in it carries over from the preset before.
    for (int category = 0; category < kCategoryCount; ++category) {
        const auto formats = formats_of(category);
        for (size_t format = 0; format < formats.size(); ++format) {
            ListedPreset preset;
            preset.code = preset_code(category, static_cast<int>(format));
            const PresetDefaults* row = find_defaults(preset.code);
            preset.category = categories()[static_cast<size_t>(category)].caption;
            preset.format = formats[format];
            // A code without a defaults row is still listed, with an empty extension.
            preset.ext = row ? row->ext : std::string_view{};
            preset.lists = find_option_row(preset.code);
            load_preset_defaults(preset.code, preset.values);
            visit(preset);
        }
    }
}

// A JSON string: quoted, with quotes, backslashes and control characters escaped.
void write_json_string(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out << "\\\"";
                break;
            case '\\':
                out << "\\\\";
                break;
            case '\n':
                out << "\\n";
                break;
            case '\t':
                out << "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out << escaped;
                } else {
                    out << c;
                }
        }
    }
    out << '"';
}

// `"name":` and a string value.
void write_json_field(std::ostream& out, std::string_view name, std::string_view value) {
    write_json_string(out, name);
    out << ':';
    write_json_string(out, value);
}

// The key of a list in the JSON listing: its command-line switch without "--", "-" as "_".
std::string json_key_of(OptionList list) {
    // Drops the first two characters and turns each '-' into '_'; a switch "--a-b" gives the key
    // "a_b".
    std::string key(facts_of(list).command_line_switch.substr(2));
    for (char& c : key) {
        c = c == '-' ? '_' : c;
    }
    return key;
}

void write_json_preset(std::ostream& out, const ListedPreset& preset) {
    const PresetValues& values = preset.values;
    // Only the code, the two bitrates and disable_video are bare JSON values; every other field is
    // a string, so an empty value appears as "".
    out << "{\"code\":" << preset.code << ',';
    write_json_field(out, "category", preset.category);
    out << ',';
    write_json_field(out, "format", preset.format);
    out << ',';
    write_json_field(out, "extension", preset.ext);
    out << ",\"defaults\":{";
    write_json_field(out, "file_ext", values.Video_FileExt);
    out << ',';
    write_json_field(out, "video_codec", values.Video_VideoCodec);
    out << ',';
    write_json_field(out, "video_tag", values.Video_VideoTag);
    out << ',';
    write_json_field(out, "frame_size", values.Video_FrameSize);
    out << ",\"video_bitrate\":" << values.Video_VideoBitrate << ',';
    write_json_field(out, "frame_rate", values.Video_FrameRate);
    out << ',';
    write_json_field(out, "frame_aspect_ratio", values.Video_FrameAspectRatio);
    out << ',';
    write_json_field(out, "audio_codec", values.Video_AudioCodec);
    out << ',';
    write_json_field(out, "audio_channels", values.Video_AudioChannels);
    out << ',';
    write_json_field(out, "audio_sample_rate", values.Video_AudioSampleRate);
    out << ",\"audio_bitrate\":" << values.Video_AudioBitrate
        << ",\"disable_video\":" << (values.Video_DisableVideo ? "true" : "false") << ',';
    write_json_field(out, "target_type", values.Video_TargetType);
    out << ',';
    write_json_field(out, "norm_type", values.Video_NormType);
    out << "},\"option_lists\":{";
    for (size_t n = 0; n < kOptionLists.size(); ++n) {
        const OptionList list = kOptionLists[n];
        out << (n == 0 ? "" : ",");
        write_json_string(out, json_key_of(list));
        out << ':';
        // Every list key is written even without an option row, with null as its value, so each
        // object carries the same six keys.
        if (!preset.lists) {
            out << "null";
            continue;
        }
        const ListAssignment& assignment = (*preset.lists)[list];
        // Entries keep their list order, so preselected is an index into the entries array.
        out << "{\"preselected\":" << assignment.preselected << ",\"entries\":[";
        const auto items = assignment.contents->items;
        for (size_t i = 0; i < items.size(); ++i) {
            out << (i == 0 ? "" : ",");
            write_json_string(out, items[i]);
        }
        out << "]}";
    }
    out << "}}";
}

}  // namespace

void write_presets_listing(std::ostream& out) {
    for_each_preset([&out](const ListedPreset& preset) {
        const PresetValues& values = preset.values;
        // Bitrates print as integers and DisableVideo as "True" or "False", as row_setting_texts
        // writes them into a row.
        out << preset.code << '\t' << preset.category << '\t' << preset.format << '\t' << preset.ext
            << '\t' << values.Video_FileExt << '\t' << values.Video_VideoCodec << '\t'
            << values.Video_VideoTag << '\t' << values.Video_FrameSize << '\t'
            << values.Video_VideoBitrate << '\t' << values.Video_FrameRate << '\t'
            << values.Video_FrameAspectRatio << '\t' << values.Video_AudioCodec << '\t'
            << values.Video_AudioChannels << '\t' << values.Video_AudioSampleRate << '\t'
            << values.Video_AudioBitrate << '\t' << (values.Video_DisableVideo ? "True" : "False")
            << '\t' << values.Video_TargetType << '\t' << values.Video_NormType;
        for (OptionList list : kOptionLists) {
            // The tab comes before the check, so a preset without option rows still gets six empty
            // list columns and every line has the same column count.
            out << '\t';
            if (!preset.lists) {
                continue;
            }
            const ListAssignment& assignment = (*preset.lists)[list];
            // Example: preselected 2 with entries a, b and c gives "2:a|b|c".
            out << assignment.preselected << ':';
            const auto items = assignment.contents->items;
            for (size_t i = 0; i < items.size(); ++i) {
                out << (i == 0 ? "" : "|") << items[i];
            }
        }
        out << '\n';
    });
}

void write_presets_listing_json(std::ostream& out) {
    out << "[\n";
    bool first = true;
    // The flag puts ",\n" before every object but the first; with no presets the output is
    // "[\n\n]\n".
    for_each_preset([&out, &first](const ListedPreset& preset) {
        out << (first ? "" : ",\n");
        first = false;
        write_json_preset(out, preset);
    });
    out << "\n]\n";
}

}  // namespace velmora::presets
