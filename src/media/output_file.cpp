/*
 * Gives a conversion output a pending file that takes its final name only when commit() succeeds.
 * The constructor checks the asked path, shortens an overlong name with fitted_file_name, then
 * opens an O_TMPFILE in the folder; when the file system refuses unnamed files it creates a hidden
 * ".velmora-PID-N.part" file instead and sets named_. commit() first tries replace_planned_file,
 * which replaces the name only while it still holds the device and inode stored by
 * record_replaceable_file, then a link or rename that never replaces, then numbered names on
 * EEXIST. A failed commit, or destruction without a commit, discards the file.
 * discard_partial_outputs reads the process id back out of hidden names with owner_of and removes
 * the files of processes that have ended.
 */
#include "media/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::media {
namespace {

namespace fs = std::filesystem;

// Hidden names of pending outputs where the folder's file system has no unnamed files:
// ".velmora-" + process id + "-" + a counter + ".part". Short, so that a final name of the
// file system's longest length still has room beside it.
constexpr const char* kHiddenPrefix = ".velmora-";
constexpr const char* kHiddenSuffix = ".part";

// A bare name such as "out.mp4" has an empty parent, which becomes "." so that open and pathconf
// still get a folder.
std::string folder_of(const fs::path& file) {
    const fs::path folder = file.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string hidden_name(int process_id) {
    // One counter per process, atomic so that pending outputs made on different threads get
    // different numbers; with the process id, and O_EXCL at creation, a hidden name is not taken
    // twice.
    static std::atomic<unsigned> counter{0};
    return std::string(kHiddenPrefix) + std::to_string(process_id) + "-" +
           std::to_string(counter.fetch_add(1)) + kHiddenSuffix;
}

// The process id in a hidden name of ours ("" when the name is not one), or in the names an
// earlier version used (".STEM.part-PID-N-T.EXT").
int owner_of(const std::string& name) {
    // Reads the number only when 1 to 9 digits start at `at` and a '-' follows them; anything else
    // gives 0. For ".velmora-4711-3.part", reading at 9 gives "4711", then '-' stops it, so the
    // result is 4711. The digit limit keeps std::stoi within int.
    const auto digits_at = [&](size_t at) {
        size_t end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') {
            ++end;
        }
        return end > at && end - at < 10 && end < name.size() && name[end] == '-'
                   ? std::stoi(name.substr(at, end - at))
                   : 0;
    };
    if (name.starts_with(kHiddenPrefix) && name.ends_with(kHiddenSuffix)) {
        return digits_at(std::strlen(kHiddenPrefix));
    }
    // The older form, e.g. ".clip.part-123-4-5.mp4": the last ".part-" is found and the digits
    // after it, up to the next '-', are read (123).
    if (name.starts_with(".")) {
        const size_t part = name.rfind(".part-");
        if (part != std::string::npos && part > 0) {
            return digits_at(part + 6);
        }
    }
    return 0;
}

bool process_alive(int process_id) {
    // Signal 0 sends nothing and only tests the process; EPERM means it exists but belongs to
    // another user, so it counts as alive and its file is kept.
    return ::kill(process_id, 0) == 0 || errno == EPERM;
}

// Whether a UTF-8 byte continues a character.
bool continues_character(char c) {
    // Continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

ReplaceableFile replaceable_file_of(const TOutputOptions& output) {
    return {output.ExistingFile, output.ReplaceableDevice, output.ReplaceableInode};
}

// Both fields are cleared first so that values from an earlier plan never survive. They are set
// only for an existing regular file, and only under the replace rule.
void record_replaceable_file(TOutputOptions& output) {
    output.ReplaceableDevice = 0;
    output.ReplaceableInode = 0;
    struct stat st {};
    if (output.ExistingFile == ExistingOutputFile::replace_file_of_the_plan &&
        !output.FileName.empty() && ::stat(output.FileName.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        output.ReplaceableDevice = static_cast<int64_t>(st.st_dev);
        output.ReplaceableInode = static_cast<int64_t>(st.st_ino);
    }
}

int longest_file_name(const std::string& folder) {
    // pathconf gives -1 when the limit is unknown or there is none; 255 is used then.
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<int>(longest) : 255;
}

std::string fitted_file_name(const std::string& stem, const std::string& suffix,
                             const std::string& extension, int max_bytes) {
    // The bytes left for the stem. When the suffix and extension alone fill max_bytes, one byte of
    // stem is still kept. Example: stem "abcdef", suffix "_2", extension ".mp4", max 8 leaves 2,
    // giving "ab_2.mp4".
    const size_t room = max_bytes > static_cast<int>(suffix.size() + extension.size())
                            ? max_bytes - suffix.size() - extension.size()
                            : 1;
    size_t keep = std::min(stem.size(), room);
    // Moves the cut back while it would fall inside a multibyte character. For "aé" (61 C3 A9)
    // with room 2, stem[2] is the continuation byte A9, so keep drops to 1 and the result is "a".
    while (keep > 0 && keep < stem.size() && continues_character(stem[keep])) {
        --keep;
    }
    return stem.substr(0, keep) + suffix + extension;
}

PendingOutput::PendingOutput(std::string final_path, ReplaceableFile replaceable)
    : replaceable_(replaceable) {
    const fs::path asked(final_path);
    // A path ending in a separator, such as "out/", has an empty file name.
    if (final_path.empty() || asked.filename().empty()) {
        error_text_ = "No output file name was given";
        return;
    }
    const std::string folder = folder_of(asked);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error_text_ = "The output folder does not exist: " + folder;
        return;
    }
    if (fs::is_directory(asked, ec)) {
        error_text_ = "The output name is a folder: " + final_path;
        return;
    }
    // A name longer than the file system holds is cut short at its end, before the extension.
    const std::string name = asked.filename().string();
    const int longest = longest_file_name(folder);
    // Only the stem is shortened; the extension stays whole, so the container can still be
    // recognised from the name.
    if (static_cast<int>(name.size()) > longest) {
        const fs::path file(name);
        final_path_ = (fs::path(folder) / fitted_file_name(file.stem().string(), "",
                                                           file.extension().string(), longest))
                          .string();
    } else {
        final_path_ = std::move(final_path);
    }

    // An unnamed file vanishes with its process whatever ends it; only commit() names it.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        // The writer opens this path, which reaches the same unnamed inode through the open
        // descriptor.
        temporary_path_ = "/proc/self/fd/" + std::to_string(fd_);
        return;
    }
    // These errors mean O_TMPFILE is not available for this folder or kernel, so the hidden-name
    // route is tried; any other error, such as EACCES, means the folder cannot be written at all.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        error_text_ = "Cannot write into the output folder " + folder + ": " + std::strerror(errno);
        return;
    }
    // No unnamed files here: a hidden name, removed again at the next run if its process died.
    temporary_path_ = (fs::path(folder) / hidden_name(::getpid())).string();
    // O_EXCL never takes over a file that already has this name. The descriptor is closed at once
    // because the writer reopens the file by path.
    const int fd = ::open(temporary_path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_text_ = "Cannot write into the output folder " + folder + ": " + std::strerror(errno);
        temporary_path_.clear();
        return;
    }
    ::close(fd);
    named_ = true;
}

