/*
 * Builds small clips of each container with ffmpeg and derives damaged copies from them, always
 * the same for one seed, container kind and index. A walker per container reads the clip's
 * structure and records, in a Found, the offset, width and coding of each field that holds a
 * length and of each that holds a time. mutate uses index % 4 to choose the damage: flipped bits,
 * a shortened file, one rewritten length or one rewritten time. It then recomputes the Ogg page
 * checksums. read_field, write_field and field_max form the shared codec that turns a Field's
 * bytes into a number and back, clamped to what the field can hold. set_field reuses the same walk
 * to change one named field on purpose.
 */
#include "mutation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "support/media_fixtures.h"

namespace velmora::testing::fuzz {
namespace {

// Every clip is this small: the mutants must be quick to convert and play.
const std::string kVideo = "-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.5 ";
// Half a second of a 440 Hz tone; the video kinds put it after kVideo, so each such clip gets one
// picture input and one sound input.
const std::string kSound = "-f lavfi -i sine=frequency=440:duration=0.5 ";
const std::string kPicture = "-f lavfi -i testsrc2=size=64x48:rate=1 -frames:v 1 -update 1 ";

// Fields read from a table are limited to its first entries: enough for the mutations.
constexpr size_t kTableEntries = 48;

// Reads width bytes starting at at as a big-endian number: bytes 01 02 with width 2 give 0x0102.
// There is no bounds check, so callers check with has first.
uint64_t be(const Bytes& b, size_t at, int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}
// The little-endian twin of be, walking from the last byte down: bytes 01 02 give 0x0201.
uint64_t le(const Bytes& b, size_t at, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}
// Whether count bytes starting at at lie within b. It compares at with the size before
// subtracting, so a huge at or count cannot wrap around: at = size with count 0 is true, at = size
// + 1 is false.
bool has(const Bytes& b, size_t at, size_t count) {
    return at <= b.size() && count <= b.size() - at;
}
// Compares strlen(tag) bytes, so tags of any length match and are never read past the end of b.
bool tag_is(const Bytes& b, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return has(b, at, n) && std::memcmp(b.data() + at, tag, n) == 0;
}
// Up to four bytes as text for field names. Bytes outside printable ASCII become '?', so a damaged
// type still gives a readable name; the text is shorter near the end of b.
std::string tag_text(const Bytes& b, size_t at) {
    std::string text;
    for (size_t i = 0; i < 4 && at + i < b.size(); ++i) {
        const char c = static_cast<char>(b[at + i]);
        text += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return text;
}

// Fields found by the walkers, split by meaning: turn 2 of mutate picks among lengths, turn 3
// among times, and set_field searches both. Offsets refer to the bytes that were walked.
struct Found {
    std::vector<Field> lengths;
    std::vector<Field> times;
    void length(size_t at, int width, Coding coding, std::string name) {
        lengths.push_back({at, width, coding, std::move(name)});
    }
    void time(size_t at, int width, Coding coding, std::string name) {
        times.push_back({at, width, coding, std::move(name)});
    }
};

// ISO base media (mp4, mov): boxes of a 32-bit size and a type; the sample tables' counts,
// sizes and offsets; the durations, time scales and time deltas.
void walk_boxes(const Bytes& b, size_t begin, size_t end, int depth, Found& f) {
    // Boxes that hold only other boxes; their bodies are walked one level deeper.
    static const std::array<const char*, 11> containers = {
        "moov", "trak", "mdia", "minf", "stbl", "edts", "dinf", "udta", "mvex", "moof", "traf"};
    size_t o = begin;
    // depth caps recursion at 12 levels, so boxes nested inside themselves cannot exhaust the
    // stack.
    while (depth < 12 && has(b, o, 8) && o + 8 <= end) {
        uint64_t size = be(b, o, 4);
        size_t header = 8;
        const std::string type = tag_text(b, o + 4);
        // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes; a
        // size of 0 means the box runs to the end of its parent.
        if (size == 1 && has(b, o, 16)) {
            size = be(b, o + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = end - o;
        }
        // A size that cannot hold its own header, or that overruns the parent, ends the walk at
        // this level; otherwise box_end could pass end and the next box would be read outside the
        // parent.
        if (size < header || size > end - o) {
            return;
        }
        f.length(o, 4, Coding::big_endian, type + ".size");
        const size_t body = o + header;
        const size_t box_end = o + static_cast<size_t>(size);
        // A full box starts with a version byte; version 1 widens its times, which shifts the
        // offsets used below.
        const bool v1 = has(b, body, 1) && b[body] == 1;
        // Records a table box's entry count, found after the version and flags, and each entry's
        // members. It records at most kTableEntries entries and none past box_end; each member
        // pairs an offset inside the entry with whether it is a time.
        const auto count_table =
            [&](int entry_width,
                const std::vector<std::pair<int, bool>>& members /* offset, is time */,
                size_t first_entry) {
                if (!has(b, body + 4, 4)) {
                    return;
                }
                f.length(body + 4, 4, Coding::big_endian, type + ".entry_count");
                // The cap means that a count like 0xFFFFFFFF read from the file costs at most 48
                // passes.
                const size_t entries = std::min<size_t>(be(b, body + 4, 4), kTableEntries);
                for (size_t i = 0; i < entries; ++i) {
                    const size_t entry = first_entry + i * entry_width;
                    if (entry + entry_width > box_end) {
                        break;
                    }
                    for (const auto& [member, is_time] : members) {
                        if (is_time) {
                            f.time(entry + member, 4, Coding::big_endian, type + ".time");
                        } else {
                            f.length(entry + member, 4, Coding::big_endian, type + ".entry");
                        }
                    }
                }
            };
        if (std::find(containers.begin(), containers.end(), type) != containers.end()) {
            walk_boxes(b, body, box_end, depth + 1, f);
        } else if (type == "meta") {
            // meta is a full box, so its children start after 4 bytes of version and flags.
            walk_boxes(b, body + 4, box_end, depth + 1, f);
        } else if (type == "stsd" && has(b, body + 4, 4)) {
            f.length(body + 4, 4, Coding::big_endian, "stsd.entry_count");
            // Sample entries: a visual entry's own boxes (avcC, esds, ...) follow 78 bytes of
            // fields; a sound entry's 20, 36 or 56 by its version.
            size_t entry = body + 8;
            // Each sample entry begins with its own 32-bit size and format; an entry under 8
            // bytes, or one that overruns stsd, stops the entry loop.
            while (has(b, entry, 8) && entry + 8 <= box_end) {
                const uint64_t entry_size = be(b, entry, 4);
                if (entry_size < 8 || entry_size > box_end - entry) {
                    break;
                }
                const std::string format = tag_text(b, entry + 4);
                f.length(entry, 4, Coding::big_endian, "stsd." + format + ".size");
                size_t boxes = 0;
                // Visual formats keep width and height at 32 and 34 from the entry's start; their
                // nested boxes start 86 bytes in, which is the 8-byte header plus the 78 bytes of
                // fields.
                if (format == "avc1" || format == "mp4v" || format == "jpeg" || format == "hvc1") {
                    boxes = entry + 86;
                    f.length(entry + 32, 2, Coding::big_endian, "stsd.width");
                    f.length(entry + 34, 2, Coding::big_endian, "stsd.height");
                } else if (has(b, entry + 16, 2)) {
                    const uint64_t version = be(b, entry + 16, 2);
                    boxes = entry + (version == 1 ? 52 : version == 2 ? 72 : 36);
                    f.length(entry + 24, 2, Coding::big_endian, "stsd.channels");
                    f.time(entry + 32, 2, Coding::big_endian, "stsd.sample_rate");
                }
                // boxes stays 0 when the entry is too short to hold a version, so nothing is
                // walked.
                if (boxes != 0 && boxes < entry + entry_size) {
                    walk_boxes(b, boxes, entry + entry_size, depth + 1, f);
                }
                entry += entry_size;
            }
        } else if (type == "avcC" && has(b, body + 8, 2)) {
            // The byte after the five leading configuration bytes holds the parameter-set count,
            // and the first set's 16-bit length follows it.
            f.length(body + 5, 1, Coding::big_endian, "avcC.sps_count");
            f.length(body + 6, 2, Coding::big_endian, "avcC.sps_length");
        } else if (type == "stts") {
            // Entries are 8 bytes: a sample count, then a time delta.
            count_table(8, {{0, false}, {4, true}}, body + 8);
        } else if (type == "ctts") {
            count_table(8, {{0, false}, {4, true}}, body + 8);
        } else if (type == "stsc") {
            // Entries are 12 bytes, and all three members count as lengths.
            count_table(12, {{0, false}, {4, false}, {8, false}}, body + 8);
        } else if (type == "stco" || type == "stss") {
            count_table(4, {{0, false}}, body + 8);
        } else if (type == "elst") {
            // Version 1 entries are 20 bytes wide instead of 12; only the 4-byte words at offsets
            // 0 and 4 are recorded.
            count_table(v1 ? 20 : 12, {{0, true}, {4, true}}, body + 8);
        } else if (type == "stsz" && has(b, body + 12, 0)) {
            // The has check above tests only that body + 12 lies within b. The sample size and the
            // sample count come before the per-sample table.
            f.length(body + 4, 4, Coding::big_endian, "stsz.sample_size");
            f.length(body + 8, 4, Coding::big_endian, "stsz.sample_count");
            const size_t entries = std::min<size_t>(be(b, body + 8, 4), kTableEntries);
            // The entry at body + 12 + 4i is recorded only when it ends by box_end, that is when
            // body + 16 + 4i <= box_end.
            for (size_t i = 0; i < entries && body + 16 + 4 * i <= box_end; ++i) {
                f.length(body + 12 + 4 * i, 4, Coding::big_endian, "stsz.entry");
            }
        } else if ((type == "mdhd" || type == "mvhd") && has(b, body + 36, 0)) {
            // Version 0 has 4-byte creation and modification times before the time scale and
            // version 1 has 8-byte ones, hence offset 12 versus 20; the duration follows and is 8
            // bytes wide in version 1.
            f.time(body + (v1 ? 20 : 12), 4, Coding::big_endian, type + ".timescale");
            f.time(body + (v1 ? 24 : 16), v1 ? 8 : 4, Coding::big_endian, type + ".duration");
        } else if (type == "tkhd" && has(b, body + 84, 0)) {
            // In version 0, creation, modification, track id and a reserved word put the duration
            // at 20; version 1 widens the two times to 8 bytes, which puts it at 28.
            f.time(body + (v1 ? 28 : 20), v1 ? 8 : 4, Coding::big_endian, "tkhd.duration");
            f.length(body + (v1 ? 88 : 76), 4, Coding::big_endian, "tkhd.width");
            f.length(body + (v1 ? 92 : 80), 4, Coding::big_endian, "tkhd.height");
        }
        // Moves past the whole box; recursion has already handled its children.
        o = box_end;
    }
}

// RIFF (avi, wav): chunks of a little-endian size; the stream headers' rates, scales and
// lengths, the formats' sizes and the index's offsets.
void walk_riff(const Bytes& b, size_t begin, size_t end, int depth, Found& f,
               std::string& stream_type) {
    size_t o = begin;
    // depth caps the nesting of RIFF and LIST chunks at 8 levels.
    while (depth < 8 && has(b, o, 8) && o + 8 <= end) {
        const std::string id = tag_text(b, o);
        // Chunk sizes are little-endian and do not include the 8-byte header.
        const uint64_t size = le(b, o + 4, 4);
        f.length(o + 4, 4, Coding::little_endian, id + ".size");
        const size_t data = o + 8;
        // The chunk's end is clamped to the parent's end, so a size that overruns still lets this
        // chunk's fields be found up to end.
        const size_t data_end = static_cast<size_t>(std::min<uint64_t>(end, data + size));
        if (id == "RIFF" || id == "LIST") {
            // RIFF and LIST bodies begin with a 4-byte form or list type, which is skipped before
            // the child chunks are walked.
            walk_riff(b, data + 4, data_end, depth + 1, f, stream_type);
        } else if (id == "avih" && data + 40 <= data_end) {
            f.time(data, 4, Coding::little_endian, "avih.usec_per_frame");
            f.length(data + 16, 4, Coding::little_endian, "avih.total_frames");
            f.length(data + 24, 4, Coding::little_endian, "avih.streams");
            f.length(data + 28, 4, Coding::little_endian, "avih.buffer_size");
            f.length(data + 32, 4, Coding::little_endian, "avih.width");
            f.length(data + 36, 4, Coding::little_endian, "avih.height");
        } else if (id == "strh" && data + 36 <= data_end) {
            // strh comes before strf in the same stream list, so its type, such as vids or auds,
            // is kept in stream_type to tell how the next strf is laid out. The string is shared
            // by reference through the recursion.
            stream_type = tag_text(b, data);
            f.time(data + 20, 4, Coding::little_endian, "strh.scale");
            f.time(data + 24, 4, Coding::little_endian, "strh.rate");
            f.time(data + 28, 4, Coding::little_endian, "strh.start");
            f.length(data + 32, 4, Coding::little_endian, "strh.length");
            f.length(data + 36, 4, Coding::little_endian, "strh.buffer_size");
            f.length(data + 44, 4, Coding::little_endian, "strh.sample_size");
        } else if ((id == "fmt " || (id == "strf" && stream_type == "auds")) &&
                   data + 16 <= data_end) {
            // A wave format holds channels, sample rate, byte rate, block align and bits per
            // sample, then the extra size when the chunk is 18 bytes or longer.
            f.length(data + 2, 2, Coding::little_endian, "format.channels");
            f.time(data + 4, 4, Coding::little_endian, "format.sample_rate");
            f.time(data + 8, 4, Coding::little_endian, "format.byte_rate");
            f.length(data + 12, 2, Coding::little_endian, "format.block_align");
            f.length(data + 14, 2, Coding::little_endian, "format.bits");
            if (data + 18 <= data_end) {
                f.length(data + 16, 2, Coding::little_endian, "format.extra_size");
            }
        } else if (id == "strf" && stream_type == "vids" && data + 16 <= data_end) {
            // A bitmap header holds its own size, width and height, then the bit count at 14,
            // after the 2-byte planes field.
            f.length(data, 4, Coding::little_endian, "bitmap.size");
            f.length(data + 4, 4, Coding::little_endian, "bitmap.width");
            f.length(data + 8, 4, Coding::little_endian, "bitmap.height");
            f.length(data + 14, 2, Coding::little_endian, "bitmap.bits");
        } else if (id == "idx1") {
            // Index entries are 16 bytes (id, flags, offset, size); at most kTableEntries of them
            // are taken, and only whole ones.
            for (size_t i = 0; i < kTableEntries && data + 16 * i + 16 <= data_end; ++i) {
                f.length(data + 16 * i + 8, 4, Coding::little_endian, "idx1.offset");
                f.length(data + 16 * i + 12, 4, Coding::little_endian, "idx1.size");
            }
        }
        // An overrunning size ends the walk at this level once its fields are recorded, so no next
        // chunk is looked for past the end.
        if (size > end - data) {
            return;
        }
        // Chunks are padded to an even length: a size of 7 puts the next chunk 8 bytes after data.
        o = data + static_cast<size_t>(size) + (size & 1);
    }
}

// Matroska: elements of a variable-length id and size.
int vint_length(uint8_t first) {
    // The place of the first set bit gives the width. First byte 0x1A has it in the fourth place,
    // so the result is 4; a zero byte gives 0, which callers treat as invalid.
    for (int n = 1; n <= 8; ++n) {
        if (first & (0x80 >> (n - 1))) {
            return n;
        }
    }
    return 0;
}
// Names known ids for field names and descriptions; any other id is shown in uppercase hex after
// 0x.
std::string element_name(uint64_t id) {
    static const std::map<uint64_t, std::string> names = {
        {0x1A45DFA3, "EBML"},
        {0x18538067, "Segment"},
        {0x114D9B74, "SeekHead"},
        {0x4DBB, "Seek"},
        {0x53AC, "SeekPosition"},
        {0x1549A966, "Info"},
        {0x1654AE6B, "Tracks"},
        {0xAE, "TrackEntry"},
        {0xE0, "Video"},
        {0xE1, "Audio"},
        {0x1F43B675, "Cluster"},
        {0xA0, "BlockGroup"},
        {0xA3, "SimpleBlock"},
        {0xA1, "Block"},
        {0x1C53BB6B, "Cues"},
        {0xBB, "CuePoint"},
        {0xB7, "CueTrackPositions"},
        {0x1254C367, "Tags"},
        {0x63A2, "CodecPrivate"},
        {0xE7, "Timecode"},
        {0x2AD7B1, "TimecodeScale"},
        {0xB0, "PixelWidth"},
        {0xBA, "PixelHeight"},
        {0x9F, "Channels"},
        {0xB3, "CueTime"},
        {0xF1, "CueClusterPosition"},
        {0x7373, "Tag"},
        {0x4489, "Duration"},
        {0x23E383, "DefaultDuration"},
        {0xD7, "TrackNumber"},
        {0x86, "CodecID"},
        {0x4282, "DocType"},
    };
    const auto it = names.find(id);
    if (it != names.end()) {
        return it->second;
    }
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << id;
    return text.str();
}
void walk_ebml(const Bytes& b, size_t begin, size_t end, int depth, Found& f) {
    // Ids of master elements; their bodies are child elements and are walked one level deeper.
    static const std::array<uint64_t, 14> masters = {
        0x1A45DFA3, 0x18538067, 0x114D9B74, 0x4DBB, 0x1549A966, 0x1654AE6B, 0xAE,
        0xE0,       0xE1,       0x1F43B675, 0xA0,   0x1C53BB6B, 0xBB,       0xB7};
    size_t o = begin;
    while (depth < 10 && o < end && o < b.size()) {
        const int id_length = vint_length(b[o]);
        // An id longer than 4 bytes or a zero first byte ends the walk; has also requires the
        // size's first byte to be present.
        if (id_length == 0 || id_length > 4 || !has(b, o, id_length + 1)) {
            return;
        }
        const uint64_t id = be(b, o, id_length);
        const size_t size_at = o + id_length;
        const int size_length = vint_length(b[size_at]);
        if (size_length == 0 || !has(b, size_at, size_length)) {
            return;
        }
        // The size is kept as an ebml_size field, so read_field strips the length marker: the
        // one-byte size 0x85 reads as 5.
        const Field size_field{size_at, size_length, Coding::ebml_size, element_name(id) + ".size"};
        const uint64_t size = read_field(b, size_field);
        f.lengths.push_back(size_field);
        const size_t data = size_at + size_length;
        // A size with all value bits set, such as 0xFF in one byte (127 after the marker), means
        // an unknown size; such an element is taken to run to end.
        const bool unknown = size == field_max(size_field);
        // A size past end is clamped too; std::min stops end - data from wrapping when data is
        // already past end.
        const size_t data_end =
            unknown || size > end - std::min(end, data) ? end : data + static_cast<size_t>(size);
        if (std::find(masters.begin(), masters.end(), id) != masters.end()) {
            walk_ebml(b, data, data_end, depth + 1, f);
        } else if ((id == 0xE7 || id == 0x2AD7B1 || id == 0xB3 || id == 0x23E383) && size >= 1 &&
                   size <= 8 && data + size <= data_end) {
            // Only numbers of 1 to 8 bytes are taken, because read_field returns 64 bits.
            f.time(data, static_cast<int>(size), Coding::big_endian, element_name(id));
        } else if ((id == 0xB0 || id == 0xBA || id == 0x9F || id == 0xF1 || id == 0x53AC ||
                    id == 0xD7) &&
                   size >= 1 && size <= 8 && data + size <= data_end) {
            f.length(data, static_cast<int>(size), Coding::big_endian, element_name(id));
        } else if ((id == 0xA3 || id == 0xA1) && data + 4 <= data_end) {
            // Track number (a one-byte size-like number here), then the time relative to the
            // cluster's, then the flags with the lacing.
            const int track_length = vint_length(b[data]);
            // There must be room for the track number, 2 time bytes and 1 flag byte inside the
            // element.
            if (track_length > 0 && data + track_length + 3 <= data_end) {
                f.time(data + track_length, 2, Coding::big_endian, element_name(id) + ".time");
                f.length(data + track_length + 2, 1, Coding::big_endian,
                         element_name(id) + ".flags");
            }
        }
        // After an unknown or overrunning size, the place of the next sibling is unknown, so the
        // walk at this level stops; the children were still walked above.
        if (unknown || data_end < data || (!unknown && size > end - std::min(end, data))) {
            return;
        }
        o = data_end;
    }
}

// Ogg pages: the granule position (the time), the segment table; the Theora and Vorbis
// identification headers' sizes and rates.
void walk_ogg(const Bytes& b, Found& f) {
    size_t o = 0;
    // Pages are read back to back from offset 0 for as long as each starts with the capture
    // pattern; any gap ends the walk.
    while (has(b, o, 27) && tag_is(b, o, "OggS")) {
        // The 64-bit granule position is at 6; the segment count at 26 and the lacing values after
        // it give the length of the body.
        f.time(o + 6, 8, Coding::little_endian, "ogg.granule");
        f.length(o + 26, 1, Coding::big_endian, "ogg.segments");
        const size_t segments = b[o + 26];
        if (!has(b, o + 27, segments)) {
            return;
        }
        size_t body = 0;
        // Only the first six lacing values are recorded, but all of them are added into body.
        for (size_t i = 0; i < segments; ++i) {
            if (i < 6) {
                f.length(o + 27 + i, 1, Coding::big_endian, "ogg.lacing");
            }
            body += b[o + 27 + i];
        }
        const size_t data = o + 27 + segments;
        // Identification headers are recognized at the start of a page body; the Theora fields are
        // big-endian and the Vorbis rate is little-endian.
        if (tag_is(b, data, "\x80theora") && has(b, data, 42)) {
            f.length(data + 10, 2, Coding::big_endian, "theora.width_in_blocks");
            f.length(data + 12, 2, Coding::big_endian, "theora.height_in_blocks");
            f.length(data + 14, 3, Coding::big_endian, "theora.picture_width");
            f.length(data + 17, 3, Coding::big_endian, "theora.picture_height");
            f.time(data + 22, 4, Coding::big_endian, "theora.rate_numerator");
            f.time(data + 26, 4, Coding::big_endian, "theora.rate_denominator");
        } else if (tag_is(b, data, "\x01vorbis") && has(b, data, 30)) {
            f.length(data + 11, 1, Coding::big_endian, "vorbis.channels");
            f.time(data + 12, 4, Coding::little_endian, "vorbis.rate");
            f.length(data + 28, 1, Coding::big_endian, "vorbis.block_sizes");
        }
        // The next page follows this page's body; a body that overruns b ends the loop through
        // has.
        o = data + body;
    }
}

// FLV: the header's size, every tag's size and time, the sizes of the tags before.
void walk_flv(const Bytes& b, Found& f) {
    // The 9-byte header and the first 4-byte previous tag size must be present.
    if (!tag_is(b, 0, "FLV") || !has(b, 0, 13)) {
        return;
    }
    f.length(5, 4, Coding::big_endian, "flv.header_size");
    // The header's own size field says where the first previous tag size is, so a damaged value
    // just starts the loop somewhere else.
    size_t o = static_cast<size_t>(be(b, 5, 4));
    // Each step reads a 4-byte previous tag size, then an 11-byte tag header: type, 3-byte data
    // size, 3-byte time, the time's high byte and a 3-byte stream id.
    while (has(b, o, 4 + 11)) {
        f.length(o, 4, Coding::big_endian, "flv.previous_tag_size");
        o += 4;
        f.length(o + 1, 3, Coding::big_endian, "flv.tag_size");
        f.time(o + 4, 3, Coding::big_endian, "flv.time");
        f.time(o + 7, 1, Coding::big_endian, "flv.time_high");
        // Skips the tag's data, by its 3-byte size, to the next previous tag size.
        o += 11 + static_cast<size_t>(be(b, o + 1, 3));
    }
}

// An MPEG PES header at o: its length, its header's length and its time stamps.
void read_pes(const Bytes& b, size_t o, size_t end, const std::string& where, Found& f) {
    // The start code, the id, the length and the first three header bytes must all lie within end.
    if (!has(b, o, 9) || o + 9 > end) {
        return;
    }
    const uint8_t id = b[o + 3];
    // Stream ids below 0xBD, and 0xBE and 0xBF, are skipped; only the other ids are read with this
    // header layout.
    if (id < 0xBD || id == 0xBE || id == 0xBF) {
        return;
    }
    f.length(o + 4, 2, Coding::big_endian, where + ".pes_length");
    // An MPEG-2 header starts with the bits 10. In the flags at o + 7, the top bit means a PTS
    // follows the header length byte, and the top two bits together mean a PTS and a DTS.
    if ((b[o + 6] & 0xC0) == 0x80) {
        // MPEG-2.
        f.length(o + 8, 1, Coding::big_endian, where + ".pes_header_length");
        if ((b[o + 7] & 0x80) && o + 14 <= end) {
            f.time(o + 9, 5, Coding::mpeg_pts, where + ".pts");
        }
        if ((b[o + 7] & 0xC0) == 0xC0 && o + 19 <= end) {
            f.time(o + 14, 5, Coding::mpeg_pts, where + ".dts");
        }
        return;
    }
    // MPEG-1: stuffing, the buffer size, then the time stamps.
    size_t p = o + 6;
    // An MPEG-1 header may start with up to 16 stuffing bytes of 0xFF; the scan stops at o + 22.
    while (p < end && p < o + 22 && b[p] == 0xFF) {
        ++p;
    }
    // Two bytes starting with the bits 01 hold the buffer size and are skipped.
    if (p + 2 <= end && (b[p] & 0xC0) == 0x40) {
        p += 2;
    }
    // A first nibble of 0x2 means a PTS alone, and 0x3 means a PTS followed by a DTS.
    if (p + 5 <= end && ((b[p] & 0xF0) == 0x20 || (b[p] & 0xF0) == 0x30)) {
        f.time(p, 5, Coding::mpeg_pts, where + ".pts");
        if ((b[p] & 0xF0) == 0x30 && p + 10 <= end) {
            f.time(p + 5, 5, Coding::mpeg_pts, where + ".dts");
        }
    }
}

void walk_ts(const Bytes& b, Found& f) {
    // Steps over whole 188-byte packets. A packet that does not start with 0x47 is skipped, not
    // resynchronized, and a partial packet at the end is ignored.
    for (size_t o = 0; has(b, o, 188); o += 188) {
        if (b[o] != 0x47) {
            continue;
        }
        // In the adaptation control, value 2 means an adaptation field follows the 4-byte header
        // and value 1 means a payload follows.
        const int control = (b[o + 3] >> 4) & 3;
        size_t payload = o + 4;
        if (control & 2) {
            f.length(o + 4, 1, Coding::big_endian, "ts.adaptation_length");
            // A PCR is recorded only when the adaptation field is at least 7 bytes long and its
            // PCR flag is set; only its first 4 bytes are taken.
            if (b[o + 4] >= 7 && (b[o + 5] & 0x10)) {
                f.time(o + 6, 4, Coding::big_endian, "ts.pcr");
            }
            payload += 1 + b[o + 4];
        }
        // Only packets with the payload unit start flag are read: a payload beginning 00 00 01 is
        // a PES header, and any other payload is a section whose first byte is its pointer field.
        if ((b[o + 1] & 0x40) && (control & 1) && payload + 3 < o + 188) {
            if (b[payload] == 0 && b[payload + 1] == 0 && b[payload + 2] == 1) {
                read_pes(b, payload, o + 188, "ts", f);
            } else {
                f.length(payload, 1, Coding::big_endian, "ts.section_pointer");
            }
        }
    }
}

void walk_ps(const Bytes& b, Found& f) {
    // Scans every byte offset for a 00 00 01 start code, so start codes inside payloads are read
    // as well.
    for (size_t o = 0; has(b, o, 6); ++o) {
        if (b[o] != 0 || b[o + 1] != 0 || b[o + 2] != 1) {
            continue;
        }
        const uint8_t id = b[o + 3];
        // The pack header's clock is recorded only when the byte after the id has 0x2 as its top
        // nibble; otherwise the pack header is passed over.
        if (id == 0xBA && has(b, o, 12)) {
            if ((b[o + 4] & 0xF0) == 0x20) {
                f.time(o + 4, 5, Coding::mpeg_pts, "ps.scr");
            }
        } else if (id == 0xBB) {
            f.length(o + 4, 2, Coding::big_endian, "ps.system_header_length");
        } else if (id >= 0xBD) {
            // PES headers here are bounded by the end of b, not by a packet.
            read_pes(b, o, b.size(), "ps", f);
        }
    }
}

// ASF: objects of a GUID and a 64-bit size; the file's packet sizes, counts and times; each
// data packet's send time.
const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// Whether the 16 bytes at at equal guid; false when fewer than 16 bytes remain.
bool guid_is(const Bytes& b, size_t at, const uint8_t (&guid)[16]) {
    return has(b, at, 16) && std::memcmp(b.data() + at, guid, 16) == 0;
}
void walk_asf(const Bytes& b, Found& f) {
    if (!guid_is(b, 0, kAsfHeader) || !has(b, 0, 30)) {
        return;
    }
    // The header object is its GUID, a 64-bit size and a 32-bit count of contained objects, 30
    // bytes in all, and the first child starts there.
    f.length(16, 8, Coding::little_endian, "asf.header_size");
    f.length(24, 4, Coding::little_endian, "asf.header_objects");
    // The data object is looked for right after the header, so the header's size, clamped to b,
    // marks both the end of the child loop and where the data object should be.
    const size_t header_end = static_cast<size_t>(std::min<uint64_t>(b.size(), le(b, 16, 8)));
    size_t packet_size = 0;
    for (size_t o = 30; has(b, o, 24) && o + 24 <= header_end;) {
        const uint64_t size = le(b, o + 16, 8);
        if (guid_is(b, o, kAsfFileProperties) && has(b, o, 104)) {
            f.length(o + 16, 8, Coding::little_endian, "asf.file_properties.size");
            f.length(o + 56, 8, Coding::little_endian, "asf.packet_count");
            f.time(o + 64, 8, Coding::little_endian, "asf.play_duration");
            f.time(o + 72, 8, Coding::little_endian, "asf.send_duration");
            f.time(o + 80, 8, Coding::little_endian, "asf.preroll");
            f.length(o + 92, 4, Coding::little_endian, "asf.min_packet_size");
            f.length(o + 96, 4, Coding::little_endian, "asf.max_packet_size");
            // The minimum packet size is used as the fixed stride between data packets below; a
            // value of 0 skips the packets.
            packet_size = static_cast<size_t>(le(b, o + 92, 4));
        } else if (guid_is(b, o, kAsfStreamProperties) && has(b, o, 78)) {
            f.length(o + 16, 8, Coding::little_endian, "asf.stream_properties.size");
            f.time(o + 56, 8, Coding::little_endian, "asf.stream_time_offset");
            f.length(o + 64, 4, Coding::little_endian, "asf.type_data_length");
            f.length(o + 68, 4, Coding::little_endian, "asf.error_data_length");
            // Type-specific data follows the 78 bytes of fixed fields; only its first words are
            // recorded.
            if (has(b, o, 78 + 4 + 16)) {
                // The stream's own format: a sound format or a picture header.
                f.length(o + 78 + 2, 2, Coding::little_endian, "asf.stream_format_word");
                f.length(o + 78 + 4, 4, Coding::little_endian, "asf.stream_format_value");
            }
        } else {
            f.length(o + 16, 8, Coding::little_endian, "asf.object_size");
        }
        // An object smaller than its 24-byte header, or one running past the header, ends the
        // loop, since the next object's place is then unknown.
        if (size < 24 || size > header_end - o) {
            break;
        }
        o += static_cast<size_t>(size);
    }
    const size_t data = header_end;
    // Packets start 50 bytes into the data object, after its GUID, size, file id, packet count and
    // a reserved word.
    if (!guid_is(b, data, kAsfData) || !has(b, data, 50)) {
        return;
    }
    f.length(data + 16, 8, Coding::little_endian, "asf.data_size");
    f.length(data + 40, 8, Coding::little_endian, "asf.data_packets");
    if (packet_size == 0) {
        return;
    }
    // Widths for the 2-bit codes in the packet's length-type byte: 0, 1, 2 or 4 bytes.
    static const int widths[4] = {0, 1, 2, 4};
    // Walks at most kTableEntries packets, packet_size apart; a damaged packet_size such as 1 only
    // makes the walk read false packets, still within the cap.
    for (size_t p = data + 50, n = 0; has(b, p, 16) && n < kTableEntries; p += packet_size, ++n) {
        size_t q = p;
        // A first byte with the top bit set starts error correction data, and its low nibble gives
        // that data's length.
        if (b[q] & 0x80) {
            q += 1 + (b[q] & 0x0F);
        }
        if (!has(b, q, 2)) {
            break;
        }
        // flags is the length-type byte; the property byte after it is skipped.
        const uint8_t flags = b[q];
        q += 2;
        // Bits 5-6 give the width of the packet length, bits 1-2 the width of the sequence and
        // bits 3-4 the width of the padding length. For example, flags 0x08 means no packet
        // length, no sequence and a 1-byte padding length.
        const int length_width = widths[(flags >> 5) & 3];
        const int sequence_width = widths[(flags >> 1) & 3];
        const int padding_width = widths[(flags >> 3) & 3];
        if (length_width > 0) {
            f.length(q, length_width, Coding::little_endian, "asf.packet_length");
        }
        q += length_width + sequence_width;
        if (padding_width > 0) {
            f.length(q, padding_width, Coding::little_endian, "asf.padding_length");
        }
        q += padding_width;
        // The send time is 4 bytes followed by a 2-byte duration, so 6 bytes must remain.
        if (has(b, q, 6)) {
            f.time(q, 4, Coding::little_endian, "asf.send_time");
        }
    }
}

// MP3: the ID3v2 tag's size and the Xing header's frame and byte counts.
void walk_mp3(const Bytes& b, Found& f) {
    size_t start = 0;
    // The tag's size is syncsafe, 7 bits per byte, and leaves out the 10-byte header: size bytes
    // 00 00 02 01 give 257, so the search starts at 267.
    if (tag_is(b, 0, "ID3") && has(b, 0, 10)) {
        f.length(6, 4, Coding::syncsafe, "id3.size");
        start = 10 + static_cast<size_t>(read_field(b, {6, 4, Coding::syncsafe, {}}));
    }
    // Looks through the first 200 bytes after the tag for the header tag and stops at the first
    // match.
    for (size_t o = start; has(b, o, 16) && o < start + 200; ++o) {
        if (tag_is(b, o, "Xing") || tag_is(b, o, "Info")) {
            f.length(o + 4, 4, Coding::big_endian, "xing.flags");
            f.time(o + 8, 4, Coding::big_endian, "xing.frames");
            f.length(o + 12, 4, Coding::big_endian, "xing.bytes");
            break;
        }
    }
}

// PNG: every chunk's length, the picture's size.
void walk_png(const Bytes& b, Found& f) {
    // Chunks start after the 8-byte signature; each chunk is a 4-byte length, a type, the data and
    // a 4-byte checksum, hence 12 plus the length.
    for (size_t o = 8; has(b, o, 12);) {
        const std::string type = tag_text(b, o + 4);
        f.length(o, 4, Coding::big_endian, "png." + type + ".length");
        if (type == "IHDR" && has(b, o, 21)) {
            f.length(o + 8, 4, Coding::big_endian, "png.width");
            f.length(o + 12, 4, Coding::big_endian, "png.height");
            f.length(o + 16, 1, Coding::big_endian, "png.depth");
        }
        // A damaged length can jump anywhere; the has check ends the loop once the position is
        // past b.
        o += 12 + static_cast<size_t>(be(b, o, 4));
    }
}

// JPEG: every segment's length up to the scan, the frame's size and components.
void walk_jpeg(const Bytes& b, Found& f) {
    // Segments start after the 2-byte start marker and must each begin with 0xFF; any other byte
    // ends the walk.
    for (size_t o = 2; has(b, o, 4) && b[o] == 0xFF;) {
        const uint8_t marker = b[o + 1];
        // These markers have no length field, so only their 2 bytes are skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            o += 2;
            continue;
        }
        std::ostringstream name;
        name << "jpeg.FF" << std::hex << std::uppercase << static_cast<int>(marker) << ".length";
        f.length(o + 2, 2, Coding::big_endian, name.str());
        // Start-of-frame markers C0 to C3 hold the precision at o + 4, then the height, the width
        // and the component count.
        if (marker >= 0xC0 && marker <= 0xC3 && has(b, o, 10)) {
            f.length(o + 5, 2, Coding::big_endian, "jpeg.height");
            f.length(o + 7, 2, Coding::big_endian, "jpeg.width");
            f.length(o + 9, 1, Coding::big_endian, "jpeg.components");
        }
        // Entropy-coded data follows the scan header, so the walk does not go past it.
        if (marker == 0xDA) {
            if (has(b, o, 5)) {
                f.length(o + 4, 1, Coding::big_endian, "jpeg.scan_components");
            }
            return;
        }
        // A segment's length counts its own 2 bytes but not the marker.
        o += 2 + static_cast<size_t>(be(b, o + 2, 2));
    }
}

// Picks the walker by kind; an unknown kind yields no fields, and mutate then falls back to
// flipping bits.
Found find_fields(const std::string& kind, const Bytes& b) {
    Found f;
    if (kind == "mp4" || kind == "mov") {
        walk_boxes(b, 0, b.size(), 0, f);
    } else if (kind == "avi" || kind == "wav") {
        std::string stream_type;
        walk_riff(b, 0, b.size(), 0, f, stream_type);
    } else if (kind == "mkv") {
        walk_ebml(b, 0, b.size(), 0, f);
    } else if (kind == "ogg") {
        walk_ogg(b, f);
    } else if (kind == "flv") {
        walk_flv(b, f);
    } else if (kind == "ts") {
        walk_ts(b, f);
    } else if (kind == "mpg") {
        walk_ps(b, f);
    } else if (kind == "wmv") {
        walk_asf(b, f);
    } else if (kind == "mp3") {
        walk_mp3(b, f);
    } else if (kind == "png") {
        walk_png(b, f);
    } else if (kind == "jpg") {
        walk_jpeg(b, f);
    }
    return f;
}

// splitmix64: small, fast and the same everywhere.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // Each call adds a fixed odd constant to the state and scrambles the sum, so the whole
    // sequence depends only on the seed.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns a value in [0, n); an n of 0 yields 0 instead of dividing by zero.
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }

