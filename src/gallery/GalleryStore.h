#pragma once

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

    // 32-bit random numbers for new names; tests set their own.
    using RandomSource = std::function<quint32()>;

    // folder: where the gallery lives; empty for the documents folder.
    explicit GalleryStore(const QString &folder = QString());

    QString folder() const { return m_folder; }
    QString indexPath() const;
    QString paintingPath(const QString &name) const;
    QString backgroundPath(const QString &name) const;
    QString thumbPath(const QString &name) const;

    // The entry names, oldest first; nothing when there is no index file (an empty gallery).
    // problem (if given) says what was mended, or why the index could not be read.
    std::optional<QStringList> readIndex(QString *problem = nullptr) const;
    // The entry names; empty for an empty gallery.
    QStringList entries() const { return readIndex().value_or(QStringList()); }
    bool isFull() const { return entries().size() >= Capacity; }

    // Replaces the index by names; false (and why) when it could not be written, the old
    // index then untouched.
    bool writeIndex(const QStringList &names, QString *error = nullptr) const;

    // The index's archive form, and back (nothing when data is no archive of strings).
    static QByteArray archiveIndex(const QStringList &names);
    static std::optional<QStringList> unarchiveIndex(const QByteArray &data,
                                                     QString *error = nullptr);

    static bool existInArray(const QStringList &array, const QString &file);
    // Whether a string is a name this gallery could have given.
    static bool isEntryName(const QString &name);

    void setRandomSource(RandomSource source) { m_random = std::move(source); }
    // A name not in index: 10000 + (random mod 89999), drawn again while it is taken.
    QString chooseName(const QStringList &index) const;

    // Adds a painting as the newest entry: the background picture (may be null) as JPEG of
    // quality 100, the painting as PNG, the thumbnail as JPEG of quality 70, then the index.
    // false (and why) when anything could not be written; then nothing of the entry is left
    // and the index is as it was. name (if given) receives the new entry's name.
    bool addEntry(const QImage &painting, const QImage &background, const QImage &thumb,
                  QString *name = nullptr, QString *error = nullptr) const;

    // Removes every occurrence of name from index, writes the index, then removes the entry's
    // files (a missing file is no error). false (and why) when the index could not be written;
    // then index and files stay as they were.
    bool deleteEntry(QStringList &index, const QString &name, QString *error = nullptr) const;

    // An entry's pictures, null where a file is missing or unreadable. The painting and the
    // thumbnail come at the main screen's scale; the background at scale 1.
    QImage painting(const QString &name) const;
    QImage background(const QString &name) const;
    QImage thumbnail(const QString &name) const;

private:
    std::optional<QStringList> recover(const QByteArray &damaged, QString *problem) const;
    QStringList entryNamesOnDisk() const;

    QString m_folder;
    RandomSource m_random;
};
