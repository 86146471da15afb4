#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <string>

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

// The panel the sliders sit on, in the picker's dark grey.
class Panel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(34, 34, 37)); }
};

QImage rendered(QWidget &panel, qreal ratio)
{
    QImage picture(panel.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    panel.render(&picture);
    return picture;
}

// Where the style sheet puts the track's handle.
QRect handleOf(QSlider *track)
{
    // A pointer to the protected member, taken where it is public: calling it through the track
    // itself needs no cast to a type the track is not.
    struct Open : QSlider {
        using QSlider::initStyleOption;
    };
    const auto initStyleOption = &Open::initStyleOption;
    QStyleOptionSlider option;
    (track->*initStyleOption)(&option);
    return track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                          track);
}

// The track keeps the columns it drew and puts their pixels back where the same pixels lie
// beneath. Moved as a drag moves it, each move repainting the band it asks for, what it shows
// must be, pixel for pixel, what the style sheet itself draws: along the middle of the track and
// near either end, plain and showing the focus ring, at both screen ratios.
TEST(SliderLook, KeptColumnsGiveThePixelsTheStyleSheetDraws)
{
    for (const qreal ratio : {1.0, 2.0}) {
        Panel panel, reference;
        for (QWidget *p : {static_cast<QWidget *>(&panel), static_cast<QWidget *>(&reference)})
            p->resize(240, 50);
        auto *slider = new Slider(&panel);
        slider->setGeometry(10, 10, 200, 30);
        slider->setMaximum(255.0f);
        QSlider *track = slider->track();
        track->setStyleSheet(track->styleSheet() +
                             "QSlider::sub-page:horizontal { background: #ff5a4f; }");
        // The style sheet's own drawing: a plain slider with the track's sheet and place.
        auto *plain = new QSlider(Qt::Horizontal, &reference);
        plain->setGeometry(slider->geometry());
        plain->setRange(track->minimum(), track->maximum());
        plain->setStyleSheet(track->styleSheet());
        panel.show();
        reference.show();
        for (const bool ring : {false, true}) {
            for (QSlider *t : {track, plain}) {
                t->setProperty("focusRing", ring);
                t->style()->unpolish(t);
                t->style()->polish(t);
            }
            slider->setValue(128.0f);
            QImage shown = rendered(panel, ratio);
            // Steps right, left, a jump, then crawling to each end and back.
            QList<float> values{131.0f, 134.0f, 137.5f, 134.0f, 90.0f, 93.0f};
            for (float v = 60.0f; v >= 0.0f; v -= 4.0f)
                values << v;
            for (float v = 200.0f; v <= 255.0f; v += 5.0f)
                values << v << v - 2.0f;
            values << 120.0f << 123.0f;
            for (const float value : values) {
                SCOPED_TRACE("ratio " + std::to_string(ratio) + (ring ? " ring" : "") +
                             " value " + std::to_string(value));
                const QRect before = handleOf(track);
                slider->setValue(value);
                const QRect after = handleOf(track);
                // The band the track asks to repaint: both places and the handle's rim round them.
                const QRect both = before.united(after).adjusted(-3, 0, 3, 0);
                const QRect band = QRect(both.left(), 0, both.width(), track->height())
                                       .translated(track->mapTo(&panel, QPoint()));
                QPainter onto(&shown);
                panel.render(&onto, band.topLeft(), QRegion(band));
                onto.end();
                plain->setValue(track->value());
                EXPECT_TRUE(shown == rendered(reference, ratio));
            }
        }
    }
}

} // namespace
