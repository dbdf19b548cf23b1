// The records between the encoder object and its workers.
#include <cxxabi.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "media/worker_preview.h"
#include "media/worker_protocol.h"

namespace velmora::media {
namespace {

// The record's name without its namespace, for messages and test names.
template <class Record>
std::string record_name() {
    // The demangled name is allocated by the runtime and must be freed. When demangling fails, it
    // is null and the mangled name is used instead.
    const char* mangled = typeid(Record).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = demangled != nullptr ? demangled : mangled;
    std::free(demangled);
    // Keeps the text after the last ':', so "velmora::media::LogLine" becomes "LogLine". With no
    // ':', rfind gives npos, npos + 1 wraps to 0, and the whole name is kept.
    return name.substr(name.rfind(':') + 1);
}

// Field types that are set and compared directly. Any other field is treated as a nested record
// and visited through its own field list.
template <class F>
constexpr bool kPlainField =
    std::is_arithmetic_v<F> || std::is_enum_v<F> || std::is_same_v<F, std::string> ||
    std::is_same_v<F, std::vector<uint8_t>>;

// Every listed field as text, the fields of nested records in line, for comparing two records.
class FieldTexts {
  public:
    // Called by visit_fields with a record's listed fields. It appends one text per plain field,
    // in list order.
    template <class... Fields>
    void operator()(const Fields&... fields) {
        (add(fields), ...);
    }
    std::vector<std::string> texts;

  private:
    template <class F>
    void add(const F& field) {
        // An enum becomes its number, so two enum values compare equal only if the same enumerator
        // was set.
        if constexpr (std::is_enum_v<F>) {
            texts.push_back(std::to_string(static_cast<int64_t>(field)));
        } else if constexpr (std::is_floating_point_v<F>) {
            // Hexfloat prints every bit of the value, so a float that changed in transit cannot
            // compare equal after rounding.
            std::ostringstream text;
            text << std::hexfloat << field;
            texts.push_back(text.str());
        } else if constexpr (std::is_arithmetic_v<F>) {
            // This branch also covers bool, which prints as "0" or "1".
            texts.push_back(std::to_string(field));
        } else if constexpr (kPlainField<F>) {
            // Strings and byte vectors are copied byte for byte into the text.
            texts.emplace_back(field.begin(), field.end());
        } else {
            // Recurses with this same object, so a nested record's fields land flat and in order
            // among the outer ones.
            visit_fields(*this, field);
        }
    }
};

template <class Record>
std::vector<std::string> field_texts(const Record& record) {
    FieldTexts texts;
    visit_fields(texts, record);
    return texts.texts;
}

// Gives every listed field a value of its own that is not the member's default: 64-bit
// integers need more than 32 bits, texts more than ASCII.
class DistinctValues {
  public:
    // The running counter n_ is shared across nested records, so no two fields in a whole record
    // get the same number.
    template <class... Fields>
    void operator()(Fields&... fields) {
        (set(fields), ...);
    }

