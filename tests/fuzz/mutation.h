// Damaged media for the fuzz test: small clips of many containers made with the ffmpeg command,
// and deterministic mutations of them (bit flips, truncations, lying length fields, jumping
// timestamps), each described in words so that a failure names the file it came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing::fuzz {

using Bytes = std::vector<uint8_t>;

// One kind of clip: a name, the file extension and how ffmpeg makes it.
struct ClipKind {
    std::string name;       // "mp4", "mkv", ...
    std::string extension;  // ".mp4"
    std::string ffmpeg_args;
};

// Every container the test damages: mp4, mov, mkv, avi, mpeg-ts, mpeg-ps, flv, asf, ogg, wav,
// mp3, png and jpg; 64 x 48 pictures and half a second at most.
const std::vector<ClipKind>& clip_kinds();
const ClipKind& clip_kind(const std::string& name);

// Makes the clip of kind into folder; its path, or empty when ffmpeg failed.
std::filesystem::path make_clip(const ClipKind& kind, const std::filesystem::path& folder);

Bytes read_bytes(const std::filesystem::path& file);
bool write_bytes(const std::filesystem::path& file, const Bytes& bytes);

// How a field of a file stores its number.
enum class Coding {
    big_endian,     // width bytes, most significant first
    little_endian,  // width bytes, least significant first
    ebml_size,      // a Matroska size: width bytes with the length marker kept
    mpeg_pts,       // the five bytes of an MPEG PES time stamp, marker bits kept
    syncsafe,       // an ID3v2 size: four bytes of seven bits
};

// A number in the file that tells a length, a count or a time.
struct Field {
    size_t offset = 0;
    int width = 0;
    Coding coding = Coding::big_endian;
    std::string name;  // what it is, e.g. "stsz.sample_count"
};

uint64_t read_field(const Bytes& bytes, const Field& field);
void write_field(Bytes& bytes, const Field& field, uint64_t value);
// The largest value the field holds.
uint64_t field_max(const Field& field);

// The length and count fields, and the time fields, the file of kind holds, in file order.
std::vector<Field> length_fields(const std::string& kind, const Bytes& bytes);
std::vector<Field> time_fields(const std::string& kind, const Bytes& bytes);

// Finds the n-th field (0: the first) of that name; nullptr when there are fewer.
const Field* find_field(const std::vector<Field>& fields, const std::string& name, int n = 0);

// Puts the check sums right that a reader would otherwise reject the damaged file for (Ogg
// pages), so that the damage reaches the decoders.
void fix_check_sums(const std::string& kind, Bytes& bytes);

// A mutant: the damaged bytes and what was done to them.
struct Mutant {
    Bytes bytes;
    std::string description;
};

// The index-th mutant of a clip of kind under seed; the same arguments always give the same
// bytes. Mutation kinds take turns by index: bit flips, truncation, a lying length field, a
// jumping time stamp; some mutants get a few bit flips more.
Mutant mutate(const std::string& kind, const Bytes& clip, uint64_t seed, int index);

// Writes value into the n-th field named name of the clip (length or time field); false when
// there is no such field. For the regression cases, which keep one mutation each.
bool set_field(const std::string& kind, Bytes& bytes, const std::string& name, int n,
               uint64_t value);

}  // namespace velmora::testing::fuzz
