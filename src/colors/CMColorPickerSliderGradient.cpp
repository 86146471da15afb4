#include "colors/CMColorPickerSliderGradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

CMColorPickerSliderGradient::CMColorPickerSliderGradient(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CMColorPickerSliderGradient::setKeyColor(const Color &color)
{
    if (m_keyColor == color)
        return;
    m_keyColor = color;
    update();
}

void CMColorPickerSliderGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, m_keyColor.toQColor());
    gradient.setColorAt(1.0, Color::black().toQColor());
    RoundedBorder::fill(painter, bounds, kCornerRadius, gradient);
    // The border lies inside the bounds, as a layer's border does.
    const qreal inset = kBorderWidth / 2.0;
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset),
                  kCornerRadius - inset, Qt::white, kBorderWidth);
}
