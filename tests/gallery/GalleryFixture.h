#pragma once

#include "gallery/GalleryStore.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

namespace gallerytest {

// A picture of the given size in points at the main screen's scale, one colour.
QImage picture(QSize points, QColor color, qreal scale = 1.0);

// Random numbers from a list, then zeros.
GalleryStore::RandomSource sequence(std::deque<quint32> values);

// Adds entries to a store with names drawn in order from 10000 upwards.
QStringList fill(GalleryStore &store, int count);

// A folder in which nothing can be created, renamed or removed, even by root (the immutable
// flag); lifted again when the object goes. isLocked() is false where the file system refuses.
class LockedFolder {
public:
    explicit LockedFolder(const QString &path);
    ~LockedFolder();
    bool isLocked() const { return m_locked; }

private:
    bool setImmutable(bool on);
    QString m_path;
    bool m_locked = false;
    bool m_byMode = false;
};

// Every file name in a folder, sorted.
QStringList filesIn(const QString &folder);

} // namespace gallerytest
