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
    QImage image = ViewRenderer::createImage(QSizeF(72, 108), 2.0);
    ASSERT_EQ(image.size(), QSize(144, 216));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_TRUE(testsupport::isTransparent(image));
    {
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, 36, 54), Qt::blue); // a quarter, in points
    }
    EXPECT_EQ(testsupport::countOpaque(image), 72 * 108);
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

    const QImage image = ViewRenderer::renderView(&parent, 2.0);
    ASSERT_EQ(image.size(), QSize(200, 160));
    EXPECT_EQ(pixelAt(image, 20, 40), (Argb{255, 0, 255, 0}));
    EXPECT_EQ(pixelAt(image, 79, 99), (Argb{255, 0, 255, 0}));
    EXPECT_EQ(pixelAt(image, 81, 40), (Argb{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::countOpaque(image), 60 * 60);

    // A smaller picture keeps the top-left.
    const QImage part = ViewRenderer::renderView(&parent, QSizeF(20, 30), 1.0);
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
    ASSERT_EQ(image.size(), QSize(80, 80));
    EXPECT_EQ(pixelAt(image, 25, 25), (Argb{255, 0, 0, 0}));
    EXPECT_EQ(pixelAt(image, 5, 5), (Argb{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::countOpaque(image), 40 * 40);
}

} // namespace
