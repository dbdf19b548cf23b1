/*
 * Builds a preset's output options for tests: it picks the preset's preselected list entries for
 * the source, names the output inside the folder, and copies that name onto the record it returns.
 */
#include "media/preset_output.h"

#include "convert/output_record.h"
#include "convert/preset_choice.h"

namespace velmora::testing {

velmora::media::TOutputOptions preset_output(int code, const std::filesystem::path& source,
                                             const std::filesystem::path& folder) {
    presets::OutputNaming naming;
    naming.output_folder = folder.string();
    // Every name counts as free, so files already in the folder do not change the chosen name.
    naming.path_exists = [](const std::string&) { return false; };
    const presets::PresetValues values =
        convert::preset_values_for(convert::preselected_choice(code), source.string(), naming);
    velmora::media::TOutputOptions output = convert::output_record_from(values);
    output.FileName = values.Video_OutPutFileName;
    return output;
}

}  // namespace velmora::testing