  private:
    template <class F>
    void set(F& field) {
        // The counter also steps for a nested-record field itself, before its members are set.
        ++n_;
        // Bool is handled first because it is also an integral type. Flipping it changes it from
        // whatever value Record{} gave.
        if constexpr (std::is_same_v<F, bool>) {
            field = !field;
        } else if constexpr (std::is_enum_v<F>) {
            // Steps to the next enumerator and wraps past the last one. For example, with last
            // value 2 the count is 3, and 0 becomes 1.
            const int count = static_cast<int>(last_value(F{})) + 1;
            field = static_cast<F>((static_cast<int>(field) + 1) % count);
        } else if constexpr (std::is_integral_v<F> && sizeof(F) == 8) {
            // For n_ = 3 this gives 3·2³³ + 3 = 25769803779. A codec that cut the value to 32 bits
            // would lose the high part.
            field = (int64_t{n_} << 33) + n_;
        } else if constexpr (std::is_integral_v<F>) {
            field = 1000 + n_;
        } else if constexpr (std::is_floating_point_v<F>) {
            field = static_cast<F>(n_) + 0.25f;
        } else if constexpr (std::is_same_v<F, std::string>) {
            // Non-ASCII text catches codecs that mishandle multi-byte UTF-8.
            field = "字段 " + std::to_string(n_);
        } else if constexpr (std::is_same_v<F, std::vector<uint8_t>>) {
            // Includes 0 and 255, the two extremes of a byte.
            field = {static_cast<uint8_t>(n_), 0, 255};
        } else {
            visit_fields(*this, field);
        }
    }
    int n_ = 0;
};

// What the decoders check beyond the type of a field.
void make_valid(LogLine& line) {
    // The decoders accept log levels only from 0 to 7 (see the range test below), so the counter's
    // value would be refused.
    line.level = 6;
}
void make_valid(PreviewPicture& picture) {
    // A picture must carry exactly width × height × 3 bytes, here 2 × 3 × 3 = 18. Their values 200
    // to 217 fit in a byte.
    picture.width = 2;
    picture.height = 3;
    picture.rgb.resize(2 * 3 * 3);
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        picture.rgb[i] = static_cast<uint8_t>(200 + i);
    }
}
// This fallback is for records the decoders check no further. Overload resolution prefers the
// non-template overloads above it.
template <class Record>
void make_valid(Record&) {}

template <class Record>
Record filled() {
    // Fields first get distinct values, then make_valid overwrites the ones the decoders
    // range-check.
    Record record{};
    DistinctValues values;
    visit_fields(values, record);
    make_valid(record);
    return record;
}

// The number of members of an aggregate: the most initializers it takes.
struct AnyValue {
    template <class T>
    operator T() const;  // only named in unevaluated braces
};

template <class Record, class... Values>
constexpr size_t member_count() {
    // Adds one more AnyValue for as long as brace-initializing the record still compiles. For a
    // three-member aggregate, {A,A,A} compiles and {A,A,A,A} does not, so the result is 3.
    if constexpr (requires { Record{Values{}..., AnyValue{}}; }) {
        return member_count<Record, Values..., AnyValue>();
    } else {
        return sizeof...(Values);
    }
}

// Declared ahead because ListedMembers::note calls it for nested records, and it is defined after
// that class.
template <class Record>
void expect_every_member_listed();

// The members a field list names; the records among them are checked in turn.
class ListedMembers {
  public:
    template <class... Fields>
    void operator()(Fields&... fields) {
        (note(fields), ...);
    }
    std::set<const void*> addresses;
    size_t mentions = 0;

  private:
    template <class F>
    void note(F& field) {
        // Counting distinct addresses separately from mentions reveals a member that is listed
        // twice.
        addresses.insert(&field);
        ++mentions;
        if constexpr (!kPlainField<F>) {
            // A nested record counts as one member here. Its own field list is then checked by a
            // separate recursive call.
            expect_every_member_listed<F>();
        }
    }
};

template <class Record>
void expect_every_member_listed() {
    Record record{};
    ListedMembers listed;
    visit_fields(listed, record);
    // Any repeated listing makes mentions exceed the number of distinct addresses.
    EXPECT_EQ(listed.mentions, listed.addresses.size())
        << record_name<Record>() << " lists a member twice";
    // A member left out of the list makes the number of addresses fall below the member count.
    EXPECT_EQ(listed.addresses.size(), member_count<Record>())
        << record_name<Record>() << " has a member missing from its field list";
}

enum class EnumValue { last, beyond_last, negative };

// Sets the enum field number `index`, in list order, to `value`; counts the enum fields.
class SetEnumField {
  public:
    SetEnumField(int index, EnumValue value) : index_(index), value_(value) {}
    template <class... Fields>
    void operator()(Fields&... fields) {
        (set(fields), ...);
    }
    int seen = 0;