  private:
    uint64_t state_;
};

// Mixes each byte of the kind's name in by xor, then multiply, so two kinds with the same seed and
// index draw different numbers.
uint64_t name_hash(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (const char c : text) {
        h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// Appends each flip to description as offset:bit, such as 0x1f:3 for bit 3 of byte 31; an empty
// buffer is left alone, and no text is added.
void flip_bits(Bytes& bytes, Random& random, int count, std::string& description) {
    if (bytes.empty()) {
        return;
    }
    description += "bits flipped at";
    for (int i = 0; i < count; ++i) {
        // Half of the flips go to the first 4 KiB, where the headers are.
        const size_t limit =
            random.below(2) == 0 ? std::min<size_t>(bytes.size(), 4096) : bytes.size();
        // limit is at least 1 here, so at always falls within bytes.
        const size_t at = random.below(limit);
        const int bit = static_cast<int>(random.below(8));
        bytes[at] ^= static_cast<uint8_t>(1u << bit);
        description += " " + hex(at) + ":" + std::to_string(bit);
    }
}

// Produces text such as avih.width at 0x40 from 64 to 0.
void describe_field(const Field& field, uint64_t before, uint64_t after, std::string& text) {
    text += field.name + " at " + hex(field.offset) + " from " + std::to_string(before) + " to " +
            std::to_string(after);
}

// Picks one of twelve cases: small sizes, the largest value the field can hold and half of it,
// neighbours of before, and multiples of before, each masked to max. Example: for before 10 in a
// 2-byte field, case 9 gives 20 and case 10 gives 163.
uint64_t lie_about_length(uint64_t before, uint64_t max, Random& random) {
    switch (random.below(12)) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 7;
        case 4:
            return max;
        case 5:
            return max / 2;
        case 6:
            return max / 2 + 1;
        case 7:
            return (before + 1) & max;
        case 8:
            return before == 0 ? max : before - 1;
        case 9:
            return (before * 2) & max;
        case 10:
            return (before * 16 + 3) & max;
        default:
            return random.next() & max;
    }
}

uint64_t jump_in_time(uint64_t before, uint64_t max, Random& random) {
    // bits is the width of the field's value: a max of 0xFF gives 64 - 55 - 1 = 8, and the PTS max
    // of 2^33 - 1 gives 33. A max of all ones is handled on its own, because max + 1 wraps to 0,
    // and the leading-zero count of 0 is undefined.
    const int bits = max == ~0ull ? 64 : 64 - __builtin_clzll(max + 1) - 1;
    // Eight kinds of time damage; the masks keep each result inside the field, so a step back from
    // 0 becomes max.
    switch (random.below(8)) {
        case 0:
            return 0;
        case 1:
            return max;
        case 2:
            return max / 2 + 1;  // the sign bit of a signed field
        case 3:
            return (before + (max / 2 + 1) / 2) & max;  // far forwards
        case 4:
            return (before - 1) & max;  // a step back
        case 5:
            return (before - (max / 16 + 1)) & max;  // far backwards
        case 6:
            return before ^ (1ull << random.below(bits));  // one bit of the time
        default:
            return (before + 1 + random.below(1000)) & max;
    }
}

}  // namespace

// Each kind's name, the extension its clip and mutants are written with, and the ffmpeg arguments
// that make its clip; the list is built once, on first use.
const std::vector<ClipKind>& clip_kinds() {
    static const std::vector<ClipKind> kinds = {
        {"mp4", ".mp4",
         kVideo + kSound + "-c:v libx264 -preset ultrafast -g 5 -pix_fmt yuv420p -c:a aac"},
        {"mov", ".mov", kVideo + kSound + "-c:v mpeg4 -bf 2 -g 6 -c:a pcm_s16le"},
        {"mkv", ".mkv", kVideo + kSound + "-c:v libvpx -deadline realtime -g 6 -c:a libvorbis"},
        {"avi", ".avi", kVideo + kSound + "-c:v mpeg4 -g 6 -c:a libmp3lame -ar 22050"},
        {"ts", ".ts", kVideo + kSound + "-c:v mpeg2video -g 6 -bf 2 -c:a mp2 -f mpegts"},
        {"mpg", ".mpg", kVideo + kSound + "-c:v mpeg1video -g 6 -c:a mp2 -f mpeg"},
        {"flv", ".flv", kVideo + kSound + "-c:v flv1 -g 6 -c:a libmp3lame -ar 22050"},
        {"wmv", ".wmv", kVideo + kSound + "-c:v wmv2 -g 6 -c:a wmav2"},
        {"ogg", ".ogg", kVideo + kSound + "-c:v libtheora -g 6 -c:a libvorbis"},
        {"wav", ".wav", kSound + "-c:a pcm_s16le"},
        {"mp3", ".mp3", kSound + "-c:a libmp3lame"},
        {"png", ".png", kPicture + "-c:v png"},
        {"jpg", ".jpg", kPicture + "-c:v mjpeg -pix_fmt yuvj420p"},
    };
    return kinds;
}

// Searches the list by name; an unknown name throws std::invalid_argument rather than returning a
// default.
const ClipKind& clip_kind(const std::string& name) {
    for (const ClipKind& kind : clip_kinds()) {
        if (kind.name == name) {
            return kind;
        }
    }
    throw std::invalid_argument("no clip kind " + name);
}

std::filesystem::path make_clip(const ClipKind& kind, const std::filesystem::path& folder) {
    const std::filesystem::path clip = folder / ("clip" + kind.extension);
    // A clip that already exists in the folder is reused without running ffmpeg; a failed run
    // returns an empty path.
    if (!std::filesystem::exists(clip) && !velmora::testing::run_ffmpeg(kind.ffmpeg_args, clip)) {
        return {};
    }
    return clip;
}

Bytes read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_bytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Returns false when opening or writing failed, since the stream's state records either
    // failure.
    return static_cast<bool>(out);
}

