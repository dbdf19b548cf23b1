// What an output keeps of its source (tags, stream languages and titles, chapters, the cover
// picture), measured against what the ffmpeg command keeps of the same file; and the check that
// keeps a bad output from being called done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "media/conversion_check.h"
#include "media/output_check.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"

namespace velmora::testing {
namespace {

using velmora::media::FailureKind;
using velmora::media::OutputExpectation;
using velmora::media::TOutputOptions;

// Chinese and plain tags, as a music library writes them.
const std::vector<std::pair<std::string, std::string>> kSongTags = {
    {"title", "标题测试"}, {"artist", "歌手"}, {"album", "专辑"}, {"album_artist", "群星"},
    {"genre", "流行"},     {"date", "2021"},   {"track", "3"},    {"comment", "注释 with text"},
    {"composer", "作曲"}};

std::string tag_args(const std::vector<std::pair<std::string, std::string>>& tags) {
    std::string args;
    for (const auto& [key, value] : tags) {
        args += " -metadata '" + key + "=" + value + "'";
    }
    return args;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Tags with the values of some keys blanked (their presence still counts).
Tags blank_values(Tags tags, std::initializer_list<const char*> keys) {
    for (auto& [key, value] : tags) {
        for (const char* blank : keys) {
            if (lower(key) == blank) {
                value = "*";
            }
        }
    }
    return tags;
}

Tags without(Tags tags, const char* key) {
    std::erase_if(tags, [&](const auto& entry) { return lower(entry.first) == key; });
    return tags;
}

// The first stream of a type that is not a cover picture.
const StreamFacts* first_of(const MediaFacts& facts, const std::string& type) {
    for (const StreamFacts& stream : facts.streams) {
        if (stream.type == type && !stream.attached_picture) {
            return &stream;
        }
    }
    return nullptr;
}

// Stream tags whose values depend on the encoding itself: the encoder's name as the MP3 LAME
// header spells it, and the length Matroska measures.
constexpr std::initializer_list<const char*> kEncodingKeys = {"encoder", "duration"};

// Same streams' tags in ours and in the ffmpeg command's file.
void expect_stream_tags_like(const MediaFacts& ours, const MediaFacts& reference) {
    for (const char* type : {"video", "audio"}) {
        const StreamFacts* mine = first_of(ours, type);
        const StreamFacts* theirs = first_of(reference, type);
        ASSERT_EQ(mine != nullptr, theirs != nullptr) << type;
        if (mine) {
            // (MP4 gives each track the creation time we keep and the ffmpeg command drops.)
            EXPECT_EQ(blank_values(without(without(mine->tags, "encoder"), "creation_time"),
                                   kEncodingKeys),
                      blank_values(without(theirs->tags, "encoder"), kEncodingKeys))
                << type;
        }
    }
}

class Descriptions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const std::string tone = "-f lavfi -i sine=frequency=440:duration=1";
        const std::string tags = tag_args(kSongTags);
        ASSERT_TRUE(run_ffmpeg(tone + tags, path("song.flac")));
        ASSERT_TRUE(run_ffmpeg(tone + " -c:a libmp3lame" + tags, path("song.mp3")));
        ASSERT_TRUE(run_ffmpeg(tone + " -c:a aac" + tags, path("song.m4a")));
        ASSERT_TRUE(run_ffmpeg(tone + " -c:a libvorbis" + tags, path("song.mkv")));
        // Songs with a cover picture of 64 x 48 pixels.
        const std::string cover =
            tone +
            " -f lavfi -i testsrc=size=64x48:rate=1:duration=1 -map 0 -map 1 -frames:v 1"
            " -disposition:v attached_pic -metadata:s:v 'comment=Cover (front)'";
        ASSERT_TRUE(run_ffmpeg(cover + " -c:a libmp3lame -c:v mjpeg" + tags, path("jpeg.mp3")));
        ASSERT_TRUE(run_ffmpeg(cover + " -c:a libmp3lame -c:v gif" + tags, path("gif.mp3")));
        ASSERT_TRUE(run_ffmpeg(cover + " -c:v png" + tags, path("png.flac")));
        // Films whose streams have languages and titles, made at a known time.
        const std::string film =
            "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2"
            " -f lavfi -i sine=frequency=440:duration=2 -pix_fmt yuv420p -c:v libx264"
            " -preset ultrafast -metadata 'title=中文标题'"
            " -metadata creation_time=2021-05-06T07:08:09Z -metadata:s:a:0 language=chi"
            " -metadata:s:a:0 'title=国语' -metadata:s:a:0 'handler_name=国语音轨'"
            " -metadata:s:v:0 'title=画面'";
        ASSERT_TRUE(run_ffmpeg(film + " -c:a aac", path("film.mp4")));
        ASSERT_TRUE(run_ffmpeg(film + " -c:a libvorbis", path("film.mkv")));
        // Films with three chapters of a second each, titled in Chinese.
        std::ofstream(path("chapters.txt")) << ";FFMETADATA1\n"
                                            << "title=有章节的片子\n"
                                            << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
                                            << "title=第一章\n"
                                            << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\n"
                                            << "END=2000\ntitle=第二章\n"
                                            << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\n"
                                            << "END=3000\ntitle=第三章\n";
        ASSERT_TRUE(make_av_clip(path("plain.mkv"), 3.0, 160, 120, 25));
        for (const char* name : {"chapters.mkv", "chapters.mp4"}) {
            ASSERT_TRUE(run_ffmpeg("-i '" + dir_->file("plain.mkv") + "' -i '" +
                                       dir_->file("chapters.txt") +
                                       "' -map 0 -map_metadata 1 -map_chapters 1 -c:v copy"
                                       " -c:a aac",
                                   path(name)));
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path path(const std::string& name) { return dir_->path() / name; }

    // Our conversion of source and the ffmpeg command's with the same encoders, read back.
    struct Pair {
        ConversionOutcome ours;
        MediaFacts reference;
    };
    static Pair convert_both(const std::string& source, const std::string& ext,
                             const std::string& video_codec, const std::string& audio_codec,
                             int64_t start_us = -1) {
        TOutputOptions o;
        o.FileExt = ext;
        o.VideoCodec = video_codec;
        o.AudioCodec = audio_codec;
        o.TimeStart_us = start_us;
        const std::string stem = std::filesystem::path(source).stem().string() + "_" +
                                 std::filesystem::path(source).extension().string().substr(1);
        o.FileName = dir_->file("ours_" + stem + ext);
        Pair pair;
        pair.ours = convert_file(path(source), o);
        std::string args = "-i '" + dir_->file(source) + "'";
        if (start_us > 0) {
            args += " -ss " + std::to_string(start_us / 1e6);
        }
        args += video_codec.empty() ? " -vn" : " -c:v " + video_codec;
        args += " -c:a " + audio_codec;
        const std::filesystem::path reference = path("ref_" + stem + ext);
        EXPECT_TRUE(run_ffmpeg(args, reference)) << args;
        pair.reference = read_media(reference);
        return pair;
    }
    static TempDir* dir_;
};
TempDir* Descriptions::dir_ = nullptr;

// Each output family, by the encoders the presets give it.
struct Family {
    std::string ext;
    std::string audio_codec;
};
const Family kFamilies[] = {{".mp3", "libmp3lame"}, {".m4a", "aac"},        {".mp4", "aac"},
                            {".flac", "flac"},      {".ogg", "libvorbis"},  {".wma", "wmav2"},
                            {".mkv", "libvorbis"},  {".avi", "libmp3lame"}, {".wav", "pcm_s16le"}};

TEST_F(Descriptions, SongTagsTravelAsWithTheFfmpegCommand) {
    for (const char* source : {"song.flac", "song.mp3", "song.m4a", "song.mkv"}) {
        for (const Family& family : kFamilies) {
            SCOPED_TRACE(std::string(source) + " to " + family.ext);
            const Pair pair = convert_both(source, family.ext, "", family.audio_codec);
            ASSERT_TRUE(pair.ours.result.finished) << pair.ours.result.error_text;
            ASSERT_TRUE(pair.reference.readable);
            // The same keys with the same text, in the container's own tag system.
            EXPECT_EQ(pair.ours.facts.tags, pair.reference.tags);
            expect_stream_tags_like(pair.ours.facts, pair.reference);
            // And, in every family, the words of the song read back as they were written
            // (Ogg keeps them with the stream).
            const StreamFacts* audio = first_of(pair.ours.facts, "audio");
            ASSERT_NE(audio, nullptr);
            for (const char* key : {"title", "artist", "comment"}) {
                std::string value = tag_value(pair.ours.facts.tags, key);
                if (value.empty()) {
                    value = tag_value(audio->tags, key);
                }
                const auto written =
                    std::find_if(kSongTags.begin(), kSongTags.end(),
                                 [&](const auto& tag) { return tag.first == key; });
                EXPECT_EQ(value, written->second) << key;
            }
        }
    }
}

TEST_F(Descriptions, StreamLanguagesTitlesAndTheCreationTimeStay) {
    struct Case {
        const char* source;
        const char* ext;
        const char* audio_codec;
    };
    for (const Case& c : {Case{"film.mp4", ".mp4", "libmp3lame"}, Case{"film.mp4", ".mkv", "aac"},
                          Case{"film.mkv", ".mp4", "aac"}, Case{"film.mkv", ".mkv", "libvorbis"}}) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.ext);
        const Pair pair = convert_both(c.source, c.ext, "mpeg4", c.audio_codec);
        ASSERT_TRUE(pair.ours.result.finished) << pair.ours.result.error_text;
        const MediaFacts& ours = pair.ours.facts;
        expect_stream_tags_like(ours, pair.reference);
        ASSERT_NE(first_of(ours, "audio"), nullptr);
        EXPECT_EQ(tag_value(first_of(ours, "audio")->tags, "language"), "chi");
        if (std::string(c.source) == "film.mkv" && std::string(c.ext) == ".mkv") {
            // Matroska names its tracks (MP4 does not, for the ffmpeg command either).
            EXPECT_EQ(tag_value(first_of(ours, "audio")->tags, "title"), "国语");
            EXPECT_EQ(tag_value(first_of(ours, "video")->tags, "title"), "画面");
        }
        EXPECT_EQ(tag_value(ours.tags, "title"), "中文标题");
        // The ffmpeg command drops the creation time; a converted recording keeps it.
        EXPECT_EQ(tag_value(ours.tags, "creation_time").substr(0, 19), "2021-05-06T07:08:09");
        EXPECT_EQ(tag_value(pair.reference.tags, "creation_time"), "");
        EXPECT_EQ(without(ours.tags, "creation_time"), pair.reference.tags);
    }
}

TEST_F(Descriptions, ChaptersStayOnTheOutputsTimeLine) {
    struct Case {
        const char* source;
        const char* ext;
        int64_t start_us;
        std::vector<std::string> titles;
    };
    const std::vector<std::string> all = {"第一章", "第二章", "第三章"};
    for (const Case& c :
         {Case{"chapters.mkv", ".mkv", -1, all}, Case{"chapters.mkv", ".mp4", -1, all},
          Case{"chapters.mp4", ".mkv", -1, all},
          Case{"chapters.mkv", ".mkv", 1500000, {"第二章", "第三章"}}}) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.ext + " from " +
                     std::to_string(c.start_us));
        const Pair pair = convert_both(c.source, c.ext, "mpeg4", "aac", c.start_us);
        ASSERT_TRUE(pair.ours.result.finished) << pair.ours.result.error_text;
        const auto& ours = pair.ours.facts.chapters;
        const auto& theirs = pair.reference.chapters;
        std::vector<std::string> titles;
        for (const ChapterFacts& chapter : ours) {
            titles.push_back(chapter.title);
        }
        EXPECT_EQ(titles, c.titles);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].start_s, theirs[i].start_s, 0.001) << i;
            EXPECT_NEAR(ours[i].end_s, theirs[i].end_s, 0.001) << i;
        }
        EXPECT_EQ(tag_value(pair.ours.facts.tags, "title"), "有章节的片子");
    }
}