PendingOutput::~PendingOutput() {
    if (!done_) {
        discard();
    }
}

bool PendingOutput::link_as(const std::string& path, int& error_number) {
    // A hidden file is moved with a rename that fails with EEXIST instead of replacing. An unnamed
    // file is linked from its /proc/self/fd path with AT_SYMLINK_FOLLOW, which links the open
    // inode itself; linkat also fails with EEXIST on a taken name.
    const int ret = named_ ? ::renameat2(AT_FDCWD, temporary_path_.c_str(), AT_FDCWD, path.c_str(),
                                         RENAME_NOREPLACE)
                           : ::linkat(AT_FDCWD, temporary_path_.c_str(), AT_FDCWD, path.c_str(),
                                      AT_SYMLINK_FOLLOW);
    if (ret == 0) {
        return true;
    }
    error_number = errno;
    // renameat2 gives EINVAL when the file system lacks RENAME_NOREPLACE. Plain link also refuses
    // an existing name, and the hidden name is then unlinked to leave only the final one.
    if (named_ && error_number == EINVAL) {
        // A file system without the no-replace rename: a new link cannot replace either.
        if (::link(temporary_path_.c_str(), path.c_str()) == 0) {
            ::unlink(temporary_path_.c_str());
            return true;
        }
        error_number = errno;
    }
    return false;
}

