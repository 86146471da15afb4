/*
 * Joins a hue/saturation wheel at (16, 16) and a brightness slider at (240, 0) and keeps the
 * stored colour in step with both. setSelectedColor converts RGB to HSV, moves the wheel to hue
 * and saturation and the slider to brightness, and gives the strip the full-brightness hue as its
 * key colour, sending no signal. A user change in either child runs takeUserColor, which
 * recombines both, stores the result through setSelectedColor, then emits valueChanged.
 */
#include "colors/CMColorPicker.h"

#include "colors/CMColorPickerBrightnessSlider.h"
#include "colors/CMColorPickerHSWheel.h"
#include "colors/CMColorPickerSliderGradient.h"
#include "colors/ColorMath.h"
#include "platform/ui/Accessibility.h"

CMColorPicker::CMColorPicker(QPoint origin, QWidget *parent) : QWidget(parent)
{
    setGeometry(QRect(origin, QSize(0, 0)));
    setup();
}

void CMColorPicker::setFrame(const QRect &frame)
{
    setGeometry(QRect(frame.topLeft(), kSize));
}

void CMColorPicker::setup()
{
    // The constructor gave a zero size; this keeps the origin and applies kSize before the
    // children are placed.
    setFrame(geometry());
    setAttribute(Qt::WA_NoSystemBackground);
    Accessibility::describe(this, QStringLiteral("色轮和亮度"), QAccessible::Grouping);
    m_colorWheel = new CMColorPickerHSWheel(QPoint(16, 16), this);
    connect(m_colorWheel, &TrackingControl::valueChanged, this,
            &CMColorPicker::colorWheelColorChanged);
    m_brightnessSlider = new CMColorPickerBrightnessSlider(QRect(240, 0, 38, 236), this);
    connect(m_brightnessSlider, &TrackingControl::valueChanged, this,
            &CMColorPicker::brightnessChanged);
    // White has saturation 0 and brightness 1, so the wheel's knob starts at the centre and the
    // slider's at its top.
    setSelectedColor(Color::white());
}

void CMColorPicker::setSelectedColor(const Color &color, bool animated)
{
    m_selectedColor = color;
    // Every colour of the app is red, green, blue and alpha: its first three components.
    const colormath::HSV hsv = colormath::hsvFromRgb(color.red, color.green, color.blue);
    m_colorWheel->setCurrentHSV(hsv, animated);
    m_brightnessSlider->setValue(hsv.v, animated);
    m_brightnessSlider->setKeyColor(colormath::colorWithHue(hsv.h, hsv.s, 1.0f, 1.0f));
}

void CMColorPicker::setBackdropColor(const QColor &color)
{
    m_colorWheel->setBackdropColor(color);
    m_brightnessSlider->gradient()->setBackdropColor(color);
}

void CMColorPicker::takeUserColor()
{
    const colormath::HSV wheel = m_colorWheel->currentHSV();
    // The result is always opaque, whatever alpha the previous colour had.
    setSelectedColor(colormath::colorWithHue(wheel.h, wheel.s, m_brightnessSlider->value(), 1.0f));
    emit valueChanged();
}

void CMColorPicker::colorWheelColorChanged()
{
    takeUserColor();
}

void CMColorPicker::brightnessChanged()
{
    takeUserColor();
}