TEST_F(Descriptions, AudioOutputsKeepTheCoverWhereTheContainerHoldsOne) {
    struct Case {
        const char* source;
        const char* ext;
        const char* video_codec;  // a video preset's encoder, or none
        const char* audio_codec;
        const char* cover_codec;  // of the cover in the output; "" none
    };
    const Case cases[] = {
        {"jpeg.mp3", ".mp3", "", "libmp3lame", "mjpeg"},
        {"png.flac", ".flac", "", "flac", "png"},
        {"jpeg.mp3", ".m4a", "", "aac", "mjpeg"},
        {"gif.mp3", ".mp3", "", "libmp3lame", "gif"},
        // MP4 holds no GIF cover: it becomes a PNG.
        {"gif.mp3", ".m4a", "", "aac", "png"},
        {"jpeg.mp3", ".ogg", "", "libvorbis", ""},
        {"png.flac", ".wav", "", "pcm_s16le", ""},
        // A video preset makes no film of a still: the sound alone, with its cover where the
        // container holds one.
        {"jpeg.mp3", ".mp4", "mpeg4", "aac", "mjpeg"},
        {"jpeg.mp3", ".avi", "mpeg4", "libmp3lame", ""},
        {"png.flac", ".mkv", "mpeg4", "libvorbis", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.ext);
        TOutputOptions o;
        o.FileExt = c.ext;
        o.VideoCodec = c.video_codec;
        o.AudioCodec = c.audio_codec;
        o.FileName = dir_->file(std::string("cover_") + c.source + c.ext);
        const ConversionOutcome outcome = convert_file(path(c.source), o);
        ASSERT_TRUE(outcome.result.finished) << outcome.result.error_text;
        const MediaFacts& facts = outcome.facts;
        EXPECT_EQ(first_of(facts, "video"), nullptr);
        ASSERT_NE(first_of(facts, "audio"), nullptr);
        EXPECT_EQ(facts.count("audio"), 1);
        const auto cover = std::find_if(facts.streams.begin(), facts.streams.end(),
                                        [](const StreamFacts& s) { return s.attached_picture; });
        if (std::string(c.cover_codec).empty()) {
            EXPECT_EQ(cover, facts.streams.end());
            continue;
        }
        ASSERT_NE(cover, facts.streams.end());
        EXPECT_EQ(cover->codec, c.cover_codec);
        EXPECT_EQ(cover->width, 64);
        EXPECT_EQ(cover->height, 48);
        EXPECT_EQ(tag_value(facts.tags, "title"), "标题测试");
    }
}

