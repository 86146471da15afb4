#pragma once

#include "platform/Result.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The on-device gallery of finished paintings: a flat set of files in a folder (the documents
// folder in the app). The index "VorlaGallery.data" is a keyed archive whose root object is the
// array of entry names, oldest first; each entry is "<name>.png" (the painting layer),
// "<name>.bg" (its background picture, JPEG, only when there is one) and "<name>.thumb" (the
// thumbnail, JPEG). Names are five-digit numbers from 10000 to 99998.
//
// Every reader goes through readIndex(), which also mends an index that cannot be read: the
// damaged file is kept aside and the list is rebuilt from the entry files, so that no painting
// drops out of the gallery because its index was damaged.
class GalleryStore {
public:
    static constexpr int Capacity = 100;
    static inline const QString IndexName = QStringLiteral("VorlaGallery.data");
    // Where a damaged index is kept (a number is added when the name is taken).
    static inline const QString DamagedIndexName = QStringLiteral("VorlaGallery.damaged");
    // What the user is told when a painting could not be saved into the gallery (the reason
    // goes to the log).
    static inline const QString SaveFailedMessage =
        QStringLiteral("无法保存至沃拉画库。请检查磁盘空间和文件夹权限后再试。");

    // The largest index read: a hundred names take a few kilobytes.
    static constexpr qint64 MaxIndexBytes = 256 * 1024;
    // The largest pictures read back, in pixels: what the gallery writes on the largest screen
    // (320 x 568 points at scale 2). An entry saved on another screen size still opens.
    static constexpr qint64 MaxPaintingPixels = 640 * 1136;
    static constexpr qint64 MaxThumbPixels = 144 * 216;

    // 32-bit random numbers for new names; tests set their own.
    using RandomSource = std::function<quint32()>;

    // folder: where the gallery lives (the documents folder).
    explicit GalleryStore(const QString &folder);

    QString folder() const { return m_folder; }
    QString indexPath() const;
    QString paintingPath(const QString &name) const;
    QString backgroundPath(const QString &name) const;
    QString thumbPath(const QString &name) const;

    // The entry names, oldest first; nothing when there is no index file (an empty gallery).
    // Never fails: an index that cannot be read gives the names of the entry files, and the
    // warning says what was mended, or why the index could not be read.
    Result<std::optional<QStringList>> readIndex() const;
    // The entry names; empty for an empty gallery.
    QStringList entries() const { return readIndex()->value_or(QStringList()); }
    bool isFull() const { return entries().size() >= Capacity; }

    // Replaces the index by names; when that fails the old index is untouched.
    Result<> writeIndex(const QStringList &names) const;

    // The index's archive form, and back (failing when data is no archive of strings).
    static QByteArray archiveIndex(const QStringList &names);
    static Result<QStringList> unarchiveIndex(const QByteArray &data);

    static bool existInArray(const QStringList &array, const QString &file);
    // Whether a string is a name this gallery could have given.
    static bool isEntryName(const QString &name);

    void setRandomSource(RandomSource source) { m_random = std::move(source); }
    // A name not in index: 10000 + (random mod 89999), drawn again while it is taken.
    QString chooseName(const QStringList &index) const;

    // Adds a painting as the newest entry: the background picture (may be null) as JPEG of
    // quality 100, the painting as PNG, the thumbnail as JPEG of quality 70, then the index.
    // The new entry's name. When anything could not be written, nothing of the entry is left
    // and the index is as it was.
    Result<QString> addEntry(const QImage &painting, const QImage &background,
                             const QImage &thumb) const;

    // Removes every occurrence of name from index, writes the index, then removes the entry's
    // files (a missing file is no error). When the index could not be written, index and files
    // stay as they were.
    Result<> deleteEntry(QStringList &index, const QString &name) const;

    // Removes what a save killed part-way left behind: entry files that the index does not
    // name and the temporary files of unfinished writes. Only at start, while no save runs; and
    // only by an index that was read as it is, since a damaged or missing one may not name
    // paintings that are still wanted. The names removed.
    QStringList removeStrayFiles() const;

    // An entry's pictures, null where a file is missing, unreadable or larger than the gallery
    // ever writes. The painting and the
    // thumbnail come at the scale of the screen they are shown on; the background at scale 1.
    QImage painting(const QString &name, qreal scale) const;
    QImage background(const QString &name) const;
    QImage thumbnail(const QString &name, qreal scale) const;

private:
    // The names of the entry files, with the index rebuilt from them; the warning starts with
    // why, the reason the index was damaged. The damaged index is kept aside: its content
    // written under a new name, or, without content (not a regular file, too large), the file
    // itself renamed unread.
    Result<std::optional<QStringList>> recover(const std::optional<QByteArray> &damaged,
                                               const QString &why) const;
    QStringList entryNamesOnDisk() const;

    QString m_folder;
    RandomSource m_random;
};
