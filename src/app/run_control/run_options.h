// The options dialog's choices a run reads: at its start the thread priority and count, at
// its end the after-done action (as the dialog shows it then, so a change during the run counts).
#pragma once

#include <QString>

#include "media/options.h"
#include "settings/run_options.h"

namespace velmora::settings {
class TForm5;
}

namespace velmora::app {

class RunOptions {
  public:
    virtual ~RunOptions() = default;
    virtual media::TThreadPriority thread_priority() const = 0;
    // "1" to "19".
    virtual QString thread_count_text() const = 0;
    virtual settings::AfterDone after_done() const = 0;
    // What a finished output does with a file of its name ("直接覆盖输出文件" or not).
    virtual media::ExistingOutputFile existing_output() const = 0;
};

// The options dialog's controls as they are when asked.
class OptionsDialogRunOptions final : public RunOptions {
  public:
    explicit OptionsDialogRunOptions(const settings::TForm5& dialog) : dialog_(dialog) {}
    media::TThreadPriority thread_priority() const override;
    QString thread_count_text() const override;
    settings::AfterDone after_done() const override;
    media::ExistingOutputFile existing_output() const override;

  private:
    const settings::TForm5& dialog_;
};

}  // namespace velmora::app
