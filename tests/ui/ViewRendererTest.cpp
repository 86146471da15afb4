/*
 * Tests that ViewRenderer's image, view, scene and item rendering produce images sized in points
 * times the scale, carrying that scale as their device pixel ratio. Results are checked through
 * TestSupport's pixel reads and opaque-pixel counts.
 */
#include "TestSupport.h"
#include "platform/ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QWidget>

using testsupport::Argb;
using testsupport::pixelAt;

namespace {

TEST(ViewRenderer, ImageContextIsMeasuredInPoints)
{
    // 72 x 108 points at scale 2 give 144 x 216 pixels, starting fully transparent.
    QImage image = ViewRenderer::createImage(QSizeF(72, 108), 2.0);
    ASSERT_EQ(image.size(), QSize(144, 216));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_TRUE(testsupport::isTransparent(image));
    {
        QPainter painter(&image);
        // Painted in points, 36 x 54 covers 72 x 108 pixels at ratio 2, which is the count checked
        // below.
        painter.fillRect(QRectF(0, 0, 36, 54), Qt::blue); // a quarter, in points
    }
    EXPECT_EQ(testsupport::countOpaque(image), 72 * 108);
    // A zero width gives a null image rather than an empty one.
    EXPECT_TRUE(ViewRenderer::createImage(QSizeF(0, 10), 2.0).isNull());
}

TEST(ViewRenderer, RendersAViewAndItsChildrenAtTheScale)
{
    // A transparent parent with one child that fills itself, off screen.
    QWidget parent;
    parent.resize(100, 80);
    auto *child = new QWidget(&parent);
    child->setGeometry(10, 20, 30, 30);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::green);
    child->setPalette(palette);

    // The child at (10, 20), size 30, lands on pixels (20, 40) to (79, 99), 60 x 60 opaque pixels;
    // x = 81 lies past its right edge.
    const QImage image = ViewRenderer::renderView(&parent, 2.0);
    ASSERT_EQ(image.size(), QSize(200, 160));
    EXPECT_EQ(pixelAt(image, 20, 40), (Argb{255, 0, 255, 0}));
    EXPECT_EQ(pixelAt(image, 79, 99), (Argb{255, 0, 255, 0}));
    EXPECT_EQ(pixelAt(image, 81, 40), (Argb{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::countOpaque(image), 60 * 60);

    // A smaller picture keeps the top-left.
    const QImage part = ViewRenderer::renderView(&parent, QSizeF(20, 30), 1.0);
    // At scale 1, a 20 x 30 crop from the top-left catches the child's corner from (10, 20) to
    // (19, 29), which is 10 x 10 pixels.
    ASSERT_EQ(part.size(), QSize(20, 30));
    EXPECT_EQ(testsupport::countOpaque(part), 10 * 10);
}

TEST(ViewRenderer, RendersARegionOfAScene)
{
    QGraphicsScene scene;
    auto *item = scene.addRect(QRectF(50, 50, 20, 20), Qt::NoPen, Qt::black);
    Q_UNUSED(item)
    // The scene's (40, 40)-(80, 80) onto 40 x 40 points at scale 2.
    const QImage image =
        ViewRenderer::renderScene(&scene, QRectF(40, 40, 40, 40), QSizeF(40, 40), 2.0);
    // The item's 50 to 70 maps to points 10 to 30, and so to pixels 20 to 60, which is 40 x 40
    // pixels. Pixel 25 falls inside it and pixel 5 falls outside.
    ASSERT_EQ(image.size(), QSize(80, 80));
    EXPECT_EQ(pixelAt(image, 25, 25), (Argb{255, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 5, 5), (Argb{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::countOpaque(image), 40 * 40);
}

TEST(ViewRenderer, RendersOneItemAloneInItsOwnCoordinates)
{
    // A zoomed, moved board holding a half-transparent child, over a background item.
    QGraphicsScene scene;
    scene.addRect(QRectF(0, 0, 400, 400), Qt::NoPen, Qt::white);
    auto *board = scene.addRect(QRectF(0, 0, 100, 100), Qt::NoPen, Qt::NoBrush);
    board->setPos(30, 40);
    board->setScale(3.0);
    auto *child = new QGraphicsRectItem(0, 0, 20, 10, board);
    child->setPen(Qt::NoPen);
    child->setBrush(Qt::red);
    child->setPos(50, 60);
    child->setOpacity(0.5);
    auto *hidden = new QGraphicsRectItem(0, 0, 100, 100, board);
    hidden->setBrush(Qt::blue);
    hidden->hide();

    // The board draws in its own coordinates, without its position, its scale of 3 or the white
    // background. The child at (50, 60), size 20 x 10, covers pixels (100, 120) to (139, 139),
    // which is 40 x 20. The hidden child adds nothing, and the half opacity reads as about 128 in
    // alpha and red.
    const QImage image = ViewRenderer::renderItem(board, QSizeF(100, 100), 2.0);
    ASSERT_EQ(image.size(), QSize(200, 200));
    EXPECT_EQ(testsupport::countOpaque(image), 40 * 20);
    const Argb inside = pixelAt(image, 110, 130);
    EXPECT_NEAR(inside.a, 128, 1);
    EXPECT_NEAR(inside.r, 128, 1);
    EXPECT_EQ(pixelAt(image, 99, 130).a, 0);
}

} // namespace
