/*
 * Runs the vertical brightness slider: a gradient strip inset 6 points at the sides and 18 at the
 * top and bottom, with a knob raised above it. m_value, clamped to 0..1, is the one stored value;
 * setValue only moves the knob, while touches and keys call setValue and then emit valueChanged.
 * Touch heights and knob positions share one mapping, with kMargin at each end.
 */
#include "colors/CMColorPickerBrightnessSlider.h"

#include "colors/CMColorPickerSliderGradient.h"
#include "colors/ColorMath.h"
#include "colors/KnobView.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Images.h"
#include "platform/ui/ViewScreen.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

CMColorPickerBrightnessSlider::CMColorPickerBrightnessSlider(const QRect &frame, QWidget *parent)
    : TrackingControl(parent)
{
    setGeometry(frame);
    m_gradient = new CMColorPickerSliderGradient(QRect(6, 18, 26, frame.height() - 2 * 18), this);
    m_sliderKnobView = new KnobView(
        Images::named(QStringLiteral("colorPickerKnob.png"), ViewScreen::of(parent).scale()), this);
    m_sliderKnobView->raise();
    setValue(0.0f);
    setKeyColor(Color::white());
    Accessibility::describe(this, QStringLiteral("亮度"), QAccessible::Slider, true);
    setFocusPolicy(Qt::StrongFocus);
}

void CMColorPickerBrightnessSlider::keyPressEvent(QKeyEvent *event)
{
    // Twenty steps cover the range; setValue's clamp stops a step beyond 0 or 1, though
    // valueChanged is still sent.
    constexpr float kStep = 0.05f;
    float target = m_value;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        target += kStep;
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        target -= kStep;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_End:
        target = 1.0f;
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Home:
        target = 0.0f;
        break;
    default:
        // Keys not listed go to the base handler; the value stays and nothing is sent.
        TrackingControl::keyPressEvent(event);
        return;
    }
    event->accept();
    setValue(target);
    emit valueChanged();
}

void CMColorPickerBrightnessSlider::focusInEvent(QFocusEvent *event)
{
    // The focus frame depends on focus, so each change repaints.
    update();
    TrackingControl::focusInEvent(event);
}

void CMColorPickerBrightnessSlider::focusOutEvent(QFocusEvent *event)
{
    update();
    TrackingControl::focusOutEvent(event);
}

void CMColorPickerBrightnessSlider::paintEvent(QPaintEvent *)
{
    // The keyboard focus shows as a frame round the strip.
    if (!FocusRing::shows(this))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(77, 163, 255), 2.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

void CMColorPickerBrightnessSlider::setValue(float value, bool animated)
{
    m_value = std::clamp(value, 0.0f, 1.0f);
    const QSizeF knob = m_sliderKnobView->size();
    // Height 236 gives travel 196: value 1 centres the knob 20 points from the top, 0.5 at 118, 0
    // at 216, 20 from the bottom; across, the knob is centred.
    const double travel = double(height() - 2 * kMargin);
    const QPoint origin(
        int(colormath::nearest((width() - knob.width()) / 2.0)),
        int(colormath::nearest(double(1.0f - m_value) * travel - knob.height() / 2.0)) + kMargin);
    m_sliderKnobView->moveOrigin(origin, animated);
}

void CMColorPickerBrightnessSlider::setKeyColor(const Color &color)
{
    m_gradient->setKeyColor(color);
}

void CMColorPickerBrightnessSlider::mapPointToBrightness(QPointF point)
{
    const double travel = double(height() - 2 * kMargin);
    // The inverse of setValue's mapping: y 118 gives 0.5, and y 0 gives about 1.1, which setValue
    // clamps to 1.
    setValue(float(1.0 - (point.y() - kMargin) / travel));
    emit valueChanged();
}

bool CMColorPickerBrightnessSlider::beginTrackingWithTouch(QPointF location)
{
    mapPointToBrightness(location);
    // Accepted wherever the contact starts, unlike the wheel, which refuses one outside its
    // picture.
    return true;
}

bool CMColorPickerBrightnessSlider::continueTrackingWithTouch(QPointF location)
{
    mapPointToBrightness(location);
    return true;
}

void CMColorPickerBrightnessSlider::endTrackingWithTouch(QPointF location)
{
    // The release point sets the value once more and sends valueChanged again.
    continueTrackingWithTouch(location);
}
