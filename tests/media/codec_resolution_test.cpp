/*
 * These tests check how output options are turned into a concrete encoding plan using the real
 * FFmpeg encoders and muxers. resolve_encoder picks an encoder by the given name, a known alias or
 * the container's default, and adds notes whenever it substitutes one. A group of fitting helpers
 * moves frame rates, frame sizes, sample rates, channel counts, sample and pixel formats and audio
 * bitrates to values the encoder or container accepts. plan_output combines these for an output,
 * either with a known source or with none, and validate_output returns an empty string or a
 * message naming what cannot be made. The AMR-NB encoder, the disc target tables, norm choice,
 * frame-size text and preset files are checked on their own.
 */
#include "media/codec_resolution.h"

#include <gtest/gtest.h>

#include "media/amrnb_encoder.h"
#include "media/output_plan.h"
#include "media/preset_file.h"
#include "media/targets.h"
#include "media/transcode.h"
#include "support/temp_dir.h"

namespace velmora::media {
namespace {

// Looks up a muxer by its short name; the result is null for a name FFmpeg does not know.
const AVOutputFormat* format(const char* name) {
    return av_guess_format(name, nullptr, nullptr);
}

// The container is taken from the name's extension, as "a.unknownext" failing with an output
// format message shows. The folder is never written to.
TOutputOptions output_named(const std::string& name) {
    TOutputOptions o;
    o.FileName = "/tmp/velmora-never-written/" + name;
    o.AudioVolume = 256;
    return o;
}

// A name the container takes is kept. A known alias is renamed, for example libfaac to aac in mp4.
// A name the container cannot hold falls back to its default, for example msmpeg4 in mp4 to
// libx264. An empty name gives the default without a note. The first note must name the requested
// encoder and the last note the one chosen.
TEST(EncoderResolution, NameAliasThenContainerDefault) {
    struct Case {
        const char* container;
        AVMediaType type;
        const char* requested;
        const char* expected;
        bool substituted;
    };
    const Case cases[] = {
        {"mp4", AVMEDIA_TYPE_VIDEO, "mpeg4", "mpeg4", false},
        {"mp4", AVMEDIA_TYPE_AUDIO, "libfaac", "aac", true},
        {"avi", AVMEDIA_TYPE_VIDEO, "msmpeg4v1", "msmpeg4v2", true},
        {"mp4", AVMEDIA_TYPE_VIDEO, "msmpeg4", "libx264", true},
        {"mp4", AVMEDIA_TYPE_VIDEO, "msmpeg4v1", "libx264", true},
        {"mpeg", AVMEDIA_TYPE_AUDIO, "libfaac", "mp2", true},
        {"dvd", AVMEDIA_TYPE_AUDIO, "aac", "mp2", true},
        {"mpeg", AVMEDIA_TYPE_AUDIO, "ac3", "ac3", false},
        {"swf", AVMEDIA_TYPE_AUDIO, "aac", "libmp3lame", true},
        {"swf", AVMEDIA_TYPE_VIDEO, "", "flv", false},
        {"mov", AVMEDIA_TYPE_VIDEO, "", "libx264", false},
        {"3gp", AVMEDIA_TYPE_AUDIO, "libopencore_amrnb", "libopencore_amrnb", false},
        {"amr", AVMEDIA_TYPE_AUDIO, "", "libopencore_amrnb", false},
        {"amr", AVMEDIA_TYPE_AUDIO, "aac", "libopencore_amrnb", true},
        {"rm", AVMEDIA_TYPE_VIDEO, "rv20", "rv20", false},
        {"asf", AVMEDIA_TYPE_AUDIO, "wmav2", "wmav2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " " + c.requested);
        std::vector<std::string> notes;
        std::string error;
        const ResolvedEncoder encoder =
            resolve_encoder(c.requested, c.type, format(c.container), notes, error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(encoder.exists());
        EXPECT_EQ(encoder.name, c.expected);
        EXPECT_EQ(!notes.empty(), c.substituted);
        if (!notes.empty()) {
            EXPECT_NE(notes.front().find(c.requested), std::string::npos) << notes.front();
            EXPECT_NE(notes.back().find(c.expected), std::string::npos) << notes.back();
        }
    }
}

// An unknown name sets an error that quotes it. An empty video name for wav gives AV_CODEC_ID_NONE
// without an error, which means no video encoder.
TEST(EncoderResolution, UnknownNamesAndVideoInAudioContainers) {
    std::vector<std::string> notes;
    std::string error;
    resolve_encoder("no_such_codec", AVMEDIA_TYPE_VIDEO, format("mp4"), notes, error);
    EXPECT_NE(error.find("\"no_such_codec\" does not exist"), std::string::npos) << error;
    error.clear();
    const ResolvedEncoder none =
        resolve_encoder("", AVMEDIA_TYPE_VIDEO, format("wav"), notes, error);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(none.id, AV_CODEC_ID_NONE);
}

// A rate is snapped to the encoder's listed rates, so 2997/100 becomes 30000/1001 for mpeg2video.
// For mpeg1video, 12 fps is kept as it is but flagged as unofficial. mpeg4 keeps 29.97 exactly.
TEST(EncoderConstraints, FrameRatesAsTheCommandLineRoundsThem) {
    bool unofficial = false;
    const AVCodec* mpeg2 = avcodec_find_encoder_by_name("mpeg2video");
    EXPECT_EQ(av_cmp_q(nearest_frame_rate(mpeg2, {2997, 100}, unofficial), {30000, 1001}), 0);
    EXPECT_FALSE(unofficial);
    const AVCodec* mpeg1 = avcodec_find_encoder_by_name("mpeg1video");
    EXPECT_EQ(av_cmp_q(nearest_frame_rate(mpeg1, {25, 1}, unofficial), {25, 1}), 0);
    EXPECT_FALSE(unofficial);
    EXPECT_EQ(av_cmp_q(nearest_frame_rate(mpeg1, {12, 1}, unofficial), {12, 1}), 0);
    EXPECT_TRUE(unofficial);
    const AVCodec* mpeg4 = avcodec_find_encoder_by_name("mpeg4");
    EXPECT_EQ(av_cmp_q(nearest_frame_rate(mpeg4, {2997, 100}, unofficial), {2997, 100}), 0);
}

// For H.263, every size is snapped to a standard size, whether the user chose it or it came from
// the source. For example, 320x240 becomes 352x288, 160x112 becomes 128x96, and 1280x720 or
// 1920x1080 becomes 1408x1152. The other codecs only round down, as in 321x241 to 320x240, or keep
// a size that already fits, such as 720x406. A zero width fails with an error that names the size
// as "0x144".
TEST(EncoderConstraints, FrameSizes) {
    struct Case {
        AVCodecID id;
        SizeOrigin origin;
        int width, height;
        bool ok;
        int fitted_width, fitted_height;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 176, 144, true, 176, 144},
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 320, 240, true, 352, 288},
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 220, 176, true, 176, 144},
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 160, 112, true, 128, 96},
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 1280, 720, true, 1408, 1152},
        {AV_CODEC_ID_H263, SizeOrigin::user_chosen, 0, 144, false, 0, 0},
        {AV_CODEC_ID_H263, SizeOrigin::source, 320, 240, true, 352, 288},
        {AV_CODEC_ID_H263, SizeOrigin::source, 1920, 1080, true, 1408, 1152},
        {AV_CODEC_ID_RV20, SizeOrigin::source, 322, 242, true, 320, 240},
        {AV_CODEC_ID_WMV2, SizeOrigin::user_chosen, 321, 240, true, 320, 240},
        {AV_CODEC_ID_H264, SizeOrigin::source, 321, 241, true, 320, 240},
        {AV_CODEC_ID_MPEG4, SizeOrigin::user_chosen, 720, 406, true, 720, 406},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(avcodec_get_name(c.id)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        int width = c.width;
        int height = c.height;
        std::vector<std::string> notes;
        std::string error;
        EXPECT_EQ(fit_frame_size(c.id, AV_PIX_FMT_YUV420P, c.origin, width, height, notes, error),
                  c.ok);
        if (c.ok) {
            EXPECT_EQ(width, c.fitted_width);
            EXPECT_EQ(height, c.fitted_height);
            // Exactly the cases where the size changed must leave a note.
            EXPECT_EQ(notes.empty(), width == c.width && height == c.height);
        } else {
            EXPECT_NE(error.find("0x144"), std::string::npos) << error;
        }
    }
}

