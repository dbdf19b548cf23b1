/*
 * Turns the engine's notifications into the texts a job row and the user see. progress_cells
 * formats one progress notification into the row's cells. failure_message maps a failure kind to a
 * sentence in the user's words and appends any technical detail. simultaneous_tasks turns the
 * options dialog's thread-count text into a bounded task count.
 */
#include "convert/run_progress.h"

#include <algorithm>

#include "convert/task_building.h"
#include "jobs/text_format.h"

namespace velmora::convert {

ProgressCells progress_cells(const media::TProgressInfo& info) {
    ProgressCells cells;
    cells.progress = jobs::progress_text(info.CurrentDuration, info.TotalDuration);
    // A zero or negative speed leaves encode_fps empty, so the row keeps its earlier speed text.
    if (info.FPS > 0) {
        cells.encode_fps = std::to_string(info.FPS);
    }
    // The media time is in microseconds and is cut to whole seconds; for example 3,725,000,000 µs
    // gives 3725 s.
    cells.current_time = jobs::SecToDate(info.CurrentDuration / 1000000);
    cells.converted_size = jobs::megabyte_text(info.CurrentSize);
    return cells;
}

int simultaneous_tasks(const std::string& thread_count_text) {
    // Text that is not an integer gives 1, and values are bounded; for example "0" gives 1 and
    // "32" gives 19.
    return std::clamp(parse_decimal_integer(thread_count_text).value_or(1), 1, 19);
}

// Uses the kind and the exception text from the terminate notification.
std::string failure_message(const media::TTerminateInfo& info) {
    return failure_message(info.Kind, info.ExceptionMsg);
}

std::string failure_message(media::FailureKind kind, const std::string& detail) {
    using media::FailureKind;
    std::string sentence;
    // Some kinds share a sentence: the two unreadable-input kinds share one, and none and internal
    // share the generic sentence.
    switch (kind) {
        case FailureKind::input_unreadable:
        case FailureKind::input_refused:
            sentence = "无法读取输入文件：文件可能已损坏，或不是支持的视频/音频格式。";
            break;
        case FailureKind::setting_refused:
            sentence = "编码器不接受所选的输出设置。请换一种输出格式，或调整预置选项后重试。";
            break;
        case FailureKind::disk_full:
            sentence = "磁盘空间不足，输出文件没有写完。请清理磁盘或更换输出目录后重试。";
            break;
        case FailureKind::output_unwritable:
            sentence = "无法写入输出目录。请检查该目录是否存在、是否有写入权限，或更换输出目录。";
            break;
        case FailureKind::worker_crashed:
            sentence = "转换进程意外退出，该文件没有转换完成。请重试，或换一种输出格式。";
            break;
        case FailureKind::worker_hung:
            sentence = "转换进程长时间没有响应，已被结束。请重试。";
            break;
        case FailureKind::input_missing:
            sentence =
                "输入文件不存在：它可能已被移动、改名或删除。请把文件放回原处，或从列表中删除这一项"
                "后重新添加。";
            break;
        case FailureKind::input_no_access:
            sentence =
                "没有读取输入文件的权限。请检查文件的权限，或把文件复制到可以读取的位置后重新添加"
                "。";
            break;
        case FailureKind::input_cut_short:
            sentence =
                "输入文件在转换过程中被截短了，输出文件不完整，没有保留。请等输入文件完整后重新转换"
                "。";
            break;
        case FailureKind::none:
        case FailureKind::internal:
            sentence = "转换失败。";
            break;
    }
    // Without detail only the sentence is returned; otherwise a blank line and a detail label
    // precede the engine's text.
    if (detail.empty()) {
        return sentence;
    }
    return sentence + "\n\n详细信息：" + detail;
}

}  // namespace velmora::convert
