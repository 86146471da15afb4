#include "painting/CanvasItem.h"

#include "engine/CanvasEditor.h"

#include <QStyleOptionGraphicsItem>

CanvasItem::CanvasItem(CanvasEditor *canvasView, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_canvasView(canvasView)
{
    setFlag(ItemUsesExtendedStyleOption);
    m_canvasView->setDisplayHandler([this](const QRectF &rect) { update(rect); });
}

QRectF CanvasItem::boundingRect() const
{
    return m_canvasView->bounds();
}

void CanvasItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QRectF exposed = option ? option->exposedRect & boundingRect() : boundingRect();
    m_canvasView->drawRect(exposed, *painter);
}
