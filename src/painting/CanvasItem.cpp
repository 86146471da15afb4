#include "painting/CanvasItem.h"

#include "engine/CanvasEditor.h"
#include "platform/ui/ClipRects.h"

#include <QPainter>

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
    // A moving stamp over the canvas leaves a region of several rectangles to repaint. Where
    // the layers land pixel for pixel each is drawn on its own, no more of the canvas than lies
    // under it (a point's margin covers the rounding of the mapping, the clip the rest); zoomed,
    // they are sampled and drawn unsplit (see ClipRects).
    if (!ClipRects::copiesPixelForPixel(painter->deviceTransform(),
                                        qreal(m_canvasView->canvas().contentsScale()))) {
        m_canvasView->drawRect(exposed, *painter);
        return;
    }
    ClipRects::forEach(*painter, [&](const QRect &device) {
        const QRectF part = device.isNull() ? exposed
                                            : exposed & painter->deviceTransform()
                                                            .inverted()
                                                            .mapRect(QRectF(device))
                                                            .adjusted(-1, -1, 1, 1);
        if (!part.isEmpty())
            m_canvasView->drawRect(part, *painter);
    });
}
