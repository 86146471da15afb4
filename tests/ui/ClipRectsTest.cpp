#include "platform/ui/ClipRects.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

namespace {

const QColor kBackdrop(90, 100, 110);

// A see-through picture with smooth ramps, so that sampling and blending both show.
QImage picture(qreal ratio)
{
    QImage image(QSize(70, 50) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, 70, 50);
    ramp.setColorAt(0, QColor(255, 0, 0, 255));
    ramp.setColorAt(1, QColor(0, 80, 255, 110));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ramp);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 68, 48));
    return image;
}

// What a repaint of the painting and a stamp draws: the board's fill and pictures copied pixel
// for pixel (a picture of the screen's scale, moved only).
void drawScene(QPainter &painter, const QTransform &place)
{
    painter.setWorldTransform(place);
    painter.fillRect(QRectF(0, 0, 60, 40), QColor(240, 230, 120, 200));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage stamp = picture(painter.device()->devicePixelRatioF());
    painter.drawImage(QPointF(5, 5), stamp);
    painter.drawImage(QPointF(30.25, 21.5), stamp);
}

// Paints the scene on a grey backdrop with the given region as the paint event's clip,
// split or not.
QImage paint(qreal ratio, const QRegion &deviceRegion, const QTransform &place, bool split,
             int *calls = nullptr)
{
    QImage image(QSize(120, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kBackdrop);
    image.paintEngine()->setSystemClip(deviceRegion);
    QPainter painter(&image);
    if (split) {
        ClipRects::forEach(painter, [&](const QRect &) {
            drawScene(painter, place);
            if (calls)
                ++*calls;
        });
    } else {
        drawScene(painter, place);
    }
    painter.end();
    return image;
}

} // namespace

// Split along the rectangles of the region, every pixel comes out as one drawing under the
// whole region, and a full repaint, leave it.
TEST(ClipRects, DrawingRectangleByRectangleLeavesThePixelsOneDrawingLeaves)
{
    const struct {
        qreal ratio;
        QTransform place;
    } cases[] = {
        {1.0, QTransform::fromTranslate(10, 12)},
        {2.0, QTransform::fromTranslate(10.5, 12.25)},
        {2.0, QTransform::fromTranslate(-7.3, 20.6)},
        {1.0, QTransform::fromTranslate(33.5, -4.5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.place.dx());
        // Where a stamp was and where it is: three bands, in device pixels.
        const QRegion region = QRegion(QRect(QPoint(20, 16), QSize(90, 70) * c.ratio / 1.5)) +
                               QRect(QPoint(34, 30) * c.ratio, QSize(90, 70) * c.ratio / 1.5);
        ASSERT_EQ(region.rectCount(), 3);
        int calls = 0;
        const QImage split = paint(c.ratio, region, c.place, true, &calls);
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(split, paint(c.ratio, region, c.place, false));
        QImage full = paint(c.ratio, QRegion(), c.place, false);
        for (int y = 0; y < full.height(); ++y) {
            for (int x = 0; x < full.width(); ++x) {
                if (!region.contains(QPoint(x, y)))
                    full.setPixelColor(x, y, kBackdrop);
            }
        }
        EXPECT_EQ(split, full);
        EXPECT_NE(split, paint(c.ratio, QRegion(QRect(0, 0, 1, 1)), c.place, false))
            << "the scene shows";
    }
}

// Only a picture moved without turn or scale may be split.
TEST(ClipRects, OnlyAPictureMovedWithoutTurnOrScaleCopiesPixelForPixel)
{
    const struct {
        QTransform toDevice;
        qreal pictureRatio;
        bool copies;
    } cases[] = {
        {QTransform::fromTranslate(3.5, -2), 1.0, true},
        {QTransform::fromScale(2, 2).translate(7, 9), 2.0, true},
        {QTransform::fromScale(2, 2), 1.0, false},
        {QTransform::fromScale(1.6, 1.6), 2.0, false},
        {QTransform().rotate(15), 1.0, false},
        {QTransform().rotate(180), 1.0, false},
        {QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1), 1.0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipRects::copiesPixelForPixel(c.toDevice, c.pictureRatio), c.copies)
            << c.toDevice.m11() << " " << c.toDevice.m12() << " " << c.pictureRatio;
}

// A single rectangle, or no region at all, is drawn once as it comes.
TEST(ClipRects, OneRectangleOrNoneIsDrawnOnce)
{
    for (const QRegion &region : {QRegion(QRect(5, 5, 50, 40)), QRegion()}) {
        int calls = 0;
        const QTransform place = QTransform::fromTranslate(3, 4);
        EXPECT_EQ(paint(1.0, region, place, true, &calls), paint(1.0, region, place, false));
        EXPECT_EQ(calls, 1);
    }
}
