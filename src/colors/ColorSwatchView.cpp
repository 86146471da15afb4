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

void ColorSwatchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    const double radius = std::min({m_cornerRadius, bounds.width() / 2.0, bounds.height() / 2.0});
    // Outside the rounded shape lie only its four corner squares; the shape's smoothed edges and
    // any colour that lets the backdrop through blend over it as over what lies behind.
    if (m_backdrop.isValid()) {
        if (m_backgroundColor.alpha < 1.0f) {
            painter.fillRect(bounds, m_backdrop);
        } else if (radius > 0.0) {
            const double r = std::ceil(radius);
            for (const QPointF corner :
                 {bounds.topLeft(), QPointF(bounds.right() - r, bounds.top()),
                  QPointF(bounds.left(), bounds.bottom() - r),
                  QPointF(bounds.right() - r, bounds.bottom() - r)})
                painter.fillRect(QRectF(corner, QSizeF(r, r)), m_backdrop);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, m_backgroundColor.toQColor());
    if (m_borderWidth <= 0.0)
        return;
    const double inset = m_borderWidth / 2.0;
    const double inner = std::max(0.0, radius - inset);
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset), inner,
                  m_borderColor, m_borderWidth);
}
