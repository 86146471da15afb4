#pragma once

#include "platform/Color.h"

#include <QWidget>

class CMColorPickerBrightnessSlider;
class CMColorPickerHSWheel;

// The colour picker control: the hue/saturation wheel with the brightness slider beside it,
// always 300 x 238 points. The selected colour is the wheel's hue and saturation at the slider's
// brightness; setting it moves both (a grey or black resets the wheel to the centre). Sends
// valueChanged() only when the user changes it.
class CMColorPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{300, 238};

    explicit CMColorPicker(QPoint origin, QWidget *parent = nullptr);

    // Keeps the origin; the size is always kSize.
    void setFrame(const QRect &frame);

    CMColorPickerHSWheel *colorWheel() const { return m_colorWheel; }
    CMColorPickerBrightnessSlider *brightnessSlider() const { return m_brightnessSlider; }

    Color selectedColor() const { return m_selectedColor; }
    // Animated, the knobs glide to their places.
    void setSelectedColor(const Color &color, bool animated = false);
    // The opaque colour the picker lies on: the wheel and the brightness strip then cover their
    // rectangles wholly, and a drag repaints nothing behind them.
    void setBackdropColor(const QColor &color);

signals:
    void valueChanged();

public slots:
    void colorWheelColorChanged();
    void brightnessChanged();

private:
    void setup();
    void takeUserColor();

    CMColorPickerHSWheel *m_colorWheel = nullptr;
    CMColorPickerBrightnessSlider *m_brightnessSlider = nullptr;
    Color m_selectedColor;
};
