// The defaults routine: a preset's row into the current preset values and the selected row.
#include "presets/load_defaults.h"

#include "presets/defaults_table.h"
#include "presets/selected_row.h"

namespace velmora::presets {

void load_preset_defaults(int preset_code, PresetValues& values) {
    reset_values(values);
    // Video_DisableVideo is set to false explicitly, so a code outside the catalogue leaves video
    // enabled whatever reset_values writes.
    values.Video_DisableVideo = false;
    const PresetDefaults* row = find_defaults(preset_code);
    if (row == nullptr) {
        return;
    }
    // The row's file_ext, not ext, becomes Video_FileExt; ext is used only to build the output
    // path below.
    values.Video_FileExt = row->file_ext;
    values.Video_VideoCodec = row->video_codec;
    values.Video_VideoTag = row->video_tag;
    values.Video_FrameSize = row->frame_size;
    // Bitrates are copied as they are, so the -1000 (not set) and -1 (untouched) markers reach the
    // values unchanged.
    values.Video_VideoBitrate = row->video_bitrate;
    values.Video_FrameRate = row->frame_rate;
    values.Video_FrameAspectRatio = row->aspect_ratio;
    values.Video_AudioCodec = row->audio_codec;
    values.Video_AudioChannels = row->audio_channels;
    values.Video_AudioSampleRate = row->sample_rate;
    values.Video_AudioBitrate = row->audio_bitrate;
    // The volume does not come from the row: every catalogue preset gets "256".
    values.Video_AudioVolume = "256";
    values.Video_TargetType = row->target_type;
    values.Video_NormType = row->norm_type;
    values.Video_DisableVideo = row->disable_video;
}

void load_defaults(const DefaultsRequest& request, PresetValues& values, SelectedRow* selected) {
    values.Video_AddFileName = request.add_file_name;
    load_preset_defaults(request.preset_code, values);
    // For a code outside the catalogue no output path is derived and Video_OutPutFileName stays as
    // the reset left it.
    if (const PresetDefaults* row = find_defaults(request.preset_code)) {
        values.Video_OutPutFileName =
            derive_output_path(values.Video_AddFileName, row->ext, request.naming);
    }
    // Without a row only the values change.
    if (selected != nullptr) {
        write_row_settings(values, *selected);
    }
}

}  // namespace velmora::presets
