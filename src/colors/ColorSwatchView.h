#pragma once

#include "colors/RoundedBorder.h"
#include "platform/Color.h"

#include <QColor>
#include <QImage>
#include <QWidget>

// A plain view that shows one colour, exactly as given, with an optional rounded border drawn
// inside its bounds: the picker's selection view and the block dragged from it. It takes no
// touches itself; its parent handles them.
class ColorSwatchView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius)
public:
    explicit ColorSwatchView(QWidget *parent = nullptr);

    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // The opaque colour of what lies behind the swatch where it stays put. Given it, the swatch
    // paints its rounded corners' outsides (and, under a colour that lets it through, its whole
    // rectangle) in it first, so that a new colour repaints nothing behind it; without it (an
    // invalid colour) the corners show through.
    void setBackdropColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Paints the colour when it is opaque on a backdrop, without tracing its edge; false when it
    // cannot, having painted nothing.
    bool paintOpaqueOverBackdrop(QPainter &painter, const QRectF &bounds, double radius,
                                 const QColor &fill);

    struct Corners {
        QSize pixels;
        qreal scale = 0;
        double radius = -1;
        QColor backdrop;
        bool operator==(const Corners &) const = default;
    };
    Color m_backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    QColor m_borderColor{Qt::white};
    double m_borderWidth = 0.0;
    double m_cornerRadius = 0.0;
    QColor m_backdrop;
    // The backdrop left where the shape does not cover, as much as it does not: whole pixels.
    Corners m_corners;
    QImage m_cornersPicture;
    RoundedBorder m_border;
};
