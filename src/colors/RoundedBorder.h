#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

class QBrush;
class QPainter;

// A rounded border in one opaque colour, stroked once and then copied. The swatch and the
// brightness strip repaint on every move of a drag in the picker, and stroking the same rounded
// outline again was the dearest part of their pictures. An opaque colour stroked onto a clear
// image and copied over the screen leaves the very pixels the stroke leaves drawn there directly.
class RoundedBorder {
public:
    // Draws, antialiased, a pen of the given width along the rounded rectangle outline, which
    // lies within the widget-sized area from the painter's origin (all in points).
    void draw(QPainter &painter, QSizeF area, const QRectF &outline, qreal radius,
              const QColor &color, qreal width);

    // Fills the rounded rectangle, antialiased, as filling its path does. The brightness strip
    // fills its tall shape anew whenever the colour changes, and only the rows of the corners
    // need their edges smoothed: the rows between are filled plainly, the same whole pixels
    // without tracing the outline down the whole height. (A small shape gains nothing: each
    // smoothed fill has its own fixed cost.)
    static void fill(QPainter &painter, const QRectF &bounds, qreal radius, const QBrush &brush);

    // Fills the four corner squares of side `side` outside a rounded shape with the colour that
    // lies behind it, so that a control drawn over them can say it covers its whole box and the
    // screen's background is not repainted under it on every change.
    static void fillCorners(QPainter &painter, const QRectF &bounds, qreal side,
                            const QColor &color);

private:
    QImage m_picture;
    QSizeF m_area;
    QRectF m_outline;
    qreal m_radius = 0.0;
    QColor m_color;
    qreal m_width = 0.0;
};
