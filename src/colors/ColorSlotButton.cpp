/*
 * Paints the slot's colour over the whole button under a translucent white frame, then Button's
 * own painting on top.
 */
#include "colors/ColorSlotButton.h"

#include <QPainter>

ColorSlotButton::ColorSlotButton(QWidget *parent) : Button(parent)
{}

void ColorSlotButton::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

void ColorSlotButton::paintEvent(QPaintEvent *event)
{
    {
        // Scoped so this painter ends before Button::paintEvent paints the same widget.
        QPainter painter(this);
        const QRectF bounds = rect();
        painter.fillRect(bounds, m_backgroundColor.toQColor());
        painter.setPen(QPen(QColor(255, 255, 255, 110), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    Button::paintEvent(event);
}
