#pragma once

#include "colors/RoundedBorder.h"
#include "platform/Color.h"

#include <QWidget>

// The strip behind the brightness slider's knob: a vertical gradient from the key colour at the
// top to opaque black at the bottom, with rounded corners and a thin white border. Takes no
// touches.
class CMColorPickerSliderGradient : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 4.0;
    static constexpr qreal kBorderWidth = 1.0;

    explicit CMColorPickerSliderGradient(const QRect &frame, QWidget *parent = nullptr);

    Color keyColor() const { return m_keyColor; }
    // Changes at once, never animated.
    void setKeyColor(const Color &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Color m_keyColor = Color::white();
    RoundedBorder m_border;
};
