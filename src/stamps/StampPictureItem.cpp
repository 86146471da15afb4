#include "stamps/StampPictureItem.h"

#include "platform/ui/ClipRects.h"

#include <QPainter>

void StampPictureItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    // Turned or zoomed, the picture is sampled and drawn unsplit (see ClipRects).
    if (!ClipRects::copiesPixelForPixel(painter->deviceTransform(), pixmap().devicePixelRatio())) {
        QGraphicsPixmapItem::paint(painter, option, widget);
        return;
    }
    ClipRects::forEach(*painter,
                       [&](const QRect &) { QGraphicsPixmapItem::paint(painter, option, widget); });
}
