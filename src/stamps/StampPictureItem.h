#pragma once

#include <QGraphicsPixmapItem>

// The picture of a stamp being placed. A move repaints where the picture was and where it is,
// a region of several rectangles; unturned and unzoomed, the picture is drawn into each on its
// own (see ClipRects), as the painting under it is.
class StampPictureItem : public QGraphicsPixmapItem {
public:
    using QGraphicsPixmapItem::QGraphicsPixmapItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};