// The chosen rate depends on the container as well as the encoder: libmp3lame in swf turns 48000
// into 44100 and 16000 into 11025, but keeps 48000 in an mp3 file. mp2 raises 8000 to 16000, and
// AMR-NB always gives 8000. mp2 takes six channels down to two, and AMR-NB takes two down to one.
// libmp3lame gets planar float instead of interleaved float, and mpeg4 gets YUV420P in place of
// RGB24.
TEST(EncoderConstraints, SampleRatesChannelsAndFormats) {
    std::vector<std::string> notes;
    std::string error;
    const ResolvedEncoder mp3 =
        resolve_encoder("libmp3lame", AVMEDIA_TYPE_AUDIO, format("swf"), notes, error);
    EXPECT_EQ(choose_sample_rate(mp3, format("swf"), 48000), 44100);
    EXPECT_EQ(choose_sample_rate(mp3, format("swf"), 16000), 11025);
    EXPECT_EQ(choose_sample_rate(mp3, format("mp3"), 48000), 48000);
    const ResolvedEncoder mp2 =
        resolve_encoder("mp2", AVMEDIA_TYPE_AUDIO, format("mpeg"), notes, error);
    EXPECT_EQ(choose_sample_rate(mp2, format("mpeg"), 8000), 16000);
    AVChannelLayout layout = choose_channel_layout(mp2, 6);
    EXPECT_EQ(layout.nb_channels, 2);
    // The layout is uninitialised before it is reused or goes out of scope, so nothing it owns is
    // left behind.
    av_channel_layout_uninit(&layout);
    const ResolvedEncoder amr =
        resolve_encoder("libopencore_amrnb", AVMEDIA_TYPE_AUDIO, format("amr"), notes, error);
    EXPECT_EQ(choose_sample_rate(amr, format("amr"), 44100), 8000);
    layout = choose_channel_layout(amr, 2);
    EXPECT_EQ(layout.nb_channels, 1);
    av_channel_layout_uninit(&layout);
    EXPECT_EQ(choose_sample_format(avcodec_find_encoder_by_name("libmp3lame"), AV_SAMPLE_FMT_FLT),
              AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(choose_pixel_format(avcodec_find_encoder_by_name("mpeg4"), AV_PIX_FMT_RGB24),
              AV_PIX_FMT_YUV420P);
}

// Asks the encoders themselves: the MPEG-1 and MPEG-2 tables of mp2, the minimum of wmav2,
// ac3's own rounding, libvorbis's range per rate and channels.
TEST(EncoderConstraints, AudioBitratesTheEncoderOpensWith) {
    // Each asked rate moves to the nearest value the encoder opens with. mp2 at 44100 Hz turns
    // 144000 into 160000, but at 22050 Hz it keeps 144000 and lowers 224000 to 160000. ac3 lowers
    // 144000 to 128000. libvorbis at 11025 Hz stereo stops at 96000. PCM keeps any value.
    struct Case {
        const char* container;
        const char* encoder;
        int sample_rate;
        int channels;
        int64_t asked;
        int64_t accepted;
    };
    const Case cases[] = {
        {"vob", "mp2", 44100, 2, 144000, 160000},
        {"vob", "mp2", 48000, 2, 40000, 48000},
        {"vob", "mp2", 32000, 2, 16000, 32000},
        {"vob", "mp2", 44100, 2, 24000, 32000},
        {"vob", "mp2", 44100, 2, 224000, 224000},
        {"vob", "mp2", 22050, 2, 144000, 144000},
        {"vob", "mp2", 22050, 2, 224000, 160000},
        {"vob", "mp2", 16000, 1, 16000, 16000},
        {"asf", "wmav2", 44100, 2, 16000, 24000},
        {"asf", "wmav2", 44100, 2, 64000, 64000},
        {"asf", "wmav1", 22050, 1, 8000, 24000},
        {"ac3", "ac3", 48000, 2, 144000, 128000},
        {"ac3", "ac3", 44100, 2, 16000, 32000},
        {"ac3", "ac3", 48000, 2, 448000, 448000},
        {"ogg", "libvorbis", 44100, 2, 16000, 48000},
        {"ogg", "libvorbis", 11025, 2, 320000, 96000},
        {"wav", "pcm_s16le", 44100, 2, 128000, 128000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.sample_rate) + " Hz " +
                     std::to_string(c.channels) + " ch " + std::to_string(c.asked));
        std::vector<std::string> notes;
        std::string error;
        const ResolvedEncoder encoder =
            resolve_encoder(c.encoder, AVMEDIA_TYPE_AUDIO, format(c.container), notes, error);
        ASSERT_TRUE(encoder.exists()) << error;
        int64_t bitrate = c.asked;
        EXPECT_TRUE(fit_audio_bitrate(encoder, format(c.container), c.sample_rate, c.channels,
                                      bitrate, notes, error))
            << error;
        EXPECT_EQ(bitrate, c.accepted);
        if (c.accepted == c.asked) {
            EXPECT_TRUE(notes.empty());
        } else {
            ASSERT_EQ(notes.size(), 1u);
            // The note gives the asked rate in whole kbit/s, so 144000 appears as "144 kbit/s".
            EXPECT_NE(notes[0].find(std::to_string(c.asked / 1000) + " kbit/s"), std::string::npos)
                << notes[0];
        }
    }
}

