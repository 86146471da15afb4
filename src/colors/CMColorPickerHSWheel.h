#pragma once

#include "colors/ColorMath.h"
#include "platform/ui/TrackingControl.h"

#include <QColor>

class KnobView;
class QLabel;

// The hue/saturation wheel: the picture "pickerColorWheel.png" (hue round the centre, starting to
// the right and turning counter-clockwise; saturation from the centre out) on a white disc, with
// a knob on the chosen hue and saturation. Touching or dragging on the picture picks the colour
// under the finger; a contact that starts outside the picture's square is not the wheel's.
class CMColorPickerHSWheel : public TrackingControl {
    Q_OBJECT
public:
    static constexpr int kSize = 204;
    static constexpr QRect kPictureFrame{2, 2, 200, 200};

    explicit CMColorPickerHSWheel(QPoint origin, QWidget *parent = nullptr);

    QLabel *wheelImageView() const { return m_wheelImageView; }
    KnobView *wheelKnobView() const { return m_wheelKnobView; }

    colormath::HSV currentHSV() const { return m_currentHSV; }
    // Keeps hue and saturation; the stored brightness is always 1. Moves the knob there.
    void setCurrentHSV(colormath::HSV hsv, bool animated = false);
    // The opaque colour of what lies behind the wheel. Given it, the wheel paints its corners
    // outside the disc in it and covers its whole square, so that nothing behind need be
    // repainted when the knob moves; without it (an invalid colour) the corners show through.
    void setBackdropColor(const QColor &color);
    float hue() const { return m_currentHSV.h; }
    float saturation() const { return m_currentHSV.s; }
    float brightness() const { return m_currentHSV.v; }

    // A point of the wheel picture (its own coordinates) becomes the current hue and saturation;
    // sends valueChanged().
    void mapPointToColor(QPointF point);

protected:
    bool beginTrackingWithTouch(QPointF location) override;
    bool continueTrackingWithTouch(QPointF location) override;
    void endTrackingWithTouch(QPointF location) override;
    void paintEvent(QPaintEvent *event) override;
    // Arrows turn the hue and change the saturation, as a drag does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QLabel *m_wheelImageView;
    KnobView *m_wheelKnobView;
    colormath::HSV m_currentHSV;
    QColor m_backdrop;
};
