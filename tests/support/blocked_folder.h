#pragma once

#include <QFile>
#include <QTemporaryDir>

// A folder inside `dir` that can never be made, because a file stands where
// its parent should be. Tests run as root, where permissions alone would not
// stop a write.
inline QString blocked_folder(const QTemporaryDir& dir) {
    const QString file_path = dir.filePath("a file, not a folder");
    QFile file(file_path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot make %s", qPrintable(file_path));
    return file_path + "/drafts";
}
