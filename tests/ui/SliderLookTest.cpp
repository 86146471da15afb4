#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSlider>
#include <QWidget>

namespace {

// The knob is a round 22-point disc: drawn whole, it is as tall as it is wide, at the slider
// heights the panels use and at either end of the track.
TEST(SliderLook, TheKnobIsDrawnWholeNotCutFlat)
{
    for (int height : {30, 24}) {
        for (float value : {0.0f, 100.0f}) {
            SCOPED_TRACE(std::to_string(height) + " " + std::to_string(value));
            QWidget panel;
            panel.resize(240, 60);
            auto *slider = new Slider(&panel);
            slider->setMinimum(0.0f);
            slider->setMaximum(100.0f);
            slider->setValue(value);
            slider->setGeometry(10, 10, 196, height);
            panel.show();
            QImage picture(slider->size(), QImage::Format_ARGB32);
            picture.fill(Qt::black);
            slider->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            // The knob's light face: its extent in each direction.
            int top = picture.height(), bottom = -1, left = picture.width(), right = -1;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qGray(picture.pixel(x, y)) > 200) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(bottom, 0) << "a knob is drawn";
            const int tall = bottom - top + 1, wide = right - left + 1;
            EXPECT_GE(tall, 18);
            EXPECT_LE(std::abs(tall - wide), 2) << tall << " x " << wide;
        }
    }
}

} // namespace
