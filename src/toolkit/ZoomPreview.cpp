/*
 * Draws a translucent dark rounded box with a white border and puts a bold, white, centred label
 * in it that shows the zoom as a whole percentage; mouse events pass through the box to what lies
 * beneath.
 */
#include "toolkit/ZoomPreview.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

ZoomPreview::ZoomPreview(const QRect &frame, QWidget *parent) : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lbScale = new QLabel(this);
    m_lbScale->setGeometry(0, 7, 80, 20);
    m_lbScale->setAlignment(Qt::AlignCenter);
    QFont font = m_lbScale->font();
    font.setBold(true);
    font.setPixelSize(18);
    m_lbScale->setFont(font);
    m_lbScale->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

QString ZoomPreview::textForScale(float scale)
{
    // The scale is capped at 16, and anything under 0.8 shows as 80: 0.5 gives "80%", 1.25 gives
    // "125%" and 20 gives "1600%".
    const float s = std::min(scale, 16.0f);
    const double value = static_cast<double>(s) < 0.8 ? 80.0 : static_cast<double>(s) * 100.0;
    return QString::asprintf("%0.0f%s", value, "%");
}

void ZoomPreview::updateScale(float scale)
{
    m_lbScale->setText(textForScale(scale));
}

void ZoomPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.0));
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6.0, 6.0);
}