// The largest value a field can hold: 7 value bits per byte for EBML sizes (127 for one byte), 33
// bits for PTS, 28 for syncsafe and otherwise 8 bits per byte.
uint64_t field_max(const Field& field) {
    switch (field.coding) {
        case Coding::ebml_size:
            return (1ull << (7 * field.width)) - 1;
        case Coding::mpeg_pts:
            return (1ull << 33) - 1;
        case Coding::syncsafe:
            return (1ull << 28) - 1;
        case Coding::big_endian:
        case Coding::little_endian:
            break;
    }
    // Widths of 8 bytes or more return all ones, because shifting by 64 is undefined.
    return field.width >= 8 ? ~0ull : (1ull << (8 * field.width)) - 1;
}

uint64_t read_field(const Bytes& b, const Field& field) {
    switch (field.coding) {
        case Coding::big_endian:
            return be(b, field.offset, field.width);
        case Coding::little_endian:
            return le(b, field.offset, field.width);
        case Coding::ebml_size:
            // Drops the length marker bit: 0x4005 in two bytes reads as 5.
            return be(b, field.offset, field.width) & field_max(field);
        case Coding::mpeg_pts: {
            const uint8_t* p = b.data() + field.offset;
            // Takes three bits from the first byte and 15 each from the next two pairs of bytes,
            // skipping the marker bit that ends each group.
            return (static_cast<uint64_t>((p[0] >> 1) & 7) << 30) | (uint64_t{p[1]} << 22) |
                   (static_cast<uint64_t>(p[2] >> 1) << 15) | (uint64_t{p[3]} << 7) |
                   static_cast<uint64_t>(p[4] >> 1);
        }
        case Coding::syncsafe: {
            uint64_t v = 0;
            for (int i = 0; i < 4; ++i) {
                v = (v << 7) | (b[field.offset + i] & 0x7F);
            }
            return v;
        }
    }
    return 0;
}

