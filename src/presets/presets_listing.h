// A text listing of every preset: its catalogue entry, its defaults and its option lists.
#pragma once

#include <ostream>

namespace velmora::presets {

// Writes one tab-separated line per preset in code order: code, category caption, format
// caption, Ext, then Video_FileExt, Video_VideoCodec, Video_VideoTag, Video_FrameSize,
// Video_VideoBitrate, Video_FrameRate, Video_FrameAspectRatio, Video_AudioCodec,
// Video_AudioChannels, Video_AudioSampleRate, Video_AudioBitrate, Video_DisableVideo
// ("True"/"False"), Video_TargetType and Video_NormType as the defaults routine loads them, then
// the resolution, video bitrate, frame rate, audio bitrate, sample rate and aspect lists, each
// as preselected position, ":" and the entries joined by "|".
void write_presets_listing(std::ostream& out);

// The same listing as a JSON array, one object per preset and line, with named fields: "code",
// "category", "format", "extension", "defaults" (file_ext, video_codec, video_tag, frame_size,
// video_bitrate, frame_rate, frame_aspect_ratio, audio_codec, audio_channels,
// audio_sample_rate, audio_bitrate, disable_video, target_type, norm_type) and "option_lists"
// (resolution, video_bitrate, frame_rate, audio_bitrate, sample_rate and aspect, each
// {"preselected": position, "entries": [...]}, or null for a preset without lists). Numbers and
// true/false where the tab-separated listing writes them, text everywhere else.
void write_presets_listing_json(std::ostream& out);

}  // namespace velmora::presets