bool PendingOutput::replace_planned_file(int& error_number) {
    struct stat st {};
    // Replaces only when the file now at the final name is the very one recorded at run start
    // (same device and inode). A file put there since, or one deleted and created again, gives
    // false with error_number untouched, and commit() falls back to the route that never replaces.
    // Inode 0 means nothing was recorded.
    if (replaceable_.rule != ExistingOutputFile::replace_file_of_the_plan ||
        replaceable_.inode == 0 || ::stat(final_path_.c_str(), &st) != 0 ||
        static_cast<int64_t>(st.st_dev) != replaceable_.device ||
        static_cast<int64_t>(st.st_ino) != replaceable_.inode) {
        return false;
    }
    // Named beside it first, then renamed over it in one step.
    const std::string beside =
        (fs::path(folder_of(final_path_)) / hidden_name(::getpid())).string();
    if (!link_as(beside, error_number)) {
        return false;
    }
    if (::rename(beside.c_str(), final_path_.c_str()) != 0) {
        error_number = errno;
        ::unlink(beside.c_str());
        return false;
    }
    return true;
}

bool PendingOutput::commit(std::string& error_text) {
    int error_number = 0;
    // When replace_planned_file declines or fails, link_as tries the asked name without replacing,
    // and its error becomes the one reported.
    bool linked = replace_planned_file(error_number) || link_as(final_path_, error_number);
    if (!linked && error_number == EEXIST) {
        // Taken meanwhile (another run, the user): the next free numbered name.
        const fs::path asked(final_path_);
        const std::string folder = folder_of(asked);
        const int longest = longest_file_name(folder);
        // For "clip.mp4" it tries "clip_1.mp4", "clip_2.mp4", ..., each fitted to the folder's
        // longest name. It stops at the first free name, at any error other than EEXIST, or after
        // 99999 tries.
        for (int n = 1; !linked && error_number == EEXIST && n < 100000; ++n) {
            const std::string candidate =
                (fs::path(folder) / fitted_file_name(asked.stem().string(), "_" + std::to_string(n),
                                                     asked.extension().string(), longest))
                    .string();
            if (link_as(candidate, error_number)) {
                final_path_ = candidate;
                linked = true;
            }
        }
    }
    if (!linked) {
        error_text = "Cannot give the finished output the name " + final_path_ + ": " +
                     std::strerror(error_number);
        discard();
        return false;
    }
    // Once linked, the name keeps the inode alive, so the descriptor can be closed; a hidden file
    // has none open.
    if (!named_ && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Keeps the destructor from discarding the committed file.
    done_ = true;
    return true;
}

void PendingOutput::discard() {
    // Closing the last descriptor of an unnamed file frees it; a hidden file has to be unlinked.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (named_ && !temporary_path_.empty()) {
        ::unlink(temporary_path_.c_str());
    }
    done_ = true;
}

// With only_process_id > 0, that process's files are removed whether it is alive or not; with 0,
// any of our hidden files whose owner is no longer running is removed.
void discard_partial_outputs(const std::string& folder, int only_process_id) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // owner_of gives 0 for names that are not hidden outputs, so other files of the folder are
        // never touched.
        const int owner = owner_of(name);
        if (owner <= 0 || (only_process_id > 0 && owner != only_process_id) ||
            (only_process_id <= 0 && process_alive(owner))) {
            continue;
        }
        std::error_code ignored;
        // Only regular files are removed; a folder with a matching name stays.
        if (it->is_regular_file(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace velmora::media
