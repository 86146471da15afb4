#pragma once

#include "engine/Record.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The backup of the painting in progress: the picture, the background, the history layer and
// both history stacks, in the documents folder under the index "Vorla_Backup.plist".
//
// A save is all-or-nothing: the pictures of a save go to new file names, each flushed to disk,
// and the index is replaced last, atomically; only then are the files of the older save removed.
// A save killed at any moment, or one that fails, leaves the previous backup whole.
class PaintingBackup {
public:
    static inline const QString IndexName = QStringLiteral("Vorla_Backup.plist");

    struct Content {
        QImage canvas;       // the painting as shown, at the screen scale
        QImage background;   // null when there is none
        QImage historyLayer; // upright, one pixel per layer pixel
        std::optional<RecordStack> undoStack;
        std::optional<RecordStack> redoStack;
    };

    explicit PaintingBackup(QString folder);

    // Writes a new backup; false (with the reason) when it could not be written in full, in
    // which case the previous backup is still the one on disk. True once the new index is in
    // place: that is the backup from then on, and its files are kept whatever follows. A save
    // that is done but could not be flushed to disk (it may not survive a power cut) says so in
    // warning.
    bool save(const Content &content, QString *error = nullptr, QString *warning = nullptr);

    // Reads the backup. Every part is read alone: a missing or damaged part is left empty and
    // noted in problems, the others are restored. No index at all restores nothing, silently.
    Content restore(QStringList *problems = nullptr) const;

    // Removes backup files that the index does not name: leftovers of a save that was killed.
    void removeStrayFiles() const;

    QString folder() const { return m_folder; }

private:
    void removeFilesExcept(const QSet<QString> &keep) const;

    QString m_folder;
};
