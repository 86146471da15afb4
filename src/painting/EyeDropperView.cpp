/*
 * Paints the loupe into a fixed square, translucent widget that ignores the mouse; each paint
 * draws the rings afresh from the current dropper colour.
 */
#include "painting/EyeDropperView.h"

#include <QPainter>

EyeDropperView::EyeDropperView(QWidget *parent) : QWidget(parent)
{
    setGeometry(0, 0, Size, Size);
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse events pass through to whatever lies beneath the loupe.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EyeDropperView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The middle of the 150-pixel square; the cross hair leaves the pixel at 75,75 clear.
    const QPointF centre(75.0, 75.0);
    auto circle = [&](const QColor &color, qreal width, qreal radius) {
        painter.setPen(QPen(color, width));
        painter.drawEllipse(centre, radius, radius);
    };
    if (m_dropperColor)
        circle(m_dropperColor->toQColor(), 20.0, 65.0);
    circle(Qt::white, 3.0, 73.0);
    circle(Qt::white, 1.0, 54.5);
    // Cross hair in two halves each way, so that the centre pixel stays clear.
    for (const QRectF &bar : {QRectF(75, 60, 1, 15), QRectF(75, 76, 1, 14), QRectF(60, 75, 15, 1),
                              QRectF(76, 75, 14, 1)})
        painter.fillRect(bar, Qt::white);
    // Thin, translucent gray lines trace near the edges of the white rings and the colour band.
    const QColor gray = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f);
    circle(gray, 1.0, 74.5);
    circle(gray, 1.0, 71.0);
    circle(gray, 1.0, 55.0);
}
