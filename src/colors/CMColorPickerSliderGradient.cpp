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
    // Only the rows of the rounded corners need the shape smoothed; between them the strip is
    // its full width, whole pixels of the gradient that a plain fill gives alike. Each pair of
    // corners comes from a rounded rectangle just tall enough to hold them, whose corners are the
    // strip's own. Smoothing the strip's whole outline on every change of colour was the dearest
    // part of a drag on the wheel.
    const QRectF middle = bounds.adjusted(0, kCornerRadius, 0, -kCornerRadius);
    painter.fillRect(middle, gradient);
    const qreal endHeight = 2.0 * kCornerRadius;
    for (const qreal top : {0.0, bounds.height() - endHeight}) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(0, top, bounds.width(), endHeight), kCornerRadius,
                               kCornerRadius);
        painter.save();
        painter.setClipRect(top == 0.0 ? QRectF(bounds.topLeft(), middle.topRight())
                                       : QRectF(middle.bottomLeft(), bounds.bottomRight()),
                            Qt::IntersectClip);
        painter.fillPath(corners, gradient);
        painter.restore();
    }
    // The border lies inside the bounds, as a layer's border does.
    const qreal inset = kBorderWidth / 2.0;
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset),
                  kCornerRadius - inset, Qt::white, kBorderWidth);
}
