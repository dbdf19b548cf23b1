/*
 * Applies the header's read rule to each option.ini key. A value is fetched with read_present,
 * which treats an empty text or the read fallback as absent. It is then checked against the key's
 * allowed texts, and an absent or unknown value is replaced by the default, which is written back
 * through IniFile::write. Numeric options are stored as single digits whose value equals the enum
 * value, so the readers cast with digit_of and the *_text functions index small tables the other
 * way. The folder readers accept only absolute paths and create the folder they return.
 */
#include "settings/settings_rules.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "settings/settings_keys.h"

namespace velmora::settings {
namespace {

// Item n (1 to 19) is the text at index n − 1; read_thread_count_item relies on this when it turns
// a position into an item.
constexpr std::string_view kThreadCountItems[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",
                                                  "8",  "9",  "10", "11", "12", "13", "14",
                                                  "15", "16", "17", "18", "19"};
// Listed in the order of the PictureType values, so read_picture_type turns a position into a type
// and picture_type_text indexes back.
constexpr std::string_view kPictureTexts[] = {"BMP", "JPG", "GIF", "PNG"};

// Only called on texts already checked against single-digit allowed lists, so the first character
// alone gives the value: "3" gives 3.
int digit_of(const std::string& text) {
    return text.front() - '0';
}

// Parses a whole decimal integer with an optional sign; nullopt for anything else.
std::optional<int> parse_decimal(std::string_view text) {
    // A leading plus is dropped because from_chars rejects it. "+-5" would then parse as negative,
    // so it is refused here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters, overflow and an empty text all fail. "12a" stops at 'a', "99999999999"
    // is out of range, and a lone "+" leaves an empty text.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool is_folder(const std::string& folder) {
    // Errors are swallowed, so a path that cannot be inspected counts as not being a folder.
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(folder), ec);
}

}  // namespace

bool is_absent(std::string_view value) {
    return value.empty() || value == keys::kReadFallback;
}

std::optional<std::string> read_present(const IniFile& ini, std::string_view section,
                                        std::string_view key) {
    std::string value = ini.read(section, key, keys::kReadFallback);
    if (is_absent(value)) {
        return std::nullopt;
    }
    return value;
}

