/*
 * Helpers for gallery-store tests: solid-colour pictures at a given device pixel ratio, scripted
 * random sources, filling a store with predictable entries, and sorted folder listings.
 */
#include "GalleryFixture.h"

#include <QFile>
#include <QPainter>

namespace gallerytest {

QImage picture(QSize points, QColor color, qreal scale)
{
    // The pixel size is points times scale, so 32x48 at 2.0 gives 64x96 pixels; the ratio set
    // below makes the image report 32x48 points again.
    QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    image.setDevicePixelRatio(scale);
    return image;
}

GalleryStore::RandomSource sequence(std::deque<quint32> values)
{
    // Shared, so that every copy of the returned function draws from one queue.
    auto shared = std::make_shared<std::deque<quint32>>(std::move(values));
    return [shared]() -> quint32 {
        if (shared->empty())
            return 0;
        const quint32 v = shared->front();
        shared->pop_front();
        return v;
    };
}

QStringList fill(GalleryStore &store, int count)
{
    auto next = std::make_shared<quint32>(0);
    store.setRandomSource([next] { return (*next)++; });
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const Result<QString> name = store.addEntry(picture({32, 48}, QColor(10 * (i % 25), 0, 0)),
                                                    QImage(), picture({8, 12}, Qt::gray));
        // Stops at the first refused entry and returns only the names added so far.
        if (!name)
            return names;
        names << *name;
    }
    return names;
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace gallerytest