void write_field(Bytes& b, const Field& field, uint64_t value) {
    // Values wider than the field are masked first: 0x12345 written into a 2-byte field becomes
    // 0x2345.
    value &= field_max(field);
    uint8_t* p = b.data() + field.offset;
    switch (field.coding) {
        case Coding::big_endian:
            for (int i = field.width - 1; i >= 0; --i, value >>= 8) {
                p[i] = static_cast<uint8_t>(value);
            }
            return;
        case Coding::little_endian:
            for (int i = 0; i < field.width; ++i, value >>= 8) {
                p[i] = static_cast<uint8_t>(value);
            }
            return;
        case Coding::ebml_size: {
            // Sets the length marker for the field's width, so 5 in one byte is written as 0x85;
            // the width of the size never changes.
            const uint64_t marker = 1ull << (7 * field.width);
            value |= marker;
            for (int i = field.width - 1; i >= 0; --i, value >>= 8) {
                p[i] = static_cast<uint8_t>(value);
            }
            return;
        }
        case Coding::mpeg_pts:
            // Keeps the prefix nibble of the first byte and sets each group's marker bit; writing
            // 1 gives the bytes x1 00 01 00 03, where x is the kept nibble.
            p[0] = static_cast<uint8_t>((p[0] & 0xF0) | ((value >> 29) & 0x0E) | 1);
            p[1] = static_cast<uint8_t>(value >> 22);
            p[2] = static_cast<uint8_t>(((value >> 14) & 0xFE) | 1);
            p[3] = static_cast<uint8_t>(value >> 7);
            p[4] = static_cast<uint8_t>(((value << 1) & 0xFE) | 1);
            return;
        case Coding::syncsafe:
            // Writes seven bits per byte from the last byte back, leaving the top bit of each byte
            // clear.
            for (int i = 3; i >= 0; --i, value >>= 7) {
                p[i] = static_cast<uint8_t>(value & 0x7F);
            }
            return;
    }
}

