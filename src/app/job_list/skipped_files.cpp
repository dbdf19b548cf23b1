/*
 * Tells the user why files were not added. reason_file_was_skipped asks the media layer whether
 * the file can be opened and reports a missing file or a refused read first, then falls back to
 * what QFileInfo sees: a folder, a special file, an empty file, or else an unreadable media file.
 * skipped_files_summary packs the whole list into one status line, and skipped_files_details gives
 * one paragraph for each file.
 */
#include "app/job_list/skipped_files.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include "media/input_file.h"

namespace velmora::app {
namespace {

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

// So a folder of hundreds of text files gives a status line, not a page.
constexpr int kNamesInSummary = 3;

}  // namespace

QString reason_file_was_skipped(const QString& path) {
    const QFileInfo info(path);
    // Any failure kind other than missing or no access falls through to the file-kind and size
    // checks below.
    switch (media::input_open_failure(QFile::encodeName(path).toStdString())) {
        case media::FailureKind::input_missing:
            return QStringLiteral("文件不存在（可能已被移动、改名或删除）");
        case media::FailureKind::input_no_access:
            return QStringLiteral("没有读取这个文件的权限");
        default:
            break;
    }
    if (info.isDir()) {
        return QStringLiteral("这是一个文件夹，请用“添加整个目录”添加");
    }
    if (!info.isFile()) {
        return QStringLiteral("不是普通文件（设备、管道或套接字）");
    }
    if (info.size() == 0) {
        return QStringLiteral("文件是空的");
    }
    return QStringLiteral("不是可以识别的视频或音频文件，或文件已损坏");
}

QString skipped_files_summary(const QList<SkippedFile>& files) {
    if (files.isEmpty()) {
        return {};
    }
    // A single file gives its name and reason, without counts.
    if (files.size() == 1) {
        return QStringLiteral("没有添加 %1：%2。")
            .arg(file_name(files.first().path), files.first().reason);
    }
    QStringList names;
    // Only the first three names are shown: with five files the line names three and appends " 等";
    // with exactly three, no suffix is added.
    for (int i = 0; i < files.size() && i < kNamesInSummary; ++i) {
        names << file_name(files[i].path);
    }
    QString text = QStringLiteral("有 %1 个文件没有添加（%2%3）：")
                       .arg(files.size())
                       .arg(names.join(QStringLiteral("、")))
                       .arg(files.size() > kNamesInSummary ? QStringLiteral(" 等") : QString());
    // Each reason once, with how many files it holds, in the order they came.
    QStringList reasons;
    // QMap iterates in key order, so the reasons list keeps first-seen order while the map only
    // counts: reasons A, B, A give "A（2 个）；B（1 个）".
    QMap<QString, int> counts;
    for (const SkippedFile& file : files) {
        if (!counts.contains(file.reason)) {
            reasons << file.reason;
        }
        ++counts[file.reason];
    }
    QStringList parts;
    for (const QString& reason : reasons) {
        parts << QStringLiteral("%1（%2 个）").arg(reason).arg(counts.value(reason));
    }
    return text + parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

QString skipped_files_details(const QList<SkippedFile>& files) {
    QStringList paragraphs;
    for (const SkippedFile& file : files) {
        paragraphs
            << QStringLiteral("%1：%2\n%3").arg(file_name(file.path), file.reason, file.path);
    }
    return QStringLiteral("以下文件没有添加到列表中：\n\n") +
           paragraphs.join(QStringLiteral("\n\n"));
}

}  // namespace velmora::app
