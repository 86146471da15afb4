#include "StampFixture.h"

#include "platform/ui/ZoomingScrollView.h"
#include "stamps/StampViewController.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// A stamp with every kind of pixel a piecewise repaint could get wrong: opaque, half see-through,
// clear, sharp edges and smooth ramps, at the given screen scale.
QImage detailedPicture(QSize points, qreal scale)
{
    QImage image(points * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ramp(0, 0, points.width(), points.height());
    ramp.setColorAt(0, QColor(255, 0, 0, 255));
    ramp.setColorAt(0.5, QColor(0, 160, 40, 90));
    ramp.setColorAt(1, QColor(20, 20, 255, 200));
    painter.setBrush(ramp);
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
    painter.drawEllipse(QRectF(QPointF(2, 2), QSizeF(points) - QSizeF(4, 4)));
    painter.fillRect(QRectF(points.width() * 0.3, 3, 3, points.height() - 6), Qt::yellow);
    return image;
}

class StampMoveLook : public StampFixture {};

} // namespace

// Dragged, zoomed and turned over a painting, the overlay repaints only pieces of the window at
// each move; what the window then shows is what a full repaint of it draws: no trace of the
// stamp's old places, no piece missing, the painting under it whole.
TEST_F(StampMoveLook, WhatAMovedStampLeavesOnScreenIsWhatAFullRepaintDraws)
{
    open();
    QWindow *handle = window->windowHandle();
    // A stroke on the painting, under where the stamp will go.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    for (int i = 1; i <= 20; ++i)
        QTest::mouseMove(handle, QPoint(30 + i * 12, 60 + i * 9));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(270, 240));
    QCoreApplication::processEvents();

    showStampTab();
    overlay->view()->show();
    overlay->resetImageViewWithImage(detailedPicture({90, 70}, 1.0));
    QTest::qWait(50);
    const auto shown = [&] {
        QCoreApplication::processEvents();
        return handle->screen()
            ->grabWindow(handle->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn = [&] {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto drag = [&](QPoint from, QPoint step, int steps) {
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(handle, from + step * i);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + step * steps);
    };
    const QPoint centre = overlay->boxFrame().center().toPoint();
    const QImage before = shown();

    drag(centre, QPoint(7, 5), 12);
    const QImage moved = shown();
    EXPECT_NE(moved, before) << "the stamp moved";
    EXPECT_EQ(moved, drawn());

    // Smaller and turned, then dragged past the window's left edge and back.
    QWidget *focus = overlay->scrollView();
    QTest::keyClick(focus, Qt::Key_Minus);
    QTest::keyClick(focus, Qt::Key_BracketRight);
    QTest::keyClick(focus, Qt::Key_BracketRight);
    const QPoint turnedCentre = overlay->boxFrame().center().toPoint();
    drag(turnedCentre, QPoint(-13, 3), 14);
    drag(turnedCentre + QPoint(-13, 3) * 14, QPoint(9, -4), 6);
    EXPECT_EQ(shown(), drawn());
}
