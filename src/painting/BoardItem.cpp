#include "painting/BoardItem.h"

#include "platform/ui/ClipRects.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

BoardItem::BoardItem(QSizeF size, QGraphicsItem *parent) : QGraphicsItem(parent), m_size(size)
{
    setFlag(ItemUsesExtendedStyleOption);
}

QRectF BoardItem::boundingRect() const
{
    return {QPointF(0, 0), m_size};
}

void BoardItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    // A moving stamp over the board leaves a region of several rectangles to repaint; the
    // stretched background is sampled and drawn unsplit (see ClipRects).
    ClipRects::forEach(
        *painter, [&](const QRect &) { painter->fillRect(exposed & boundingRect(), Qt::white); });
    if (m_background.isNull() || m_backgroundHidden)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(boundingRect(), m_background);
}

void BoardItem::setBackground(const QImage &image)
{
    m_background = image;
    update();
}

void BoardItem::setBackgroundHidden(bool hidden)
{
    m_backgroundHidden = hidden;
    update();
}
