#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// A picture kept as the 64 x 64 pixel tiles that hold something, the rest implied transparent.
// A stroke touches a small part of a screen-sized layer, so its record keeps only those tiles;
// it still replays and archives as the whole picture at (0, 0). A tile whose pixels are all the
// same (the inside of a stroke is one colour) keeps that one pixel value instead of its pixels.
class TiledImage {
public:
    static constexpr int TileSize = 64;

    struct Tile {
        int column = 0;
        int row = 0;
        QImage pixels; // ARGB32_Premultiplied, TileSize square or smaller at the right/bottom edge;
                       // null for a uniform tile
        std::uint32_t colour = 0; // premultiplied ARGB of every pixel of a uniform tile
        QSize uniformSize;        // size of a uniform tile

        bool isUniform() const { return pixels.isNull(); }
        QSize size() const { return isUniform() ? uniformSize : pixels.size(); }
        QRect rect() const { return {QPoint(column * TileSize, row * TileSize), size()}; }
    };

    TiledImage() = default;
    TiledImage(int width, int height) : m_width(width), m_height(height) {}

    // Keeps the tiles of image that are not fully transparent.
    static TiledImage fromImage(const QImage &image);
    // The same, for a picture given one band of rows after the other, each from `top`, a
    // multiple of TileSize, and TileSize rows high but at the bottom (ARGB32_Premultiplied):
    // the tiles come out as fromImage() gives them for the whole picture.
    void addBand(const QImage &band, int top);

    // The tile of image (ARGB32_Premultiplied) at rect, uniform where it can be; false when the
    // rectangle is fully transparent.
    static bool makeTile(const QImage &image, const QRect &rect, Tile &tile);

    // The whole picture, transparent where no tile is; a null image when this one is null.
    QImage toImage() const;

    bool isNull() const { return m_width <= 0 || m_height <= 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    QSize size() const { return {m_width, m_height}; }
    const std::vector<Tile> &tiles() const { return m_tiles; }
    void addTile(Tile tile);

    // Bytes held by the tiles' pixels (4 for a uniform tile). Counted as tiles are added: the
    // history weighs the whole undo stack by it at the start of every action.
    std::int64_t byteCount() const { return m_bytes; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Tile> m_tiles;
    std::int64_t m_bytes = 0;
};
