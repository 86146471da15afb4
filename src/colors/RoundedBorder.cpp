#include "colors/RoundedBorder.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

void RoundedBorder::draw(QPainter &painter, QSizeF area, const QRectF &outline, qreal radius,
                         const QColor &color, qreal width)
{
    const QTransform &transform = painter.deviceTransform();
    const qreal scale = transform.m11();
    // Only a copy pixel for pixel is the stroke itself: on whole pixels, scaled alike both ways
    // by a whole ratio and opaque. Anything turned or scaled otherwise, or a colour that lets
    // the screen through, is stroked as ever; so is a pen a pixel wide or less, which the
    // raster engine draws as a hairline that blends by its own rule.
    const bool copyable = color.alpha() == 255 && transform.type() <= QTransform::TxScale &&
                          width * scale > 1.0 &&
                          scale >= 1.0 && scale == std::round(scale) && transform.m22() == scale &&
                          transform.dx() == std::round(transform.dx()) &&
                          transform.dy() == std::round(transform.dy());
    const auto stroke = [&](QPainter &onto) {
        onto.setRenderHint(QPainter::Antialiasing);
        onto.setPen(QPen(color, width));
        onto.setBrush(Qt::NoBrush);
        onto.drawRoundedRect(outline, radius, radius);
    };
    if (!copyable) {
        painter.save();
        stroke(painter);
        painter.restore();
        return;
    }
    const QSize pixels = (area * scale).toSize();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != scale ||
        m_area != area || m_outline != outline || m_radius != radius || m_color != color || m_width != width) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(scale);
        m_picture.fill(Qt::transparent);
        QPainter onto(&m_picture);
        stroke(onto);
        m_area = area;
        m_outline = outline;
        m_radius = radius;
        m_color = color;
        m_width = width;
    }
    painter.drawImage(QPointF(0, 0), m_picture);
}

void RoundedBorder::fill(QPainter &painter, const QRectF &bounds, qreal radius, const QBrush &brush)
{
    const QTransform &transform = painter.deviceTransform();
    const QRectF middle = bounds.adjusted(0, radius, 0, -radius);
    const QRectF onDevice = transform.mapRect(middle);
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-9; };
    // The plain rows match the smoothed fill only where they end on whole pixels.
    if (radius <= 0.0 || middle.height() <= 0.0 || transform.type() > QTransform::TxScale ||
        !whole(onDevice.left()) || !whole(onDevice.right()) || !whole(onDevice.top()) ||
        !whole(onDevice.bottom())) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, brush);
        return;
    }
    painter.fillRect(middle, brush);
    // Each pair of corners comes from a rounded rectangle just tall enough to hold them: its
    // corners are those of the whole shape.
    const QRectF ends[] = {QRectF(bounds.topLeft(), middle.topRight()),
                           QRectF(middle.bottomLeft(), bounds.bottomRight())};
    for (const QRectF &end : ends) {
        const qreal top = end.top() == bounds.top() ? bounds.top() : bounds.bottom() - 2 * radius;
        QPainterPath corners;
        corners.addRoundedRect(QRectF(bounds.left(), top, bounds.width(), 2 * radius), radius,
                               radius);
        painter.save();
        painter.setClipRect(end, Qt::IntersectClip);
        painter.fillPath(corners, brush);
        painter.restore();
    }
}

void RoundedBorder::fillCorners(QPainter &painter, const QRectF &bounds, qreal side,
                                const QColor &color)
{
    for (const QPointF corner :
         {bounds.topLeft(), QPointF(bounds.right() - side, bounds.top()),
          QPointF(bounds.left(), bounds.bottom() - side),
          QPointF(bounds.right() - side, bounds.bottom() - side)})
        painter.fillRect(QRectF(corner, QSizeF(side, side)), color);
}
