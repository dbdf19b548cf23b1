/*
 * Reads the run's options from the options dialog on each call, so a run sees the controls as they
 * are at the moment it asks.
 */
#include "app/run_control/run_options.h"

#include "settings/TForm5.h"

namespace velmora::app {

media::TThreadPriority OptionsDialogRunOptions::thread_priority() const {
    return dialog_.thread_priority();
}

QString OptionsDialogRunOptions::thread_count_text() const {
    return dialog_.thread_count_text();
}

settings::AfterDone OptionsDialogRunOptions::after_done() const {
    return dialog_.after_done();
}

media::ExistingOutputFile OptionsDialogRunOptions::existing_output() const {
    // The overwrite choice replaces the planned file; without it the output takes a numbered name.
    return dialog_.overwrite_chosen() ? media::ExistingOutputFile::replace_file_of_the_plan
                                      : media::ExistingOutputFile::take_numbered_name;
}

}  // namespace velmora::app
