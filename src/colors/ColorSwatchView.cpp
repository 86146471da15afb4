#include "colors/ColorSwatchView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ColorSwatchView::ColorSwatchView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSwatchView::setBackgroundColor(const Color &color)
{
    // Set on every move of a drag in the picker, mostly to the colour it already shows.
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    update();
}

void ColorSwatchView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void ColorSwatchView::setBorderWidth(double width)
{
    m_borderWidth = width;
    update();
}

void ColorSwatchView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void ColorSwatchView::setBackdropColor(const QColor &color)
{
    m_backdrop = color.isValid() && color.alpha() == 255 ? color : QColor();
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.isValid());
    update();
}

bool ColorSwatchView::paintOpaqueOverBackdrop(QPainter &painter, const QRectF &bounds,
                                              double radius, const QColor &fill)
{
    // An opaque colour smoothed over the backdrop leaves, in each pixel its edge crosses,
    // colour x coverage + backdrop x (1 - coverage), each product rounded on its own. Filling
    // the rectangle plainly and laying over it a picture of backdrop x (1 - coverage), with that
    // much alpha, leaves the same two products: the same pixels, with no edge traced per colour.
    // Only on whole pixels at a whole scale are the picture's pixels the screen's.
    const QTransform &transform = painter.deviceTransform();
    const qreal scale = transform.m11();
    if (!m_backdrop.isValid() || fill.alpha() != 255 || radius <= 0.0 ||
        transform.type() > QTransform::TxScale || scale < 1.0 || scale != std::round(scale) ||
        transform.m22() != scale || transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return false;
    const QSize pixels = (bounds.size() * scale).toSize();
    const Corners key{pixels, scale, radius, m_backdrop};
    if (!(m_corners == key)) {
        m_corners = key;
        m_cornersPicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cornersPicture.fill(m_backdrop);
        m_cornersPicture.setDevicePixelRatio(scale);
        {
            QPainter onto(&m_cornersPicture);
            onto.setRenderHint(QPainter::Antialiasing);
            onto.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(QPointF(0, 0), bounds.size()), radius, radius);
            onto.fillPath(shape, Qt::black);
        }
        m_cornersPicture.setDevicePixelRatio(1.0);
    }
    painter.fillRect(bounds, fill);
    // The corners lie in bands as high as the radius at the top and bottom; between them the
    // picture is clear. The bands go pixel for pixel, in the screen's own pixels.
    const int band = std::min(pixels.height(), int(std::ceil(radius * scale)));
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1.0 / scale, 1.0 / scale), true);
    const QPointF origin = bounds.topLeft() * scale;
    painter.drawImage(origin, m_cornersPicture, QRectF(0, 0, pixels.width(), band));
    const int bottom = std::max(band, pixels.height() - band);
    painter.drawImage(origin + QPointF(0, bottom), m_cornersPicture,
                      QRectF(0, bottom, pixels.width(), pixels.height() - bottom));
    painter.restore();
    return true;
}

void ColorSwatchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const double radius = std::min({m_cornerRadius, bounds.width() / 2.0, bounds.height() / 2.0});
    const QColor fill = m_backgroundColor.toQColor();
    if (!paintOpaqueOverBackdrop(painter, bounds, radius, fill)) {
        // Outside the rounded shape lie only its four corner squares; the shape's smoothed edges
        // and any colour that lets the backdrop through blend over it as over what lies behind.
        if (m_backdrop.isValid()) {
            if (fill.alpha() < 255) {
                painter.fillRect(bounds, m_backdrop);
            } else if (radius > 0.0) {
                RoundedBorder::fillCorners(painter, bounds, std::ceil(radius), m_backdrop);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(bounds, radius, radius);
        painter.fillPath(shape, fill);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_borderWidth <= 0.0)
        return;
    const double inset = m_borderWidth / 2.0;
    const double inner = std::max(0.0, radius - inset);
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset), inner,
                  m_borderColor, m_borderWidth);
}
