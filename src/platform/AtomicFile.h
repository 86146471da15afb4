#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// Writes whole files so that a reader sees either the old content or the new, never a mix, and
// a write that reports success is on disk: the data is flushed before the rename and the folder
// after it. (QSaveFile neither checks the data flush nor syncs the folder.)
class AtomicFile {
public:
    // Replaces the file at path by data. On failure the old file is untouched and the temporary
    // file is removed. Once the new file has been renamed into place the write has happened and
    // succeeds, even if the folder cannot be flushed after it: the new file is then what every
    // reader sees, but may not survive a power cut, which the result's warning says.
    static Result<> write(const QString &path, const QByteArray &data);

    // Writes a new file that must not exist yet, flushed to disk, without syncing the folder
    // (the caller syncs it once after a batch of files).
    static Result<> writeNew(const QString &path, const QByteArray &data);

    // The mode a new file gets under the process's umask (0666 less the umask). A file that
    // write() replaces keeps its own mode.
    static unsigned newFileMode();

    // Flushes a folder's entries (new names, renames, removals) to disk.
    static Result<> syncFolder(const QString &folder);
};
