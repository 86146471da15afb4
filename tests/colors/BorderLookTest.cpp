// The swatch and the brightness strip copy their borders from a picture stroked once; on the
// screen's grey, at the screen ratios, that must give the pixels of stroking them in place, as
// they were drawn before.
#include "colors/CMColorPickerSliderGradient.h"
#include "colors/ColorSwatchView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

namespace {

// The grey every image starts as, standing for the screen behind the controls.
const QColor kPanelGrey(34, 34, 37);

// Draws the reference swatch: a rounded fill with its border stroked in place, for comparison with
// the copied border.
void strokedSwatch(QPainter &painter, QSizeF size, const Color &fill, const QColor &border,
                   double width, double cornerRadius)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);
    // The radius never exceeds half the shorter side. The 37 by 23 swatch asks for 40 and gets
    // 11.5.
    const double radius = std::min({cornerRadius, bounds.width() / 2.0, bounds.height() / 2.0});
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, fill.toQColor());
    // The pen is centred on its path, so the border's rectangle is inset by half the width to keep
    // the stroke inside the bounds. A width of 1.5 insets it by 0.75.
    const double inset = width / 2.0;
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    // The stroked rectangle's radius shrinks by the same inset, from 11.5 to 10.75 for the narrow
    // swatch, and it is kept from going below zero.
    const double inner = std::max(0.0, radius - inset);
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), inner, inner);
}

// Draws the reference strip: a vertical gradient from the key colour at the top to black at the
// bottom, in a rounded shape, with a white border using the strip's own width and corner radius.
void strokedStrip(QPainter &painter, QSizeF size, const Color &key)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, key.toQColor());
    gradient.setColorAt(1.0, Color::black().toQColor());
    constexpr qreal corner = CMColorPickerSliderGradient::kCornerRadius;
    constexpr qreal width = CMColorPickerSliderGradient::kBorderWidth;
    QPainterPath shape;
    shape.addRoundedRect(bounds, corner, corner);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(Qt::white, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2),
                            corner - width / 2, corner - width / 2);
}

// A grey image of the given points at the given ratio, so it has points times ratio pixels on each
// side.
QImage panel(QSize points, qreal ratio, QImage::Format format)
{
    QImage image(points * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(kPanelGrey);
    return image;
}

} // namespace

TEST(BorderLook, CopiedBordersGiveThePixelsOfBordersStrokedInPlace)
{
    const QPoint at(7, 5); // off the image's corner, as a widget sits in its window
    struct Case {
        const char *name;
        QSize size;
        std::function<void(QWidget &)> setUp;
        // Draws the same control directly, in the same painter coordinates the widget renders at.
        std::function<void(QPainter &)> stroked;
    } cases[] = {
        {"the selection", {64, 64},
         [](QWidget &w) {
             auto &s = static_cast<ColorSwatchView &>(w);
             s.setBackgroundColor(Color(0.9f, 0.3f, 0.1f, 1.0f));
             s.setBorderColor(Qt::white);
             s.setBorderWidth(2.0);
             s.setCornerRadius(6.0);
         },
         [](QPainter &p) {
             strokedSwatch(p, {64, 64}, Color(0.9f, 0.3f, 0.1f, 1.0f), Qt::white, 2.0, 6.0);
         }},
        {"a narrow swatch, round to its half, odd border", {37, 23},
         [](QWidget &w) {
             auto &s = static_cast<ColorSwatchView &>(w);
             s.setBackgroundColor(Color(0.2f, 0.7f, 0.4f, 1.0f));
             s.setBorderColor(QColor(250, 200, 10));
             s.setBorderWidth(1.5);
             s.setCornerRadius(40.0);
         },
         [](QPainter &p) {
             strokedSwatch(p, {37, 23}, Color(0.2f, 0.7f, 0.4f, 1.0f), QColor(250, 200, 10), 1.5,
                           40.0);
         }},
        {"the brightness strip", {26, 200},
         [](QWidget &w) {
             static_cast<CMColorPickerSliderGradient &>(w).setKeyColor(
                 Color(0.3f, 0.5f, 1.0f, 1.0f));
         },
         [](QPainter &p) { strokedStrip(p, {26, 200}, Color(0.3f, 0.5f, 1.0f, 1.0f)); }},
    };
    for (const Case &c : cases) {
        for (qreal ratio : {1.0, 2.0, 3.0}) {
            for (QImage::Format format :
                 {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
                SCOPED_TRACE(testing::Message() << c.name << " at ratio " << ratio << ", format "
                                                << int(format));
                std::unique_ptr<QWidget> widget;
                // Only the strip case is 26 by 200, so the size picks the widget type, and that
                // type matches the cast in the case's set-up.
                if (c.size == QSize(26, 200))
                    widget = std::make_unique<CMColorPickerSliderGradient>(QRect({0, 0}, c.size));
                else
                    widget = std::make_unique<ColorSwatchView>();
                // This sizes the swatch; the strip is given the same size it was built with.
                widget->resize(c.size);
                c.setUp(*widget);
                // The area is the control at the offset plus 3 points of grey past its far edges.
                const QSize area = c.size + QSize(at.x() + 3, at.y() + 3);
                // Drawn once before, so that the copy compared comes from the kept picture.
                QImage first = panel(area, ratio, format);
                // This first render makes the picture that the widget keeps.
                widget->render(&first, at, QRegion(), QWidget::DrawChildren);
                QImage copied = panel(area, ratio, format);
                // Compared with the first render, so a copy from the kept picture must give the
                // same pixels as the drawing it came from.
                widget->render(&copied, at, QRegion(), QWidget::DrawChildren);
                EXPECT_TRUE(first == copied);
                QImage stroked = panel(area, ratio, format);
                {
                    QPainter painter(&stroked);
                    // The painter works in points on an image whose ratio is set, so the reference
                    // lands on the same device pixels as the widget rendered at the offset.
                    painter.translate(at);
                    c.stroked(painter);
                }
                // Exact equality: the copied border must give the stroked pixels at every ratio
                // and in both formats, antialiased edges included.
                EXPECT_TRUE(copied == stroked);
            }
        }
    }
}
