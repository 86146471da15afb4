#include "colors/RoundedBorder.h"

#include <QPainter>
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
