#include "platform/ui/ClipRects.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

namespace ClipRects {

bool copiesPixelForPixel(const QTransform &toDevice, qreal pictureRatio)
{
    return toDevice.m11() == pictureRatio && toDevice.m22() == pictureRatio &&
           toDevice.m12() == 0.0 && toDevice.m21() == 0.0 && toDevice.m13() == 0.0 &&
           toDevice.m23() == 0.0;
}

void forEach(QPainter &painter, const std::function<void(const QRect &devicePixels)> &draw)
{
    QPaintEngine *engine = painter.paintEngine();
    const QRegion region = engine ? engine->systemClip() : QRegion();
    if (region.rectCount() <= 1) {
        draw(region.isEmpty() ? QRect() : region.boundingRect());
        return;
    }
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    // What remains maps points to device pixels (the screen's scale, the widget's place); its
    // inverse makes the clip below land on whole pixels, or the split is not used.
    const QTransform toDevice = painter.deviceTransform();
    painter.setWorldTransform(toDevice.inverted());
    const bool exact = painter.deviceTransform().type() == QTransform::TxNone;
    painter.setWorldTransform(world);
    if (!exact) {
        draw(region.boundingRect());
        return;
    }
    for (const QRect &rect : region) {
        painter.save();
        painter.setWorldTransform(toDevice.inverted());
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setWorldTransform(world);
        draw(rect);
        painter.restore();
    }
}

} // namespace ClipRects
