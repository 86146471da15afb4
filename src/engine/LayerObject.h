#pragma once

#include "engine/TiledImage.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

class QPainter;

// One bitmap layer of the canvas: an ARGB32_Premultiplied image in device pixels whose
// devicePixelRatio is the screen scale, so that drawing calls use points. It also remembers which
// 64 x 64 tiles have been drawn into since they were last emptied, so that merging, recording and
// clearing a stroke costs in proportion to the area it touched rather than to the whole layer.
class LayerObject {
public:
    static constexpr int TileSize = TiledImage::TileSize;

    LayerObject() = default;
    // A transparent layer of sizeInPoints x scale device pixels.
    LayerObject(QSizeF sizeInPoints, qreal scale);

    bool isNull() const { return m_image.isNull(); }
    QImage &image() { return m_image; }
    const QImage &image() const { return m_image; }
    QSize pixelSize() const { return m_image.size(); }
    qreal scale() const { return m_scale; }

    // The layer's drawing context: begins painter on the layer with the point-unit transform.
    void beginContext(QPainter &painter);

    // Device-pixel rectangle of a rectangle in points, grown to whole pixels plus a margin for
    // anti-aliasing and clipped to the layer.
    QRect pixelRect(const QRectF &rectInPoints, int margin = 2) const;

    // Dirty tiles: tiles drawn into since they were last emptied.
    void markDirty(const QRect &pixelRect);
    void markAllDirty();
    bool isDirty() const { return !m_dirtyList.empty(); }
    bool isTileDirty(int column, int row) const;
    // Dirty tiles as pixel rectangles, in the order they were first touched.
    std::vector<QRect> dirtyRects() const;
    int dirtyTileCount() const { return static_cast<int>(m_dirtyList.size()); }
    // Forgets the dirty set without touching pixels.
    void resetDirty();

    // The dirty tiles that hold something, as a picture of the whole layer (upright, scale 1).
    TiledImage dirtyTiles() const;
    // Makes the dirty tiles transparent (a fill) and forgets them.
    void clearDirtyTiles();
    // Makes the whole layer transparent.
    void clear();

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

private:
    QImage m_image;
    qreal m_scale = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::uint8_t> m_dirty;     // one flag per tile, row-major
    std::vector<std::int32_t> m_dirtyList; // indices of the flagged tiles
};