// Sets the hook that sees every output before its check, for one test.
class ScopedCheckHook {
  public:
    explicit ScopedCheckHook(std::function<void(const std::string&)> hook) {
        velmora::media::set_output_check_hook(std::move(hook));
    }
    ~ScopedCheckHook() { velmora::media::set_output_check_hook({}); }
    ScopedCheckHook(const ScopedCheckHook&) = delete;
    ScopedCheckHook& operator=(const ScopedCheckHook&) = delete;
};

TEST_F(Descriptions, ABadOutputFailsTheTaskAndKeepsTheFileOfThatName) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"emptied", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
        {"cut in half",
         [](const std::string& p) {
             std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         }},
        {"overwritten", [](const std::string& p) { write_file(p, std::string(4096, '\x17')); }},
        // (A pending output has no name that anything could remove it by.)
        {"cut to its first bytes",
         [](const std::string& p) { std::filesystem::resize_file(p, 64); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        const std::string existing = out.file("result.mp4");
        write_file(existing, "the previous conversion");
        TOutputOptions o = preset_like(".mp4", "mpeg4", "aac");
        o.FileName = existing;
        ConversionOutcome outcome;
        {
            ScopedCheckHook hook(c.damage);
            outcome = convert_file(path("film.mp4"), o);
        }
        EXPECT_TRUE(outcome.result.failed);
        EXPECT_EQ(outcome.result.kind, FailureKind::internal);
        EXPECT_NE(outcome.result.error_text.find("made a bad file"), std::string::npos)
            << outcome.result.error_text;
        EXPECT_EQ(read_file(existing), "the previous conversion");
        EXPECT_EQ(folder_entries(out.path()), std::vector<std::string>{"result.mp4"});
        // Progress never showed it done.
        for (const velmora::media::TProgressInfo& p : outcome.progress) {
            EXPECT_LT(p.CurrentDuration, p.TotalDuration);
        }
    }
}