// fit_channel_count and fit_sample_rate lower only values above the limit; smaller values pass
// through unchanged.
TEST(EncoderConstraints, RatesAndChannelsTheEncoderOrContainerTakes) {
    std::vector<std::string> notes;
    std::string error;
    const ResolvedEncoder wma =
        resolve_encoder("wmav2", AVMEDIA_TYPE_AUDIO, format("asf"), notes, error);
    // wmav2 lists neither; opening it tells two channels and 48000 Hz at most.
    EXPECT_EQ(fit_channel_count(wma, format("asf"), 44100, 6), 2);
    EXPECT_EQ(fit_channel_count(wma, format("asf"), 44100, 1), 1);
    EXPECT_EQ(fit_sample_rate(wma, format("asf"), 96000, 2), 48000);
    EXPECT_EQ(fit_sample_rate(wma, format("asf"), 22050, 2), 22050);
    // The mp4 muxer refuses MP3 at the MPEG-2.5 rates; 3GP files take them.
    const ResolvedEncoder mp3 =
        resolve_encoder("libmp3lame", AVMEDIA_TYPE_AUDIO, format("mp4"), notes, error);
    // fit_container_rate raises a rate the mp4 muxer refuses to 16000, from either 11025 or 8000.
    // It keeps 22050, and avi takes 11025 as it is.
    EXPECT_FALSE(container_takes_rate(format("mp4"), mp3.id, 11025, 2));
    EXPECT_EQ(fit_container_rate(mp3, format("mp4"), 11025, 2), 16000);
    EXPECT_EQ(fit_container_rate(mp3, format("mp4"), 8000, 1), 16000);
    EXPECT_EQ(fit_container_rate(mp3, format("mp4"), 22050, 2), 22050);
    EXPECT_EQ(fit_container_rate(mp3, format("avi"), 11025, 2), 11025);
}

