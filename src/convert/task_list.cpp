/*
 * Loads planned tasks into the encoder after clearing its list. Each task is added by its input
 * file, then given its output. Rows the engine accepted are kept in adding order, and each refused
 * row comes with a user message and failure kind.
 */
#include "convert/task_list.h"

#include "convert/run_progress.h"
#include "media/encoder.h"
#include "media/input_file.h"

namespace velmora::convert {

LoadedTasks load_planned_tasks(media::Encoder& encoder, std::vector<PlannedTask>& planned) {
    encoder.clear_tasks();
    LoadedTasks loaded;
    for (PlannedTask& task : planned) {
        const std::string label = "第" + std::to_string(task.row + 1) + "行";
        std::string error;
        const int index = encoder.add_task(task.input.FileName, task.input, error);
        // A negative index means the input was refused; input_open_failure picks the kind from the
        // file, so a missing input gets its own sentence instead of the damaged-file one.
        if (index < 0) {
            const media::FailureKind kind = media::input_open_failure(task.input.FileName);
            loaded.refused.push_back(
                {task.row, failure_message(kind, label + "：" + task.input.FileName + "\n" + error),
                 kind});
            continue;
        }
        if (!encoder.set_output_file(index, task.output_path, task.output, error)) {
            // The task that was just added is removed again, so a task without an attached output
            // is not kept.
            encoder.remove_task(index);
            loaded.refused.push_back(
                {task.row,
                 label + "的输出无法建立，请检查输出目录是否可写，或换一种输出设置：" +
                     task.output_path + "\n" + error,
                 media::FailureKind::setting_refused});
            continue;
        }
        loaded.task_rows.push_back(task.row);
    }
    return loaded;
}

}  // namespace velmora::convert