TEST_F(Descriptions, TheOutputCheckWantsTheWrittenStreamsAndLength) {
    ASSERT_TRUE(run_ffmpeg("-i '" + dir_->file("film.mp4") + "' -an -c copy", path("mute.mp4")));
    ASSERT_TRUE(
        run_ffmpeg("-i '" + dir_->file("film.mp4") + "' -c:v flv1 -c:a libmp3lame -ar 44100",
                   path("film.swf")));
    write_file(path("garbage.mp4"), std::string(4096, '\x17'));
    // Raw streams of a short sound, too few bytes for libavformat to guess their format, and an
    // MP2 of a single frame, which its demuxer does not open at all.
    const std::string tick = "-f lavfi -i sine=frequency=1000:duration=0.02 -ac 2 -ar 48000";
    ASSERT_TRUE(run_ffmpeg(tick + " -c:a aac -f adts", path("tick.aac")));
    ASSERT_TRUE(run_ffmpeg(tick + " -c:a ac3", path("tick.ac3")));
    ASSERT_TRUE(run_ffmpeg(tick + " -c:a mp2", path("tick.mp2")));
    // An AVI whose header declares a video stream that holds no picture.
    ASSERT_TRUE(
        run_ffmpeg("-f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=duration=1"
                   " -frames:v 0 -t 1 -c:v mpeg4 -c:a mp2",
                   path("no_picture.avi")));
    struct Case {
        const char* file;
        OutputExpectation expected;
        const char* problem;  // a part of the complaint; "" none
    };
    const Case cases[] = {
        {"film.mp4", {true, true, 2000000}, ""},
        {"film.mp4", {true, true, 2900000}, ""},  // a second's leeway
        {"film.mp4", {true, true, 3100000}, "lasts 2."},
        {"song.flac", {true, true, 1000000}, "no video stream"},
        {"jpeg.mp3", {true, true, 1000000}, "no video stream"},  // a cover is no video
        {"mute.mp4", {true, true, 2000000}, "no audio stream"},
        {"film.swf", {true, true, 100000000}, ""},  // no length known
        {"missing.mp4", {false, true, 0}, "missing"},
        {"garbage.mp4", {false, true, 0}, "cannot be read back"},
        // Read with the demuxer of the muxer that wrote them.
        {"tick.aac", {false, true, 20000, 0, "adts"}, ""},
        {"tick.ac3", {false, true, 20000, 0, "ac3"}, ""},
        {"tick.mp2", {false, true, 20000, 0, "mp2"}, ""},
        {"tick.mp2", {false, true, 3000000, 0, "mp2"}, "lasts 0.02 s"},
        {"film.mp4", {true, true, 2000000, 0, "mp4"}, ""},
        {"no_picture.avi", {true, true, 0, 0, "avi"}, "no video stream"},
        // Told the format, a demuxer reads garbage as a stream it learns nothing of.
        {"garbage.mp4", {false, true, 0, 0, "mp4"}, "cannot be read back"},
        {"garbage.mp4", {false, true, 0, 0, "ac3"}, "no audio stream"},
        {"garbage.mp4", {false, true, 0, 0, "mp2"}, "cannot be read back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " read as \"" + c.expected.format + "\"");
        const std::string problem =
            velmora::media::check_output_file(dir_->file(c.file), c.expected);
        if (std::string(c.problem).empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

}  // namespace
}  // namespace velmora::testing
