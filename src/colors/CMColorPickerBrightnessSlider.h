#pragma once

#include "platform/Color.h"
#include "platform/ui/TrackingControl.h"

class CMColorPickerSliderGradient;
class KnobView;

// The vertical brightness slider beside the wheel: a gradient strip from the wheel's colour down
// to black and a knob. Value 1 puts the knob 20 points below the top, 0 20 points above the
// bottom; a touch anywhere on the slider sets the value of its height (clamped) and so does lifting
// the finger.
class CMColorPickerBrightnessSlider : public TrackingControl {
    Q_OBJECT
public:
    static constexpr int kMargin = 20;

    explicit CMColorPickerBrightnessSlider(const QRect &frame, QWidget *parent = nullptr);

    CMColorPickerSliderGradient *gradient() const { return m_gradient; }
    KnobView *sliderKnobView() const { return m_sliderKnobView; }

    float value() const { return m_value; }
    // Clamped to 0 .. 1; moves the knob. Sends nothing.
    void setValue(float value, bool animated = false);
    void setKeyColor(const Color &color);

    // A point of the slider becomes the value; sends valueChanged().
    void mapPointToBrightness(QPointF point);

protected:
    bool beginTrackingWithTouch(QPointF location) override;
    bool continueTrackingWithTouch(QPointF location) override;
    void endTrackingWithTouch(QPointF location) override;
    // Arrows and Page Up/Down move the knob, as a drag does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CMColorPickerSliderGradient *m_gradient;
    KnobView *m_sliderKnobView;
    float m_value = 0.0f;
};