  private:
    template <class F>
    void set(F& field) {
        if constexpr (std::is_enum_v<F>) {
            // The counter keeps rising across the whole visit, nested records included, so after
            // the visit seen holds the total number of enum fields.
            if (seen++ == index_) {
                const int last = static_cast<int>(last_value(F{}));
                // Writes either the last enumerator, one past it, or -1. The last two are values a
                // decoder must refuse.
                field = static_cast<F>(value_ == EnumValue::last          ? last
                                       : value_ == EnumValue::beyond_last ? last + 1
                                                                          : -1);
            }
        } else if constexpr (!kPlainField<F>) {
            visit_fields(*this, field);
        }
    }
    int index_;
    EnumValue value_;
};

// Carries the encode and decode functions as template arguments, so one typed test can run against
// every record type.
template <class Record, auto Encode, auto Decode>
struct Codec {
    using Type = Record;
    static std::string encode(const Record& record) { return Encode(record); }
    static bool decode(const std::string& payload, Record& record) {
        return Decode(payload, record);
    }
};

using EveryRecordType =
    ::testing::Types<Codec<WorkerTask, encode_task, decode_task>,
                     Codec<TProgressInfo, encode_progress, decode_progress>,
                     Codec<LogLine, encode_log_line, decode_log_line>,
                     Codec<PreviewPicture, encode_preview, decode_preview>,
                     Codec<TranscodeResult, encode_result, decode_result>,
                     Codec<ProbeRequest, encode_probe_request, decode_probe_request>,
                     Codec<ProbeResult, encode_probe_reply, decode_probe_reply>>;

struct RecordTestName {
    template <class C>
    static std::string GetName(int) {
        // Gives each typed test instance the short record name instead of a number.
        return record_name<typename C::Type>();
    }
};

template <class C>
class EveryRecord : public ::testing::Test {};
TYPED_TEST_SUITE(EveryRecord, EveryRecordType, RecordTestName);

TYPED_TEST(EveryRecord, EveryMemberIsInItsFieldListOnce) {
    expect_every_member_listed<typename TypeParam::Type>();
}

TYPED_TEST(EveryRecord, EveryFieldRoundTrips) {
    using Record = typename TypeParam::Type;
    // Every field differs from its default, and back starts out default. A field the codec drops
    // or leaves unset therefore shows up as a mismatch.
    const Record sent = filled<Record>();
    const std::vector<std::string> sent_texts = field_texts(sent);
    const std::vector<std::string> default_texts = field_texts(Record{});
    ASSERT_EQ(sent_texts.size(), default_texts.size());
    for (size_t i = 0; i < sent_texts.size(); ++i) {
        EXPECT_NE(sent_texts[i], default_texts[i]) << "field " << i << " kept its default";
    }
    Record back{};
    ASSERT_TRUE(TypeParam::decode(TypeParam::encode(sent), back));
    EXPECT_EQ(field_texts(back), sent_texts);
}

TYPED_TEST(EveryRecord, ShortAndLongPayloadsAreRefused) {
    using Record = typename TypeParam::Type;
    const std::string payload = TypeParam::encode(filled<Record>());
    std::vector<size_t> accepted_sizes;
    // Every strict prefix of a valid payload, from zero bytes to one byte short, must be refused.
    for (size_t size = 0; size < payload.size(); ++size) {
        Record back{};
        if (TypeParam::decode(payload.substr(0, size), back)) {
            accepted_sizes.push_back(size);
        }
    }
    EXPECT_EQ(accepted_sizes, std::vector<size_t>{}) << "of " << payload.size() << " bytes";
    Record back{};
    // One stray byte after a complete record must also be refused.
    EXPECT_FALSE(TypeParam::decode(payload + '\0', back));
}

TYPED_TEST(EveryRecord, EnumsTravelFromZeroToTheirLastValueOnly) {
    using Record = typename TypeParam::Type;
    // Visits the enum fields one at a time, by list order. Once index reaches the number of enum
    // fields, seen stays at or below it and the loop ends; with two enum fields, it stops at index
    // 2.
    for (int index = 0;; ++index) {
        Record at_last = filled<Record>();
        SetEnumField set_last(index, EnumValue::last);
        visit_fields(set_last, at_last);
        if (set_last.seen <= index) {
            break;
        }
        Record back{};
        ASSERT_TRUE(TypeParam::decode(TypeParam::encode(at_last), back)) << "enum " << index;
        EXPECT_EQ(field_texts(back), field_texts(at_last));
        // The last enumerator survives the round trip, while one past it and -1 must both make
        // decoding fail.
        for (const EnumValue bad : {EnumValue::beyond_last, EnumValue::negative}) {
            Record out_of_range = filled<Record>();
            SetEnumField set_bad(index, bad);
            visit_fields(set_bad, out_of_range);
            EXPECT_FALSE(TypeParam::decode(TypeParam::encode(out_of_range), back))
                << "enum " << index << " set to " << static_cast<int>(bad);
        }
    }
}

TEST(WorkerProtocol, TaskRoundTripsEveryField) {
    WorkerTask task;
    // The file name has non-ASCII characters and a space, so the string codec is tested on more
    // than plain ASCII.
    task.input = TInputOptions{"/in/影片 1.mp4", "mov", 1500000, 2};
    TOutputOptions& o = task.output;
    o.FileName = "/out/a.avi";
    o.FileExt = ".avi";
    o.FileFormat = "asf";
    o.AudioCodec = "mp3";
    o.AudioChannels = 2;
    o.AudioSampleRate = 44100;
    o.AudioBitrate = 128000;
    o.AudioVolume = 300;
    o.AudioLanguage = "chi";
    o.VideoCodec = "libx264";
    o.VideoPreset = "libx264-default";
    o.VideoTag = "XVID";
    o.FrameSize = "640*480";
    o.VideoBitrate = 768000;
    o.FrameRate = "29.97";
    o.FrameAspectRatio = "16:9";
    o.DisableVideo = true;
    o.TargetType = TOptionTargetType::ttDVD;
    o.NormType = TOptionNormType::ntNTSC;
    o.VideoFilters = "hflip,scale=320:240";
    o.TimeStart_us = 5;
    o.TimeLength_us = 6;
    task.env.libav_dir = "/opt/LibAV";
    task.task_index = 17;
    task.priority = TThreadPriority::tpLower;
    task.start_paused = true;
    task.preview = true;
    task.progress_interval_ms = 250;

    WorkerTask back;
    ASSERT_TRUE(decode_task(encode_task(task), back));
    // Re-encoding the decoded task gives the same bytes, so no field was lost or changed on the
    // way.
    EXPECT_EQ(encode_task(back), encode_task(task));
    EXPECT_EQ(back.output.FrameAspectRatio, "16:9");
    EXPECT_EQ(back.output.TargetType, TOptionTargetType::ttDVD);
    EXPECT_EQ(back.priority, TThreadPriority::tpLower);
    EXPECT_EQ(back.input.FileName, "/in/影片 1.mp4");
    EXPECT_EQ(field_texts(back), field_texts(task));
}

TEST(WorkerProtocol, ResultCarriesItsKindOfFailure) {
    TranscodeResult result;
    result.failed = true;
    result.error_text = "Cannot write to /out/a.mp4: No space left on device";
    result.kind = FailureKind::disk_full;
    TranscodeResult back;
    ASSERT_TRUE(decode_result(encode_result(result), back));
    EXPECT_TRUE(back.failed);
    EXPECT_EQ(back.error_text, result.error_text);
    EXPECT_EQ(back.kind, FailureKind::disk_full);
    // A kind this program does not know is a damaged report.
    std::string payload = encode_result(result);
    // Overwrites the final byte, which this test takes to hold the failure kind, with 0x7f.
    payload[payload.size() - 1] = '\x7f';
    EXPECT_FALSE(decode_result(payload, back));
}

TEST(WorkerProtocol, DamagedPayloadsAreRefused) {
    const std::string task = encode_task(WorkerTask{});
    WorkerTask out;
    EXPECT_FALSE(decode_task(task.substr(0, task.size() - 1), out));
    // Trailing data after a complete task is refused, just as a missing byte is.
    EXPECT_FALSE(decode_task(task + "x", out));
    TProgressInfo info;
    EXPECT_FALSE(decode_progress("abc", info));
    LogLine line;
    EXPECT_FALSE(decode_log_line(encode_log_line(LogLine{1, 9, "x"}), line));  // level 0..7
    PreviewPicture picture{0, 4, 4, std::vector<uint8_t>(4 * 4 * 3)};
    std::string frame = encode_preview(picture);
    PreviewPicture decoded;
    // A 4×4 picture with exactly 48 bytes of colour data is accepted. Dropping its last byte makes
    // it refused.
    EXPECT_TRUE(decode_preview(frame, decoded));
    frame.pop_back();
    EXPECT_FALSE(decode_preview(frame, decoded));
}

TEST(WorkerProtocol, LogLevelsAndPictureSizesOutOfRangeAreRefused) {
    LogLine line;
    for (const int level : {-1, 8}) {
        EXPECT_FALSE(decode_log_line(encode_log_line(LogLine{1, level, "x"}), line)) << level;
    }
    EXPECT_TRUE(decode_log_line(encode_log_line(LogLine{1, 7, "x"}), line));
    struct Case {
        int width, height;
        size_t rgb_size;
    };
    // Cases in order: zero width, negative height, a width of 4097, and a byte count one more than
    // 4 × 4 × 3.
    const Case cases[] = {{0, 4, 0}, {4, -1, 0}, {4097, 1, 4097 * 3}, {4, 4, 4 * 4 * 3 + 1}};
    for (const Case& c : cases) {
        PreviewPicture decoded;
        EXPECT_FALSE(decode_preview(
            encode_preview(PreviewPicture{0, c.width, c.height, std::vector<uint8_t>(c.rgb_size)}),
            decoded))
            << c.width << "x" << c.height << ", " << c.rgb_size << " bytes";
    }
}

TEST(WorkerProtocol, RecordsCrossASocketAndOversizedOnesBreakTheStream) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    RecordWriter writer(fds[0]);
    RecordReader reader(fds[1]);
    // The sender runs on its own thread so that a 300000-byte write cannot stall on a full socket
    // buffer while nobody reads.
    const std::string big(300000, 'x');  // larger than one read
    std::thread sender([&] {
        writer.write(RecordType::log_line, big);
        writer.write(RecordType::progress_ack);
    });
    Record record;
    ASSERT_EQ(reader.read(record, 5000), ReadStatus::record);
    EXPECT_EQ(record.type, RecordType::log_line);
    EXPECT_EQ(record.payload, big);
    ASSERT_EQ(reader.read(record, 5000), ReadStatus::record);
    EXPECT_EQ(record.type, RecordType::progress_ack);
    sender.join();
    // Both records have been consumed, so the next read waits out its 50 ms and reports a timeout.
    EXPECT_EQ(reader.read(record, 50), ReadStatus::timeout);

