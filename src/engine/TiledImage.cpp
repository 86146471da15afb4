/*
 * Cuts an ARGB32_Premultiplied picture into TileSize squares and builds it back. makeTile is the
 * one place a square is judged: fully transparent squares are dropped, squares of a single value
 * keep only that value, and others keep a copy of their pixels. fromImage and addBand both go
 * through makeTile, so the two give the same tiles. addTile keeps the byte count, and toImage
 * paints the tiles over a transparent picture.
 */
#include "engine/TiledImage.h"

#include <algorithm>

namespace {

// Pointer to pixel x of row y, read as 32-bit ARGB; the image must be in a 32-bit format.
const std::uint32_t *line(const QImage &image, int x, int y)
{
    return reinterpret_cast<const std::uint32_t *>(image.constScanLine(y)) + x;
}

} // namespace

bool TiledImage::makeTile(const QImage &image, const QRect &rect, Tile &tile)
{
    const QRect r = rect & image.rect();
    if (r.isEmpty())
        return false;
    // The top-left pixel is the value every other pixel is compared with; the scan stops at the
    // first row that differs.
    const std::uint32_t first = *line(image, r.left(), r.top());
    bool uniform = true;
    for (int y = r.top(); y <= r.bottom() && uniform; ++y) {
        const std::uint32_t *row = line(image, r.left(), y);
        uniform =
            std::all_of(row, row + r.width(), [first](std::uint32_t p) { return p == first; });
    }
    // The tile's place in the grid: a rect at (128, 64) gives column 2, row 1.
    tile.column = r.left() / TileSize;
    tile.row = r.top() / TileSize;
    if (uniform) {
        // A uniform value of 0 is fully transparent in premultiplied ARGB, which the whole picture
        // implies anyway.
        if (first == 0)
            return false;
        tile.pixels = QImage();
        tile.colour = first;
        tile.uniformSize = r.size();
        return true;
    }
    // Edge tiles keep their clipped size, for example 36 wide for columns 256 to 291 of a 292-wide
    // picture.
    tile.pixels = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(line(image, r.left(), r.top() + y), r.width(),
                    reinterpret_cast<std::uint32_t *>(tile.pixels.scanLine(y)));
    tile.colour = 0;
    tile.uniformSize = QSize();
    return true;
}

TiledImage TiledImage::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TiledImage result(src.width(), src.height());
    // Steps by TileSize while the tile's top-left corner is inside the picture; a 100 x 70 picture
    // gives columns 0 to 1 and rows 0 to 1, with the last ones clipped by makeTile.
    for (int row = 0; row * TileSize < src.height(); ++row) {
        for (int column = 0; column * TileSize < src.width(); ++column) {
            Tile tile;
            if (makeTile(src, QRect(column * TileSize, row * TileSize, TileSize, TileSize), tile))
                result.addTile(std::move(tile));
        }
    }
    return result;
}

void TiledImage::addBand(const QImage &band, int top)
{
    for (int column = 0; column * TileSize < band.width(); ++column) {
        Tile tile;
        if (makeTile(band, QRect(column * TileSize, 0, TileSize, TileSize), tile)) {
            // makeTile saw only the band, so it set row 0; the band's place in the picture gives
            // the real row.
            tile.row = top / TileSize;
            addTile(std::move(tile));
        }
    }
}

QImage TiledImage::toImage() const
{
    if (isNull())
        return {};
    QImage image(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const Tile &tile : m_tiles) {
        const QRect r = tile.rect() & image.rect();
        for (int y = 0; y < r.height(); ++y) {
            auto *to = reinterpret_cast<std::uint32_t *>(image.scanLine(r.top() + y)) + r.left();
            if (tile.isUniform())
                std::fill_n(to, r.width(), tile.colour);
            else
                std::copy_n(line(tile.pixels, 0, y), r.width(), to);
        }
    }
    return image;
}

void TiledImage::addTile(Tile tile)
{
    // A uniform tile counts as the 4 bytes of its one pixel value.
    m_bytes += tile.isUniform() ? 4 : tile.pixels.sizeInBytes();
    m_tiles.push_back(std::move(tile));
}
