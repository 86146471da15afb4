#include "toolkit/BgImageItem.h"

#include <QPainter>

BgImageItem::BgImageItem(QGraphicsItem *parent) : QGraphicsItem(parent)
{}

void BgImageItem::setImage(const QImage &image)
{
    prepareGeometryChange();
    m_image = image;
    m_size = image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
    update();
}

QRectF BgImageItem::boundingRect() const
{
    return {QPointF(0, 0), m_size};
}

void BgImageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_image);
}
