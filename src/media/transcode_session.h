// One conversion from start to end: demux, decode, filter, encode, mux.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "media/amrnb_encoder.h"
#include "media/av_holders.h"
#include "media/cover_art.h"
#include "media/filter_graph.h"
#include "media/output_file.h"
#include "media/output_plan.h"
#include "media/picture_colours.h"
#include "media/picture_orientation.h"
#include "media/transcode.h"

namespace velmora::media {

// Which run over the input a session makes. A conversion to a target size runs more than once:
// the measuring run encodes the video alone and keeps no file, only the statistics of an encoder
// that keeps them (x264, x265 and libvpx plan the final run's bits from them); each final run
// writes the output, whose size is checked before it takes its name, and when it missed the size
// another final run follows at a bitrate found from the runs so far (media/size_search.h).
// Encoders without statistics (SVT-AV1) have no measuring run: their final runs find the size.
enum class VideoPass { only, measuring, final };

struct PassSetup {
    VideoPass pass = VideoPass::only;
    std::string stats_path;     // the encoder's statistics file, for encoders that keep them
    int64_t video_bitrate = 0;  // a final run's video bitrate in bit/s; 0: the planned one
};

// Whether the planned video is converted to a target size, in more than one run.
bool measures_first(const OutputPlan& plan);

// Whether the planned video is converted to a size the source fits, so that the final runs'
// files are checked against it (a source too long for the size is converted at the least
// bitrate that still gives a picture, and gives a larger file).
bool checks_size(const OutputPlan& plan);

// Whether the encoder keeps statistics between the measuring run and the final ones.
bool keeps_statistics(const std::string& encoder);

class TranscodeSession {
  public:
    TranscodeSession(const TInputOptions& input, const TOutputOptions& output,
                     const EngineEnvironment& env, TranscodeControl& control,
                     const TranscodeHooks& hooks, int task_index, PassSetup pass = {});
    TranscodeSession(const TranscodeSession&) = delete;
    TranscodeSession& operator=(const TranscodeSession&) = delete;
    ~TranscodeSession();

    // Runs the whole conversion.
    TranscodeResult run();

    // After a measuring run: nothing was measured, as the output is not converted to a size or
    // its encoder keeps no statistics (the run stopped after planning).
    bool nothing_to_measure() const { return nothing_to_measure_; }
    // After planning: whether the output is converted to a size, and whether its final runs'
    // files are checked against it.
    bool converts_to_size() const { return measures_first(plan_); }
    bool size_checked() const { return checks_size(plan_); }
    const std::string& video_encoder_name() const { return plan_.video.encoder.name; }
    // After a final run whose size is checked: the run's figures, and its file, which has not
    // taken its name yet (the caller commits or discards it).
    int64_t video_bitrate() const { return plan_.video.bitrate; }
    int64_t video_bytes() const { return video_.bytes_written; }
    int64_t file_bytes() const { return file_bytes_; }
    std::unique_ptr<PendingOutput> take_output() { return std::move(pending_); }

  private:
    // One decoded stream of the input and the output stream it feeds.
    struct Lane {
        AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
        int input_index = -1;
        AVStream* input_stream = nullptr;
        CodecContextPtr decoder;
        FilterChain chain;
        std::string chain_description;
        VideoInputFormat video_in;
        PictureTurn turn;           // what turns the decoded pictures upright (video only)
        ColourTags output_colours;  // what the encoder's pictures are tagged with (video only)
        AudioInputFormat audio_in;
        CodecContextPtr encoder;  // null for the own AMR-NB encoder
        std::unique_ptr<AmrNbEncoder> amrnb;
        AVStream* output_stream = nullptr;
        AVRational encoder_time_base{1, 1};
        int64_t next_pts = AV_NOPTS_VALUE;  // in the input stream's time base
        int64_t end_pts = AV_NOPTS_VALUE;   // end of the last frame filtered, as filtered
        int64_t ts_offset = 0;              // added to the stream's timestamps after jumps
        int64_t frames_encoded = 0;
        int64_t bytes_written = 0;  // of the packets sent to the muxer
        bool input_done = false;
    };

    bool fail(const std::string& text, FailureKind kind = FailureKind::internal);
    // A failure to write the output: no space, no permission, or another error.
    bool fail_writing(const std::string& text, int av_error);
    void log(int level, const std::string& line) const;
    bool open_input();
    bool open_decoder(Lane& lane);
    bool prepare_output();
    bool setup_video(Lane& lane);
    bool setup_audio(Lane& lane);
    bool open_video_chain(Lane& lane, const AVFrame* like);
    bool open_audio_chain(Lane& lane, const AVFrame* like);
    bool write_header();
    bool convert();
    bool decode(Lane& lane, const AVPacket* packet);
    bool filter(Lane& lane, AVFrame* frame);
    bool drain_chain(Lane& lane);
    bool close_chain(Lane& lane);
    bool encode(Lane& lane, AVFrame* frame);
    bool encode_amrnb(Lane& lane, const AVFrame* frame);
    // SVT-AV1 told the end before any picture waits for ever, even to be freed: it gets one
    // black picture and the end, and what it makes of them is dropped.
    bool close_unfed_encoder(Lane& lane);
    bool write_packet(Lane& lane, AVPacket* packet);
    bool finish_output();
    // Keeps the statistics libvpx hands out at the end of a measuring run in the statistics file.
    bool save_encoder_statistics();
    // Tags, stream languages and titles, chapters and the cover picture of the input onto the
    // output, before its header is written.
    bool carry_descriptions();
    // Adds the input's cover picture to an audio output whose container holds one.
    bool add_cover();
    bool write_cover();
    // Checks the closed temporary file before it takes the final name.
    bool check_written_output();
    // The size of the input file now; -1 when it is no regular file or cannot be read.
    int64_t input_file_bytes() const;
    // How long the output should last: the input's length when what was read of it agrees.
    int64_t expected_duration_us() const;
    void send_preview(const AVFrame* frame);
    void report_progress(bool force);
    bool within_length(const Lane& lane, int64_t pts) const;

    const TInputOptions& input_options_;
    const TOutputOptions& output_options_;
    const EngineEnvironment& env_;
    TranscodeControl& control_;
    const TranscodeHooks& hooks_;
    const int task_index_;
    const PassSetup pass_;
    bool nothing_to_measure_ = false;
    int64_t file_bytes_ = 0;      // the closed output's size
    std::string video_stats_in_;  // libvpx's statistics for a final run, while its encoder lives

    InputContextPtr input_;
    OutputPlan plan_;
    std::unique_ptr<PendingOutput> pending_;
    OutputContextPtr output_;
    Lane video_;
    Lane audio_;
    PacketPtr packet_;
    FramePtr decoded_;
    FramePtr filtered_;
    int64_t start_offset_us_ = 0;  // input time that becomes output time 0
    int64_t input_bytes_at_start_ = -1;
    int64_t length_limit_us_ = -1;
    int64_t total_duration_us_ = 0;
    int64_t converted_us_ = 0;
    float last_quality_ = 0.0f;
    int decode_errors_ = 0;
    int timestamp_jumps_ = 0;
    bool header_written_ = false;
    std::string error_text_;
    FailureKind failure_kind_ = FailureKind::none;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration paused_for_{};  // excluded from the speed
    std::chrono::steady_clock::time_point last_progress_;
    std::chrono::steady_clock::time_point last_preview_;
    CoverPicture cover_;
    AVStream* cover_stream_ = nullptr;
    // The live preview's scaler and the picture it scales into, at the size it is shown at.
    SwsContextPtr preview_scaler_;
    FramePtr preview_picture_;
};

}  // namespace velmora::media