namespace {

// A stored folder, present and absolute: a Windows path from an old settings file ("C:\...") or a
// relative one would otherwise be made inside whatever the current folder happens to be.
std::optional<std::string> read_absolute_folder(const IniFile& ini, std::string_view section,
                                                std::string_view key) {
    std::optional<std::string> value = read_present(ini, section, key);
    // An absent value passes through as nullopt, and a present but relative path is treated as
    // absent too.
    if (value && !std::filesystem::path(*value).is_absolute()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string read_one_of(const IniFile& ini, std::string_view section, std::string_view key,
                        std::initializer_list<std::string_view> allowed,
                        std::string_view default_value) {
    const auto value = read_present(ini, section, key);
    // The comparison is exact, so " 1" or "01" fall back to the default.
    if (value && std::find(allowed.begin(), allowed.end(), *value) != allowed.end()) {
        return *value;
    }
    // Each fallback writes the default, even when nothing was stored. If that write fails, it
    // throws before the default is returned.
    ini.write(section, key, default_value);
    return std::string(default_value);
}

void make_folder(const std::string& folder) {
    std::error_code ignored;
    // A failure to create the folder is ignored; callers still return and use the path.
    std::filesystem::create_directories(std::filesystem::path(folder), ignored);
}

int read_thread_count_item(const IniFile& ini) {
    const auto value = read_present(ini, keys::kOptions, keys::kThreadCount);
    if (value) {
        const auto* item = std::find(std::begin(kThreadCountItems), std::end(kThreadCountItems),
                                     std::string_view(*value));
        if (item != std::end(kThreadCountItems)) {
            // The position plus one is the item: "7" sits at index 6 and gives 7.
            return static_cast<int>(item - std::begin(kThreadCountItems)) + 1;
        }
        // "0" keeps its stored text and selects the first item without writing.
        if (*value == "0") {
            return 1;
        }
    }
    ini.write(keys::kOptions, keys::kThreadCount, "0");
    return 1;
}

AfterDone read_after_done(const IniFile& ini) {
    const auto value =
        read_one_of(ini, keys::kOptions, keys::kAfterDone, {"0", "1", "2", "3"}, "0");
    // read_one_of has already limited the text to "0" to "3", so the digit becomes the AfterDone
    // value directly.
    return static_cast<AfterDone>(digit_of(value));
}

media::TThreadPriority read_thread_priority(const IniFile& ini) {
    const auto value =
        read_one_of(ini, keys::kOptions, keys::kThreadPriority, {"0", "1", "2", "3"}, "3");
    return static_cast<media::TThreadPriority>(digit_of(value));
}

ExistingOutput read_overwrite_file(const IniFile& ini) {
    // "0" and "1" are cast straight to ExistingOutput. overwrite_file_text maps Overwrite back to
    // "0" and every other mode to "1".
    const auto value = read_one_of(ini, keys::kOptions, keys::kOverwriteFile, {"0", "1"}, "1");
    return static_cast<ExistingOutput>(digit_of(value));
}

bool read_show_preview(const IniFile& ini) {
    return read_one_of(ini, keys::kOptions, keys::kShowPreview, {"0", "1"}, "0") == "1";
}

std::string_view after_done_text(AfterDone action) {
    constexpr std::string_view texts[] = {"0", "1", "2", "3"};
    // Indexed by the enum value, the reverse of read_after_done, so the value must be 0 to 3.
    return texts[static_cast<int>(action)];
}

std::string_view thread_priority_text(media::TThreadPriority priority) {
    constexpr std::string_view texts[] = {"0", "1", "2", "3"};
    return texts[static_cast<int>(priority)];
}

std::string_view overwrite_file_text(ExistingOutput mode) {
    return mode == ExistingOutput::Overwrite ? "0" : "1";
}

std::string_view show_preview_text(bool checked) {
    return checked ? "1" : "0";
}

std::string read_output_folder(const IniFile& ini, const std::string& default_folder) {
    // If this throws inside the try below, the catch calls it a second time, and a second failure
    // escapes to the caller.
    auto use_default = [&] {
        make_folder(default_folder);
        ini.write(keys::kOutPathSection, keys::kOutPath, default_folder);
        return default_folder;
    };
    try {
        // A missing file skips the read and goes straight to the default.
        if (!ini.exists()) {
            return use_default();
        }
        auto value = read_absolute_folder(ini, keys::kOutPathSection, keys::kOutPath);
        if (value) {
            make_folder(*value);
            return *value;
        }
        return use_default();
    } catch (const std::exception&) {
        return use_default();
    }
}

void save_output_folder(const IniFile& ini, const std::string& folder) {
    // A folder that does not exist is silently not stored.
    if (is_folder(folder)) {
        ini.write(keys::kOutPathSection, keys::kOutPath, folder);
    }
}

int read_skin_index(const IniFile& ini) {
    const auto value = read_present(ini, keys::kSkin, keys::kSetSkin);
    if (!value) {
        ini.write(keys::kSkin, keys::kSetSkin, "0");
        return 0;
    }
    // Used without a range check: "3" gives 3, "-2" gives −2, and "abc" gives kNoSkinIndex while
    // the file keeps "abc".
    return parse_decimal(*value).value_or(kNoSkinIndex);
}

int peek_skin_index(const IniFile& ini) {
    const auto value = read_present(ini, keys::kSkin, keys::kSetSkin);
    // Same parse as read_skin_index, but an absent value gives 0 and nothing is written.
    return value ? parse_decimal(*value).value_or(kNoSkinIndex) : 0;
}

std::string read_snapshot_folder(const IniFile& ini, const std::string& default_folder) {
    // A relative or absent Dir is replaced by default_folder and written back; whichever folder is
    // used is then created.
    auto value = read_absolute_folder(ini, keys::kSnapShot, keys::kDir);
    if (!value) {
        ini.write(keys::kSnapShot, keys::kDir, default_folder);
        value = default_folder;
    }
    make_folder(*value);
    return *value;
}

bool save_snapshot_folder(const IniFile& ini, const std::string& folder) {
    if (!is_folder(folder)) {
        return false;
    }
    ini.write(keys::kSnapShot, keys::kDir, folder);
    return true;
}

PictureType read_picture_type(const IniFile& ini) {
    const auto value =
        read_one_of(ini, keys::kSnapShot, keys::kPicture, {"BMP", "JPG", "GIF", "PNG"}, "BMP");
    // read_one_of limits value to the four texts, so found never reaches the end and the position
    // is a valid PictureType.
    const auto* found = std::find(std::begin(kPictureTexts), std::end(kPictureTexts), value);
    return static_cast<PictureType>(found - std::begin(kPictureTexts));
}

void write_picture_type(const IniFile& ini, PictureType type) {
    ini.write(keys::kSnapShot, keys::kPicture, picture_type_text(type));
}

// Indexes kPictureTexts by the enum value, the inverse of read_picture_type.
std::string_view picture_type_text(PictureType type) {
    return kPictureTexts[static_cast<int>(type)];
}

}  // namespace velmora::settings
