/*
 * Draws a checkable QAbstractButton as a rounded track with a round knob. The base class handles
 * clicks, Space and toggled(), and paintEvent only reads isChecked, isDown and the focus ring.
 */
#include "platform/ui/Switch.h"

#include "platform/ui/FocusRing.h"

#include <QPainter>

Switch::Switch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize Switch::sizeHint() const
{
    return {52, 24};
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the 2 px focus pen inside the widget, and half the height as radius
    // makes the ends round.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;
    p.setPen(FocusRing::shows(this) ? QPen(QColor(0x3b, 0x82, 0xf6), 2.0)
                                    : QPen(QColor(0, 0, 0, 40), 1.0));
    p.setBrush(isChecked() ? QColor(0x34, 0xc7, 0x59) : QColor(0xe5, 0xe5, 0xea));
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4.0;
    // With the default 52x24 size, the track is 50x22 from x 1 and the knob is 18 wide: on, it
    // sits at 51 - 2 - 18 = 31, and off, at 3.
    const qreal x = isChecked() ? track.right() - 2.0 - knob : track.left() + 2.0;
    p.setPen(QPen(QColor(0, 0, 0, 50), 0.5));
    p.setBrush(isDown() ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));
}
