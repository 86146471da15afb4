// The wheel, the brightness strip and the selection swatch, told the colour behind them, paint
// their whole rectangles and the screen stops painting its grey under them. Over whatever the
// window last held there, they must give the very pixels they gave drawn over the grey.
#include "colors/CMColorPickerHSWheel.h"
#include "colors/CMColorPickerSliderGradient.h"
#include "colors/ColorSwatchView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

// The grey the screen paints under the controls. Every opaque control below is told this same
// colour, so its pixels can be checked against the see-through version drawn over it.
const QColor kPanelGrey(34, 34, 37);

// The image's pixel size is its point size times the ratio, and the ratio is set on it so that
// painting happens in points. The strip's 35 by 207 points at ratio 3 give 105 by 621 pixels, all
// one colour.
QImage canvas(QSize points, qreal ratio, QImage::Format format, const QColor &color)
{
    QImage image(points * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(color);
    return image;
}

} // namespace

TEST(BackdropLook, OpaqueControlsOverStalePixelsMatchThemDrawnOverTheGrey)
{
    // It is declared first, so it outlives every wheel made below.
    QWidget screen; // the wheel takes its pictures' scale from the screen it is on
    const QPoint at(5, 3);
    struct Case {
        const char *name;
        // make is called once with false, for the control drawn over the grey, and once with true,
        // for the same control told its backdrop. The two results differ only by that call.
        std::function<std::unique_ptr<QWidget>(bool backdrop)> make;
        QRegion part; // the part repainted, in the control's points; empty for all of it
    } cases[] = {
        {"the strip",
         [](bool backdrop) {
             auto strip = std::make_unique<CMColorPickerSliderGradient>(QRect(0, 0, 26, 200));
             strip->setKeyColor(Color(0.3f, 0.8f, 0.2f, 1.0f));
             if (backdrop)
                 strip->setBackdropColor(kPanelGrey);
             return strip;
         },
         {}},
        {"the selection",
         [](bool backdrop) {
             auto swatch = std::make_unique<ColorSwatchView>();
             swatch->resize(64, 64);
             swatch->setBackgroundColor(Color(0.9f, 0.3f, 0.1f, 1.0f));
             swatch->setBorderWidth(2.0);
             swatch->setCornerRadius(6.0);
             if (backdrop)
                 swatch->setBackdropColor(kPanelGrey);
             return swatch;
         },
         {}},
        {"a narrow swatch, round to its half",
         [](bool backdrop) {
             auto swatch = std::make_unique<ColorSwatchView>();
             swatch->resize(37, 23);
             swatch->setBackgroundColor(Color(0.2f, 0.7f, 0.4f, 1.0f));
             swatch->setBorderColor(QColor(250, 200, 10));
             swatch->setBorderWidth(1.5);
             swatch->setCornerRadius(40.0);
             if (backdrop)
                 swatch->setBackdropColor(kPanelGrey);
             return swatch;
         },
         {}},
        {"a selection the grey shows through",
         [](bool backdrop) {
             auto swatch = std::make_unique<ColorSwatchView>();
             swatch->resize(64, 64);
             swatch->setBackgroundColor(Color(0.2f, 0.4f, 0.9f, 0.5f));
             swatch->setBorderWidth(2.0);
             swatch->setCornerRadius(6.0);
             if (backdrop)
                 swatch->setBackdropColor(kPanelGrey);
             return swatch;
         },
         {}},
    };
    // The wheel and the second strip are makers of their own, so the partial cases can use one
    // maker with several regions.
    const auto wheel = [&screen](bool backdrop) {
        auto made = std::make_unique<CMColorPickerHSWheel>(QPoint(0, 0), &screen);
        // The wheel is detached right after it is built, so only the unique_ptr owns it; its
        // constructor has already had the screen widget.
        made->setParent(nullptr);
        made->setCurrentHSV({0.3f, 0.7f, 1.0f});
        if (backdrop)
            made->setBackdropColor(kPanelGrey);
        return made;
    };
    // A second strip with another key colour, for repaints of the knob's place at each of its
    // ends.
    const auto strip = [](bool backdrop) {
        auto made = std::make_unique<CMColorPickerSliderGradient>(QRect(0, 0, 26, 200));
        made->setKeyColor(Color(0.9f, 0.2f, 0.6f, 1.0f));
        if (backdrop)
            made->setBackdropColor(kPanelGrey);
        return made;
    };
    // The regions are in the control's points. The strip is 200 points high, so (0, 185, 26, 15)
    // covers its last 15 rows and (0, 0, 26, 12) its first 12, across its corners.
    const Case partly[] = {
        {"the knob's place over the strip's bottom corners", strip, QRegion(0, 185, 26, 15)},
        {"the knob's place over the strip's top corners", strip, QRegion(0, 0, 26, 12)},
        {"the whole wheel", wheel, {}},
        {"a knob's place across the wheel's rim", wheel, QRegion(150, 150, 40, 40)},
        {"a knob's place inside the disc", wheel, QRegion(80, 80, 40, 40)},
        {"a corner outside the disc", wheel, QRegion(0, 0, 20, 20)},
    };
    // These are pointers into both arrays, which last to the end of the test, so a single loop
    // runs all ten cases.
    std::vector<const Case *> all;
    for (const Case &c : cases)
        all.push_back(&c);
    for (const Case &c : partly)
        all.push_back(&c);
    for (const Case *c : all) {
        // Each case runs at three ratios and in two formats, one with alpha and one without: six
        // pairs of renders per case.
        for (qreal ratio : {1.0, 2.0, 3.0})
        for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            SCOPED_TRACE(testing::Message() << c->name << " at ratio " << ratio << ", format "
                                            << int(format));
            const std::unique_ptr<QWidget> seeThrough = c->make(false);
            const std::unique_ptr<QWidget> opaque = c->make(true);
            // Told its backdrop, the control must set an opaque paint event, so the screen does
            // not paint its grey under it.
            EXPECT_TRUE(opaque->testAttribute(Qt::WA_OpaquePaintEvent));
            // The area is the control at the offset plus 4 points past its far edges. For the
            // 64-point swatch that is 73 by 71 points.
            const QSize area = seeThrough->size() + QSize(at.x() + 4, at.y() + 4);
            QImage onGrey = canvas(area, ratio, format, kPanelGrey);
            // Without DrawWindowBackground, only what the control paints itself reaches the image.
            // An empty region renders the whole control.
            seeThrough->render(&onGrey, at, c->part, QWidget::DrawChildren);
            // Stale pixels of another screen where the control lies.
            QImage onStale = canvas(area, ratio, format, kPanelGrey);
            {
                QPainter painter(&onStale);
                // Magenta fills exactly the control's rectangle, so any pixel the opaque control
                // leaves unpainted shows magenta and breaks the comparison.
                painter.fillRect(QRect(at, opaque->size()), QColor(255, 0, 200));
            }
            // Past the control's rectangle, onStale is still grey, just like onGrey.
            opaque->render(&onStale, at, c->part, QWidget::DrawChildren);
            if (!c->part.isEmpty()) {
                // A part renders with its corner at the offset; around it both keep what they
                // had, so the part alone is compared.
                const QRect device(QRectF(QPointF(at) * ratio,
                                          QSizeF(c->part.boundingRect().size()) * ratio)
                                       .toRect());
                // The compared rectangle is the part's size placed at the offset, in device
                // pixels. At ratio 2, the strip's bottom part of 26 by 15 points at offset (5, 3)
                // gives QRect(10, 6, 52, 30).
                EXPECT_TRUE(onGrey.copy(device) == onStale.copy(device));
            } else {
                // When the whole control is rendered, the whole images must match, margins
                // included.
                EXPECT_TRUE(onGrey == onStale);
            }
        }
    }
}
