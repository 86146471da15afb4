#pragma once

#include <QByteArray>
#include <QString>

// Writes whole files so that a reader sees either the old content or the new, never a mix, and
// a write that reports success is on disk: the data is flushed before the rename and the folder
// after it. (QSaveFile neither checks the data flush nor syncs the folder.)
class AtomicFile {
public:
    // Replaces the file at path by data. On failure the old file is untouched, the temporary
    // file is removed and error (if given) says why. Once the new file has been renamed into
    // place the write has happened and returns true, even if the folder cannot be flushed after
    // it: the new file is then what every reader sees, but may not survive a power cut, which
    // warning (if given) says; it is left empty otherwise.
    static bool write(const QString &path, const QByteArray &data, QString *error = nullptr,
                      QString *warning = nullptr);

    // Writes a new file that must not exist yet, flushed to disk, without syncing the folder
    // (the caller syncs it once after a batch of files).
    static bool writeNew(const QString &path, const QByteArray &data, QString *error = nullptr);

    // Flushes a folder's entries (new names, renames, removals) to disk.
    static bool syncFolder(const QString &folder, QString *error = nullptr);
};