    // A raw header of two 32-bit words, whose second word is one more than kMaxRecordPayload. The
    // reader must give up instead of trying to take such a payload.
    const uint32_t header[2] = {101, kMaxRecordPayload + 1};
    ASSERT_EQ(write(fds[0], header, sizeof header), static_cast<ssize_t>(sizeof header));
    EXPECT_EQ(reader.read(record, 1000), ReadStatus::error);
    close(fds[0]);
    close(fds[1]);
}

TEST(WorkerProtocol, ReaderSeesTheEndWhenThePeerCloses) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    close(fds[0]);
    RecordReader reader(fds[1]);
    Record record;
    // With the other end closed and no data left, the reader reports the end, not an error.
    EXPECT_EQ(reader.read(record, 1000), ReadStatus::end);
    close(fds[1]);
}

struct ScaleCase {
    int width, height, want_width, want_height;
};

class PreviewScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PreviewScale, FitsTheSmallBoxKeepingTheShape) {
    const ScaleCase c = GetParam();
    std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * 3 * c.height);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i % 251);
    }
    // The stride is width × 3, meaning packed RGB rows with no padding.
    const PreviewPicture picture =
        scale_to_fit(PreviewFrame{c.width, c.height, c.width * 3, rgb.data()}, 320, 240);
    EXPECT_EQ(picture.width, c.want_width);
    EXPECT_EQ(picture.height, c.want_height);
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(c.want_width) * 3 * c.want_height);
    // The first output pixel starts with the first source byte.
    EXPECT_EQ(picture.rgb[0], rgb[0]);
}

// The picture must fit in 320×240 with its shape kept. 1920×1080 shrinks by 6 to 320×180, 176×144
// already fits and stays as it is, 480×576 is bound by its height (240/576) and becomes 200×240,
// and 1000×2 becomes 320 wide with its height of 0.64 kept at 1.
INSTANTIATE_TEST_SUITE_P(Sizes, PreviewScale,
                         ::testing::Values(ScaleCase{1920, 1080, 320, 180},
                                           ScaleCase{176, 144, 176, 144},
                                           ScaleCase{480, 576, 200, 240},
                                           ScaleCase{1000, 2, 320, 1}));

TEST(PreviewThrottle, AtMostFivePicturesASecond) {
    std::vector<uint8_t> rgb(64 * 3 * 48, 7);
    PreviewThrottle throttle;
    int taken = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (std::chrono::steady_clock::now() < end) {
        // About 200 frames are offered over the second, one every 5 ms. The bounds below allow for
        // timer jitter around the limit of five per second.
        taken += throttle.take(PreviewFrame{64, 48, 64 * 3, rgb.data()}, 3) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(taken, 2);
    EXPECT_LE(taken, 6);
}

}  // namespace
}  // namespace velmora::media
