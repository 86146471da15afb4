#pragma once

#include "colors/RoundedBorder.h"
#include "platform/Color.h"

#include <QImage>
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
    // The opaque colour of what lies behind the strip. Given it, the strip paints its rounded
    // corners' outsides in it and covers its whole rectangle, so that a new key colour repaints
    // nothing behind it; without it (an invalid colour) the corners show through.
    void setBackdropColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Paints the gradient on the backdrop without tracing its rounded edge; false when it
    // cannot, having painted nothing.
    bool paintCornersFromCoverage(QPainter &painter, const QRectF &bounds, const QBrush &gradient);

    Color m_keyColor = Color::white();
    QColor m_backdrop;
    QImage m_coverage; // the shape's coverage, in whole pixels, as alpha
    qreal m_coverageScale = 0;
    RoundedBorder m_border;
};