std::vector<Field> length_fields(const std::string& kind, const Bytes& bytes) {
    return find_fields(kind, bytes).lengths;
}

std::vector<Field> time_fields(const std::string& kind, const Bytes& bytes) {
    return find_fields(kind, bytes).times;
}

// Returns the n-th field named name, counting from 0 among matches only; the pointer points into
// fields and is valid only while fields exists.
const Field* find_field(const std::vector<Field>& fields, const std::string& name, int n) {
    for (const Field& field : fields) {
        if (field.name == name && n-- == 0) {
            return &field;
        }
    }
    return nullptr;
}

// Only Ogg pages get their checksums recomputed; other kinds come back unchanged.
void fix_check_sums(const std::string& kind, Bytes& b) {
    if (kind != "ogg") {
        return;
    }
    // A table for an MSB-first 32-bit CRC, built from the generator below, with one entry per byte
    // value.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int j = 0; j < 8; ++j) {
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            }
            t[i] = r;
        }
        return t;
    }();
    size_t o = 0;
    while (has(b, o, 27) && tag_is(b, o, "OggS")) {
        const size_t segments = b[o + 26];
        if (!has(b, o + 27, segments)) {
            return;
        }
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) {
            length += b[o + 27 + i];
        }
        // A page cut short by truncation is left alone and ends the loop.
        if (!has(b, o, length)) {
            return;
        }
        // The checksum field is zeroed first, because the checksum is computed over the page with
        // that field set to 0.
        std::fill(b.begin() + static_cast<ptrdiff_t>(o + 22),
                  b.begin() + static_cast<ptrdiff_t>(o + 26), 0);
        uint32_t crc = 0;
        for (size_t i = 0; i < length; ++i) {
            // Starts from 0 with no final xor; the result is stored little-endian at offset 22.
            crc = (crc << 8) ^ table[((crc >> 24) & 0xFF) ^ b[o + i]];
        }
        write_field(b, {o + 22, 4, Coding::little_endian, {}}, crc);
        o += length;
    }
}