// The source is 320x240 at 25 fps, mono, 44100 Hz. A -1 sample rate is planned at the source's
// 44100, and a -1 bitrate is planned as 0. An H.263 size keeps the asked picture's shape as its
// display aspect: 320/240 gives 4/3 and 220/176 gives 5/4. An explicit 16:9 is kept. Where the
// size is unchanged, the aspect is expected to be 0/1.
TEST(OutputPlanning, AdaptsWhatTheEncoderRefusesAndNotesIt) {
    const EngineEnvironment env{VELMORA_TEST_LIBAV_DIR};
    SourceInfo source;
    source.has_video = true;
    source.width = 320;
    source.height = 240;
    source.frame_rate = {25, 1};
    source.has_audio = true;
    source.sample_rate = 44100;
    source.channels = 1;
    struct Case {
        const char* name;
        const char* video_codec;
        const char* audio_codec;
        const char* frame_size;
        const char* aspect;
        int sample_rate;
        int channels;
        int bitrate;
        int width, height;  // planned
        AVRational display_aspect;
        int planned_rate;
        int64_t planned_bitrate;
    };
    const Case cases[] = {
        {"a.vob", "", "", "", "", 44100, 2, 144000, 320, 240, {0, 1}, 44100, 160000},
        {"a.wmv", "wmv2", "wmav2", "", "", 44100, 2, 16000, 320, 240, {0, 1}, 44100, 24000},
        {"a.3gp", "h263", "aac", "320*240", "", 8000, 1, 12000, 352, 288, {4, 3}, 8000, 12000},
        {"a.3gp", "h263", "aac", "220*176", "", -1, -1, -1, 176, 144, {5, 4}, 44100, 0},
        {"a.avi", "h263", "libmp3lame", "320*240", "16:9", -1, 2, -1, 352, 288, {16, 9}, 44100, 0},
        {"a.mp4", "mpeg4", "libmp3lame", "", "", 11025, 2, 64000, 320, 240, {0, 1}, 16000, 64000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.frame_size);
        TOutputOptions o = output_named(c.name);
        o.VideoCodec = c.video_codec;
        o.AudioCodec = c.audio_codec;
        o.FrameSize = c.frame_size;
        o.FrameAspectRatio = c.aspect;
        o.AudioSampleRate = c.sample_rate;
        o.AudioChannels = c.channels;
        o.AudioBitrate = c.bitrate;
        OutputPlan plan;
        std::string error;
        ASSERT_TRUE(plan_output(o, env, &source, plan, error)) << error;
        EXPECT_EQ(plan.video.width, c.width);
        EXPECT_EQ(plan.video.height, c.height);
        EXPECT_EQ(av_cmp_q(plan.video.display_aspect, c.display_aspect), 0)
            << plan.video.display_aspect.num << "/" << plan.video.display_aspect.den;
        EXPECT_EQ(plan.audio.sample_rate, c.planned_rate);
        EXPECT_EQ(plan.audio.bitrate, c.planned_bitrate);
        // Planning at attach time, before the source is known, never fails on these either.
        EXPECT_TRUE(plan_output(o, env, nullptr, plan, error)) << error;
    }
}

