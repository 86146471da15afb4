/*
 * Checks how an image is split into 64 x 64 tiles: only tiles with a non-transparent pixel are
 * kept, tiles at the right and bottom edges are clipped to the image, tiles of one colour keep a
 * single pixel value, and the result converts back to the same pixels. The tests read tiles in
 * row-major tile order and check the byte count, which charges four bytes per kept pixel.
 */
#include "engine/TiledImage.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(TiledImage, KeepsOnlyPaintedTilesAndRoundTripsExactly)
{
    QImage image(150, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(5, 5, qRgba(10, 20, 30, 255));
    // Pixel (149, 99) falls in tile column 2, row 1; that tile is clipped to 150 - 128 = 22
    // columns and 100 - 64 = 36 rows.
    image.setPixel(149, 99, qRgba(40, 0, 0, 40)); // the clipped corner tile
    const TiledImage tiled = TiledImage::fromImage(image);
    ASSERT_EQ(tiled.tiles().size(), 2u);
    EXPECT_EQ(tiled.tiles()[1].rect(), QRect(128, 64, 22, 36));
    EXPECT_EQ(testsupport::maxChannelDifference(tiled.toImage(), image), 0);
    // One full tile plus one clipped tile, at four bytes per pixel: 16384 + 3168.
    EXPECT_EQ(tiled.byteCount(), 64 * 64 * 4 + 22 * 36 * 4);
}

TEST(TiledImage, NullAndEmpty)
{
    EXPECT_TRUE(TiledImage::fromImage(QImage()).isNull());
    // Null goes both ways: a null image gives a null tiled image, and a default tiled image gives
    // back a null image.
    EXPECT_TRUE(TiledImage().toImage().isNull());
    QImage empty(70, 70, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    const TiledImage tiled = TiledImage::fromImage(empty);
    EXPECT_FALSE(tiled.isNull());
    EXPECT_TRUE(tiled.tiles().empty());
    // A wholly transparent image keeps no tiles but still remembers its size, so it converts back
    // to a 70 x 70 image.
    EXPECT_EQ(tiled.toImage().size(), QSize(70, 70));
}

TEST(TiledImage, OneColourTilesKeepOnePixelValue)
{
    QImage image(150, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRgb half = qRgba(0, 0, 64, 128);
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 150; ++x)
            image.setPixel(x, y, half); // tiles (1, 0) and the clipped (2, 0): one colour
    // Tile (1, 1) is 64 wide and clipped to 36 rows, and it has a single painted pixel, so it must
    // keep every pixel.
    image.setPixel(70, 70, half);       // tile (1, 1): mostly transparent
    const TiledImage tiled = TiledImage::fromImage(image);
    ASSERT_EQ(tiled.tiles().size(), 3u);
    EXPECT_TRUE(tiled.tiles()[0].isUniform());
    EXPECT_EQ(tiled.tiles()[0].colour, half);
    EXPECT_EQ(tiled.tiles()[1].rect(), QRect(128, 0, 22, 64));
    EXPECT_TRUE(tiled.tiles()[1].isUniform());
    EXPECT_FALSE(tiled.tiles()[2].isUniform());
    // Each uniform tile costs four bytes. The mixed tile costs 64 * 36 * 4 bytes.
    EXPECT_EQ(tiled.byteCount(), 4 + 4 + 64 * 36 * 4);
    EXPECT_EQ(testsupport::maxChannelDifference(tiled.toImage(), image), 0);
}
