#include "engine/TiledImage.h"

#include <QPainter>

#include <algorithm>

namespace {

bool rowsTransparent(const QImage &image, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y)) + r.left();
        if (std::any_of(row, row + r.width(), [](QRgb p) { return p != 0; }))
            return false;
    }
    return true;
}

} // namespace

TiledImage TiledImage::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    TiledImage result(src.width(), src.height());
    for (int row = 0; row * TileSize < src.height(); ++row) {
        for (int column = 0; column * TileSize < src.width(); ++column) {
            const QRect r = QRect(column * TileSize, row * TileSize, TileSize, TileSize) & src.rect();
            if (rowsTransparent(src, r))
                continue;
            QImage pixels = src.copy(r);
            pixels.setDevicePixelRatio(1.0);
            result.m_tiles.push_back({column, row, std::move(pixels)});
        }
    }
    return result;
}

QImage TiledImage::toImage() const
{
    if (isNull())
        return {};
    QImage image(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const Tile &tile : m_tiles) {
        const QRect r = tile.rect();
        for (int y = 0; y < r.height(); ++y)
            std::copy_n(tile.pixels.constScanLine(y), r.width() * 4,
                        image.scanLine(r.top() + y) + r.left() * 4);
    }
    return image;
}

std::int64_t TiledImage::byteCount() const
{
    std::int64_t bytes = 0;
    for (const Tile &tile : m_tiles)
        bytes += tile.pixels.sizeInBytes();
    return bytes;
}
