#pragma once

#include "LockedFolder.h"
#include "session/GalleryStore.h"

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

using testsupport::LockedFolder;

// Every file name in a folder, sorted.
QStringList filesIn(const QString &folder);

} // namespace gallerytest
