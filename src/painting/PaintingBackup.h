#pragma once

#include "engine/Record.h"
#include "engine/RecordValidator.h"
#include "platform/Result.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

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

    // How a part of the backup came back: not saved (or saved as none), read, or named by the
    // index but unreadable.
    enum class Part { Absent, Read, Damaged };

    struct Content {
        QImage canvas;       // the painting as shown, at the screen scale
        QImage background;   // null when there is none
        QImage historyLayer; // upright, one pixel per layer pixel
        std::optional<RecordStack> undoStack;
        std::optional<RecordStack> redoStack;

        // Filled by restore().
        Part canvasPart = Part::Absent;
        Part historyLayerPart = Part::Absent;
        Part undoPart = Part::Absent;
        Part redoPart = Part::Absent;
        // Records left out because they cannot be replayed on the painting, with the reasons.
        QStringList droppedRecords;
        // What could not be restored or was mended, one note each.
        QStringList problems;
        // Where an unreadable index and every file it might name were moved; empty otherwise.
        QString setAsideFolder;
        // With no index, the picture of a save that never finished its index, restored as the
        // painting (without any history); empty otherwise.
        QString pictureWithoutIndex;
        // The backup files the index names, as the restore read it (none without an index); no
        // set when the index could not be read, so that every file is kept.
        std::optional<QSet<QString>> indexedFiles;

        // What restorePicture() left for restoreHistory(): the index's entries for the history
        // layer and both stacks. Nothing once the history is read, or when the backup has none.
        struct PendingHistory {
            QVariant historyLayer;
            QVariant undoStack;
            QVariant redoStack;
        };
        std::optional<PendingHistory> pendingHistory;
    };

    // Pixels of all record pictures one restore decodes, in paintings' worth: both stacks full of
    // strokes that each cover the whole painting.
    static constexpr int PicturesPerRestore = 2 * 10;

    explicit PaintingBackup(QString folder);

    // Writes a new backup. Fails when it could not be written in full, in which case the
    // previous backup is still the one on disk. Succeeds once the new index is in place: that
    // is the backup from then on, and its files are kept whatever follows. A save that is done
    // but could not be flushed to disk (it may not survive a power cut) says so in its warning.
    Result<> save(const Content &content);

    // Reads the backup. Every part is read alone: a missing or damaged part is left empty and
    // noted in the content's problems, the others are restored. A restore never fails as a
    // whole.
    //
    // No index and no backup file restores nothing, silently. No index beside backup pictures
    // (a first save killed before its index, or an index someone removed) restores the newest
    // painting picture that decodes, with the background of the same save, and no history
    // (pictureWithoutIndex); those pictures are kept until a save replaces them.
    //
    // Given the painting it is restored onto, the restore is bounded by what that painting can
    // need: the index's size, each picture's pixels, the pixels of all record pictures, and
    // records that cannot be replayed on it are left out (noted in droppedRecords).
    //
    // An index that exists but cannot be read is moved aside with every backup file into a new
    // folder (setAsideFolder), where no clean-up ever reaches; the newest picture among them
    // that decodes becomes the canvas, and the history counts as damaged.
    Content restore(const std::optional<RecordValidator::Painting> &painting = std::nullopt) const;

    // The same in two steps, so that the painting can be shown before its history is decoded:
    // restorePicture() reads the index, the picture and the background and leaves the history
    // pending; restoreHistory() reads the history layer and both stacks into the same content.
    // restoreHistory() touches only the content and the files, so it may run on another thread,
    // provided no save runs meanwhile (a save removes the files of the older one).
    Content
    restorePicture(const std::optional<RecordValidator::Painting> &painting = std::nullopt) const;
    void restoreHistory(Content &content,
                        const std::optional<RecordValidator::Painting> &painting = std::nullopt) const;

    // The largest index a restore onto painting reads: about what ten full-screen stroke
    // records of it can need.
    static qint64 maxIndexBytes(const RecordValidator::Painting &painting);

    // Removes backup files that the index does not name (leftovers of a save that was killed),
    // by the index the restore read, without reading it again.
    void removeStrayFiles(const Content &restored) const;

    // Whether new files can be made in the folder (which is made if missing): a read-only
    // folder would make every save fail.
    Result<> checkWritable() const;

    QString folder() const { return m_folder; }

private:
    Content restoreFromSetAside(const std::optional<RecordValidator::Painting> &painting,
                                const QString &why) const;
    Content restoreWithoutIndex(const std::optional<RecordValidator::Painting> &painting) const;
    void removeFilesExcept(const QSet<QString> &keep) const;

    QString m_folder;
};
