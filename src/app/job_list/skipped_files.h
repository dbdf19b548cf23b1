// Files an add command could not add, and what the user is told of them: one line for the
// status line, and the whole list with each file's reason in plain words.
#pragma once

#include <QList>
#include <QString>

namespace velmora::app {

struct SkippedFile {
    QString path;
    QString reason;
};

// Why a file that the probe could not read was not added, from what the file is now: not there,
// a folder, not readable by this user, empty, or (the rest) not audio or video that can be read.
QString reason_file_was_skipped(const QString& path);

// "没有添加 a.txt：……。" for one file; for several the count, the first names and each reason
// with its count.
QString skipped_files_summary(const QList<SkippedFile>& files);

// One paragraph a file: its name, its reason and its full path.
QString skipped_files_details(const QList<SkippedFile>& files);

}  // namespace velmora::app
