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

void CMColorPickerSliderGradient::setBackdropColor(const QColor &color)
{
    m_backdrop = color.isValid() && color.alpha() == 255 ? color : QColor();
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.isValid());
    update();
}

void CMColorPickerSliderGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // Outside the rounded shape lie only its four corner squares: the backdrop goes there, and
    // the smoothed corners blend over it as they would over what lies behind.
    if (m_backdrop.isValid()) {
        const qreal r = kCornerRadius;
        for (const QPointF corner : {bounds.topLeft(), QPointF(bounds.right() - r, bounds.top()),
                                     QPointF(bounds.left(), bounds.bottom() - r),
                                     QPointF(bounds.right() - r, bounds.bottom() - r)})
            painter.fillRect(QRectF(corner, QSizeF(r, r)), m_backdrop);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, m_keyColor.toQColor());
    gradient.setColorAt(1.0, Color::black().toQColor());
    RoundedBorder::fill(painter, bounds, kCornerRadius, gradient);
    // The border lies inside the bounds, as a layer's border does.
    const qreal inset = kBorderWidth / 2.0;
    m_border.draw(painter, bounds.size(), bounds.adjusted(inset, inset, -inset, -inset),
                  kCornerRadius - inset, Qt::white, kBorderWidth);
}