// The DVD target sets its own size and sample rate. Each asked value that it replaces is noted
// with the asked value and the one used.
TEST(OutputPlanning, DiscTargetsNoteTheChoicesTheyOverrule) {
    TOutputOptions o = output_named("a.mpg");
    o.TargetType = TOptionTargetType::ttDVD;
    o.FrameSize = "320*240";
    o.AudioSampleRate = 44100;
    OutputPlan plan;
    std::string error;
    ASSERT_TRUE(plan_output(o, EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, nullptr, plan, error))
        << error;
    EXPECT_EQ(plan.video.width, 720);
    EXPECT_EQ(plan.audio.sample_rate, 48000);
    std::string notes;
    for (const std::string& note : plan.notes) {
        notes += note + "\n";
    }
    EXPECT_NE(notes.find("320x240; using 720x576"), std::string::npos) << notes;
    EXPECT_NE(notes.find("44100 Hz; using 48000 Hz"), std::string::npos) << notes;
}

// At 1920x1080 and 800 kbit/s, the video buffer must be positive and below 64 * 1024 * 8 = 524288
// bits. The peak rate must not be below the mean rate.
TEST(OutputPlanning, RealMediaFramesStayWithinAPacket) {
    TOutputOptions o = output_named("a.rm");
    o.FrameSize = "1920*1080";
    o.VideoBitrate = 800000;
    OutputPlan plan;
    std::string error;
    ASSERT_TRUE(plan_output(o, EngineEnvironment{VELMORA_TEST_LIBAV_DIR}, nullptr, plan, error))
        << error;
    EXPECT_GT(plan.video.buffer_size, 0);
    EXPECT_LT(plan.video.buffer_size, 64 * 1024 * 8);
    EXPECT_GE(plan.video.max_rate, plan.video.bitrate);
}

// mode_for_bitrate picks the mode with the nearest rate, clamped to the range. For example, 7700
// is 250 from 7950 and 300 from 7400, so it gives 7950. The value 5000 gives 5150 (150 away rather
// than 250). The values 1 and -1 give the lowest mode, 4750, and 100000 gives the highest, 12200.
TEST(AmrNb, ModeNearestToTheBitrate) {
    const std::pair<int, int> cases[] = {{7400, 7400}, {10200, 10200},  {12200, 12200},
                                         {1, 4750},    {100000, 12200}, {7700, 7950},
                                         {5000, 5150}, {-1, 4750}};
    for (const auto& [asked, expected] : cases) {
        EXPECT_EQ(AmrNbEncoder::mode_bitrate(AmrNbEncoder::mode_for_bitrate(asked)), expected)
            << asked;
    }
}

