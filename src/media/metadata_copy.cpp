/*
 * Carries an input's descriptive data onto an output: global tags, stream tags and disposition,
 * and chapters moved onto the output's time line. Tag copies use AV_DICT_DONT_OVERWRITE, so keys
 * the output already holds win over the input's.
 */
#include "media/metadata_copy.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavutil/mem.h>
}

namespace velmora::media {

void copy_global_tags(const AVFormatContext* input, AVFormatContext* output, bool length_limited) {
    av_dict_copy(&output->metadata, input->metadata, AV_DICT_DONT_OVERWRITE);
    if (length_limited) {
        // Setting a null value deletes the key.
        av_dict_set(&output->metadata, "duration", nullptr, 0);
    }
    // Removed whatever their source, including values the output set itself before this call.
    for (const char* key : {"company_name", "product_name", "product_version"}) {
        av_dict_set(&output->metadata, key, nullptr, 0);
    }
}

void copy_stream_tags(const AVStream* input, AVStream* output, const char* encoder_name) {
    // The output's own encoder first, so that the input's does not survive the copy.
    if (encoder_name && !av_dict_get(output->metadata, "encoder", nullptr, 0)) {
        const std::string encoder = std::string(LIBAVCODEC_IDENT) + " " + encoder_name;
        av_dict_set(&output->metadata, "encoder", encoder.c_str(), 0);
    }
    // False only when no encoder_name was given and the output had no "encoder"; then the input's
    // copied value is deleted below.
    const bool had_encoder = av_dict_get(output->metadata, "encoder", nullptr, 0) != nullptr;
    av_dict_copy(&output->metadata, input->metadata, AV_DICT_DONT_OVERWRITE);
    if (!had_encoder) {
        av_dict_set(&output->metadata, "encoder", nullptr, 0);
    }
    // Replaces the output's disposition rather than merging, and clears the cover-picture flag.
    output->disposition = input->disposition & ~AV_DISPOSITION_ATTACHED_PIC;
}

int copy_chapters(const AVFormatContext* input, AVFormatContext* output, int64_t start_us,
                  int64_t length_us) {
    if (input->nb_chapters == 0) {
        return 0;
    }
    // Room for every input chapter at once; skipped chapters leave unused slots, and nb_chapters
    // counts only filled ones.
    auto** chapters = static_cast<AVChapter**>(av_realloc_array(
        output->chapters, output->nb_chapters + input->nb_chapters, sizeof(AVChapter*)));
    if (!chapters) {
        return AVERROR(ENOMEM);
    }
    output->chapters = chapters;
    constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* in = input->chapters[i];
        // Computed per chapter because each chapter has its own time base: start_us 10,000,000 in
        // 1/1000 gives offset 10000.
        const int64_t offset = av_rescale_q(start_us, kMicroseconds, in->time_base);
        const int64_t limit =
            length_us > 0 ? av_rescale_q(length_us, kMicroseconds, in->time_base) : INT64_MAX;
        if (in->end < offset) {
            continue;
        }
        // Stops at the first chapter starting after the window, so later ones are not examined.
        if (limit != INT64_MAX && in->start > limit + offset) {
            break;
        }
        auto* out = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!out) {
            return AVERROR(ENOMEM);
        }
        out->id = in->id;
        out->time_base = in->time_base;
        // Chapter 5000..15000 with offset 10000 and limit 3000 becomes 0..3000.
        out->start = std::max<int64_t>(0, in->start - offset);
        out->end = std::min(limit, in->end - offset);
        int ret = av_dict_copy(&out->metadata, in->metadata, 0);
        // Owned by the output from here on: avformat_free_context frees it with its tags.
        output->chapters[output->nb_chapters++] = out;
        // The chapter is already stored when its tags fail to copy, so it is freed with the
        // output.
        if (ret < 0) {
            return ret;
        }
    }
    return 0;
}

}  // namespace velmora::media
