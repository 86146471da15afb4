/*
 * Draws tool previews by running the caller's drawing on an offscreen layer sized in device
 * pixels, then painting that layer onto the view at its origin in a single pass.
 */
#include "toolkit/ToolPreview.h"

#include "platform/ui/ViewScreen.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

void ToolPreview::paint(QWidget *view, const std::function<void(QPainter &)> &draw)
{
    const qreal scale = ViewScreen::of(view).scale();
    QImage layer(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
    // The ratio lets the drawing use points. For example, a 100x40 view at scale 2 gets a 200x80
    // image.
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        draw(p);
    }
    QPainter painter(view);
    painter.drawImage(QPointF(0, 0), layer);
}

void ToolPreview::drawSizeDisc(QPainter &painter, QPointF centre, double diameter,
                               const QColor &color)
{
    painter.setBrush(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.5f));
    // The halo is two points wider than the disc, so the colour disc drawn over it leaves a
    // one-point dark ring.
    painter.drawEllipse(centre, (diameter + 2.0) / 2.0, (diameter + 2.0) / 2.0);
    painter.setBrush(color);
    painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
}