TEST(AmrNb, FramesCarryTheModeInTheirHeader) {
    AmrNbEncoder encoder(7400);
    ASSERT_TRUE(encoder.ok());
    // A square wave, 20 samples at +8000 then 20 at -8000, fills exactly one frame.
    std::vector<int16_t> tone(AmrNbEncoder::kFrameSamples);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<int16_t>((i % 40 < 20) ? 8000 : -8000);
    }
    const std::vector<uint8_t> frame = encoder.encode(tone.data(), static_cast<int>(tone.size()));
    ASSERT_EQ(frame.size(), 20u);  // 148 bits of speech at 7.4 kbit/s, one header byte
    // Bits 3 to 6 of the header byte must hold 4 for this 7400 bit/s encoder.
    EXPECT_EQ((frame[0] >> 3) & 0x0f, 4);
}

// target_settings gives the full set of values for each target and norm. ttIgnore gives an empty
// result.
TEST(Targets, CommandLineValuesPerNorm) {
    const auto vcd = target_settings(TOptionTargetType::ttVCD, TOptionNormType::ntPAL, {0, 1});
    ASSERT_TRUE(vcd);
    EXPECT_EQ(vcd->format_name, "vcd");
    EXPECT_EQ(vcd->video_codec, "mpeg1video");
    EXPECT_EQ(vcd->width, 352);
    EXPECT_EQ(vcd->height, 288);
    EXPECT_EQ(vcd->gop_size, 15);
    EXPECT_EQ(vcd->video_bitrate, 1150000);
    EXPECT_EQ(vcd->min_rate, 1150000);
    EXPECT_EQ(vcd->buffer_size, 327680);
    EXPECT_EQ(vcd->audio_bitrate, 224000);
    EXPECT_EQ(vcd->audio_sample_rate, 44100);
    EXPECT_EQ(vcd->audio_channels, 2);
    EXPECT_EQ(vcd->packet_size, 2324);
    EXPECT_EQ(vcd->mux_rate, 1411200);
    EXPECT_EQ(vcd->preload_us, 440000);

    const auto svcd = target_settings(TOptionTargetType::ttSVCD, TOptionNormType::ntNTSC, {0, 1});
    ASSERT_TRUE(svcd);
    EXPECT_EQ(svcd->video_codec, "mpeg2video");
    EXPECT_EQ(svcd->height, 480);
    EXPECT_EQ(svcd->gop_size, 18);
    EXPECT_EQ(av_cmp_q(svcd->frame_rate, {30000, 1001}), 0);
    EXPECT_EQ(svcd->max_rate, 2516000);
    EXPECT_EQ(svcd->buffer_size, 1835008);
    EXPECT_TRUE(svcd->scan_offset);

    const auto dvd = target_settings(TOptionTargetType::ttDVD, TOptionNormType::ntPAL, {0, 1});
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->audio_codec, "ac3");
    EXPECT_EQ(dvd->width, 720);
    EXPECT_EQ(dvd->height, 576);
    EXPECT_EQ(dvd->video_bitrate, 6000000);
    EXPECT_EQ(dvd->max_rate, 9000000);
    EXPECT_EQ(dvd->audio_bitrate, 448000);
    EXPECT_EQ(dvd->audio_sample_rate, 48000);
    EXPECT_EQ(dvd->packet_size, 2048);
    EXPECT_EQ(dvd->mux_rate, 10080000);
    EXPECT_FALSE(target_settings(TOptionTargetType::ttIgnore, TOptionNormType::ntPAL, {25, 1}));
}

// With ntAuto, the NTSC-family rates checked here (30000/1001, 24000/1001, 30 and 29.97) give
// NTSC. 25, 15, 50 and an unknown 0/1 give PAL. An explicit norm is returned whatever the rate.
TEST(Targets, AutomaticNormFollowsTheSourceRate) {
    const std::pair<AVRational, TOptionNormType> cases[] = {
        {{25, 1}, TOptionNormType::ntPAL},        {{30000, 1001}, TOptionNormType::ntNTSC},
        {{24000, 1001}, TOptionNormType::ntNTSC}, {{30, 1}, TOptionNormType::ntNTSC},
        {{2997, 100}, TOptionNormType::ntNTSC},   {{15, 1}, TOptionNormType::ntPAL},
        {{0, 1}, TOptionNormType::ntPAL},         {{50, 1}, TOptionNormType::ntPAL},
    };
    for (const auto& [rate, norm] : cases) {
        EXPECT_EQ(pick_norm(TOptionNormType::ntAuto, rate), norm) << rate.num << "/" << rate.den;
    }
    EXPECT_EQ(pick_norm(TOptionNormType::ntPAL, {30000, 1001}), TOptionNormType::ntPAL);
}