Mutant mutate(const std::string& kind, const Bytes& clip, uint64_t seed, int index) {
    // The seed is multiplied by a constant, the kind's hash is mixed in and the index goes into
    // the high half. Each (seed, kind, index) therefore gets its own stream, and the same three
    // values always give the same mutant.
    Random random(seed * 0x9E3779B97F4A7C15ull ^ name_hash(kind) ^
                  (static_cast<uint64_t>(index) << 32));
    Mutant mutant{clip, {}};
    Bytes& bytes = mutant.bytes;
    std::string& text = mutant.description;
    // The index chooses the damage: 0 flips bits, 1 cuts the file short, 2 rewrites a length and 3
    // rewrites a time; index 6, for example, is a length lie.
    const int turn = index % 4;
    if (turn == 1 && !bytes.empty()) {
        // Cut short: half of the cuts inside the first eighth, where the headers are.
        const size_t limit = random.below(2) == 0 ? bytes.size() / 8 + 1 : bytes.size();
        const size_t length = random.below(limit);
        text =
            "cut to " + std::to_string(length) + " of " + std::to_string(bytes.size()) + " bytes";
        bytes.resize(length);
    } else if (turn == 2 || turn == 3) {
        // Fields are found on the clip's own unchanged bytes, so their offsets match the bytes
        // written below.
        const Found found = find_fields(kind, bytes);
        const std::vector<Field>& fields = turn == 2 ? found.lengths : found.times;
        // A kind with no fields of the chosen sort falls back to flipping 1 to 8 bits.
        if (fields.empty()) {
            flip_bits(bytes, random, 1 + static_cast<int>(random.below(8)), text);
        } else {
            const Field& field = fields[random.below(fields.size())];
            const uint64_t before = read_field(bytes, field);
            const uint64_t max = field_max(field);
            const uint64_t after = turn == 2 ? lie_about_length(before, max, random)
                                             : jump_in_time(before, max, random);
            write_field(bytes, field, after);
            text = turn == 2 ? "length lie: " : "time jump: ";
            describe_field(field, before, after, text);
        }
        // About one in five of these mutants also gets 1 to 3 bit flips, added to the text after a
        // semicolon.
        if (random.below(5) == 0) {
            text += "; ";
            flip_bits(bytes, random, 1 + static_cast<int>(random.below(3)), text);
        }
    } else {
        flip_bits(bytes, random, 1 + static_cast<int>(random.below(8)), text);
    }
    // Runs after every kind of damage, truncation included, so the Ogg checksums match the damaged
    // pages.
    fix_check_sums(kind, bytes);
    return mutant;
}

// Sets the n-th field with that name to value, looking among lengths before times; returns false
// and leaves bytes untouched when no such field exists.
bool set_field(const std::string& kind, Bytes& bytes, const std::string& name, int n,
               uint64_t value) {
    const Found found = find_fields(kind, bytes);
    const Field* field = find_field(found.lengths, name, n);
    if (field == nullptr) {
        field = find_field(found.times, name, n);
    }
    if (field == nullptr) {
        return false;
    }
    write_field(bytes, *field, value);
    fix_check_sums(kind, bytes);
    return true;
}

}  // namespace velmora::testing::fuzz
