/*
 * Runs the benchmark's clock-free work mode. It opens the file and finds its main video stream,
 * then sets up the decoder as the player would for the display size, with any WorkChoice overrides
 * applied. Every packet is decoded, and each frame is turned upright, scaled and copied into a
 * pane buffer. Only the processor time of that decode loop is measured, and it becomes one line of
 * figures.
 */
#include "player_work.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "media/decoder_setup.h"
#include "media/input_file.h"
#include "media/picture_orientation.h"
#include "media/player_picture.h"
#include "media/player_session.h"

namespace velmora::bench {
namespace {

using namespace velmora::media;

// User plus system time of the whole process, so the decoder's own threads are counted too; the
// seconds and microsecond parts of both are summed.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int run_work(const std::string& path, int display_width, int display_height,
             const WorkChoice& choice) {
    std::string error;
    InputContextPtr input = open_input(path, "", error);
    // A failed open leaves index at -1, so one check covers both a missing file and a file without
    // video; the message tells them apart.
    const int index = input ? find_main_stream(input.get(), AVMEDIA_TYPE_VIDEO) : -1;
    if (index < 0) {
        std::fprintf(stderr, "%s\n", input ? "no video" : error.c_str());
        return 1;
    }
    // Every other stream is discarded so the demuxer can skip it; the loop below still checks each
    // packet's stream_index.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != index) {
            input->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    AVStream* stream = input->streams[index];
    const PictureTurn turn = turn_for_stream(*stream);
    DecoderSettings settings =
        video_decoder_settings(input.get(), index, display_width, display_height);
    // "full" decodes at full detail with lowres off; "auto" or any other text keeps what
    // video_decoder_settings chose for the display.
    if (choice.detail == "full") {
        settings.detail = PictureDetail::full;
        settings.lowres = 0;
    }
    // "player" or any unknown text leaves the threads the player would use.
    if (choice.threads == "one" || choice.threads == "auto") {
        settings.threads =
            choice.threads == "one" ? DecoderThreads::one : DecoderThreads::automatic;
    }
    DecoderError decoder_error;
    CodecContextPtr decoder = open_stream_decoder(input.get(), index, settings, decoder_error);
    if (!decoder) {
        std::fprintf(stderr, "%s\n", decoder_error.text.c_str());
        return 1;
    }
    FrameTurner turner(turn, stream->time_base);
    DisplayScaler scaler;
    std::vector<uint8_t> pane;
    PacketPtr packet = make_packet();
    FramePtr frame = make_frame();
    long long pictures = 0;
    const double cpu_start = cpu_seconds();
    bool draining = false;
    // At the end of input a null packet is sent once to flush the decoder; the inner loop then
    // takes the remaining frames, and the outer loop ends after that pass.
    while (!draining) {
        if (av_read_frame(input.get(), packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
        } else {
            if (packet->stream_index == index) {
                avcodec_send_packet(decoder.get(), packet.get());
            }
            av_packet_unref(packet.get());
        }
        // Takes every frame the last send made available; it stops when the decoder wants more
        // input or has drained.
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            frame->sample_aspect_ratio = picture_sample_aspect(input.get(), stream, frame.get());
            FramePtr upright = turner.turn(std::move(frame));
            const VideoPicture picture = scaler.scale(*upright, display_width, display_height);
            if (picture.lines) {
                pane.resize(static_cast<size_t>(picture.stride_bytes) * picture.height);
                std::memcpy(pane.data(), picture.lines, pane.size());
            }
            ++pictures;
            // The turned frame is reused as the next receive target once unreferenced, so no new
            // frame is allocated per picture.
            frame = std::move(upright);
            av_frame_unref(frame.get());
        }
    }
    const double cpu = cpu_seconds() - cpu_start;
    const AVRational rate = av_guess_frame_rate(input.get(), stream, nullptr);
    // A stream with no usable frame rate is rated at 25 fps.
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    const double per_picture_ms = pictures > 0 ? 1000.0 * cpu / pictures : 0.0;
    // The share of one core is per_picture_ms * fps / 10. For example, 4 ms per picture at 25 fps
    // is 100 ms of work per second, which gives 10%.
    std::printf(
        "mode=work display=%dx%d detail=%s lowres=%d threads=%s pictures=%lld "
        "cpu=%.2fs per_picture=%.2fms cpu_of_one_core_at_%.0ffps=%.1f%%\n",
        display_width, display_height, settings.detail == PictureDetail::full ? "full" : "shrunk",
        settings.lowres, settings.threads == DecoderThreads::one ? "one" : "auto", pictures, cpu,
        per_picture_ms, fps, per_picture_ms * fps / 10.0);
    // A file from which no picture could be decoded exits with status 1.
    return pictures > 0 ? 0 : 1;
}

}  // namespace velmora::bench