// Either '*' or 'x' separates width from height. Text is refused when it is empty, not a number,
// missing a side, zero, has a doubled separator, has trailing text, or has a width past the int
// range.
TEST(FrameSizeText, WidthSeparatorHeight) {
    int w = 0;
    int h = 0;
    EXPECT_TRUE(parse_frame_size("1280*720", w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    EXPECT_TRUE(parse_frame_size("320x240", w, h));
    EXPECT_EQ(w, 320);
    for (const char* bad :
         {"", "abc", "1280*", "*720", "0*0", "1280**720", "1280*720p", "99999999999*2"}) {
        EXPECT_FALSE(parse_frame_size(bad, w, h)) << bad;
    }
}

// An empty string means the output can be made. Each failure message names its cause: the missing
// preset path, the unknown codec name, the output format, the frame size or the frame rate.
TEST(ValidateOutput, AcceptsWhatCanBeMadeAndNamesWhatCannot) {
    const EngineEnvironment env{VELMORA_TEST_LIBAV_DIR};
    TOutputOptions x264 = output_named("a.mp4");
    x264.VideoCodec = "libx264";
    x264.VideoPreset = "libx264-default";
    EXPECT_EQ(validate_output(x264, env), "");

    velmora::testing::TempDir empty_libav;
    // The folder has no preset files, so the message must give the full path where the libx264
    // preset was looked for.
    const std::string missing =
        validate_output(x264, EngineEnvironment{empty_libav.path().string()});
    EXPECT_NE(missing.find(empty_libav.file("libx264-default.ffpreset")), std::string::npos)
        << missing;

    TOutputOptions unknown = output_named("a.avi");
    unknown.AudioCodec = "no_such_audio";
    EXPECT_NE(validate_output(unknown, env).find("no_such_audio"), std::string::npos);

    TOutputOptions no_format = output_named("a.unknownext");
    EXPECT_NE(validate_output(no_format, env).find("output format"), std::string::npos);

    TOutputOptions h263 = output_named("a.3gp");
    h263.VideoCodec = "h263";
    h263.FrameSize = "320*";
    EXPECT_NE(validate_output(h263, env).find("frame size"), std::string::npos);

    TOutputOptions bad_rate = output_named("a.mp4");
    bad_rate.FrameRate = "fast";
    EXPECT_NE(validate_output(bad_rate, env).find("frame rate"), std::string::npos);

    // Substitutions are not failures.
    h263.FrameSize = "320*240";
    EXPECT_EQ(validate_output(h263, env), "");
    TOutputOptions vob = output_named("a.vob");
    vob.AudioCodec = "libfaac";
    EXPECT_EQ(validate_output(vob, env), "");
    TOutputOptions target = output_named("a.mpg");
    target.TargetType = TOptionTargetType::ttDVD;
    EXPECT_EQ(validate_output(target, env), "");
}

// The whole preset file is applied as encoder options. avcodec_open2 removes each option it uses
// from the dictionary, so an empty dictionary afterwards means libx264 knew every key. The size,
// pixel format and time base are set first so that the encoder can open.
TEST(PresetFile, OurX264PresetIsTakenWholeByLibx264) {
    PresetEntries entries;
    std::string error;
    ASSERT_TRUE(read_preset_file(preset_file_path(VELMORA_TEST_LIBAV_DIR, "libx264-default"),
                                 entries, error))
        << error;
    ASSERT_FALSE(entries.empty());
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    ASSERT_NE(codec, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = 320;
    context->height = 240;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = {1, 25};
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : entries) {
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    }
    EXPECT_EQ(avcodec_open2(context, codec, &options), 0);
    EXPECT_EQ(av_dict_count(options), 0) << "options libx264 does not know are left over";
    av_dict_free(&options);
    avcodec_free_context(&context);
}

TEST(PresetFile, MalformedLinesAreReported) {
    velmora::testing::TempDir dir;
    velmora::testing::write_file(dir.path() / "p.ffpreset", "# comment\n\ng=25\njunk\n");
    PresetEntries entries;
    std::string error;
    EXPECT_FALSE(read_preset_file(dir.file("p.ffpreset"), entries, error));
    EXPECT_NE(error.find("Line 4"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmora::media
