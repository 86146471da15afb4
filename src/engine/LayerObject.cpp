/*
 * Holds a layer's pixels, tracks which 64 x 64 tiles have been drawn into, and sends each write
 * access of a layer that keeps its changes through beginChange into its LayerMemento. The dirty
 * set is stored twice: m_dirty flags each tile by row-major index, so marking a tile again changes
 * nothing, and m_dirtyList holds the flagged indices in first-touch order, so listing and
 * resetting cost as many tiles as were marked. Each write access calls beginChange, then the one
 * memento call that matches it. takeChanges ends the action and leaves an empty memento for the
 * next one.
 */
#include "engine/LayerObject.h"

#include "engine/PixelOps.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

LayerObject::LayerObject(QSizeF sizeInPoints, qreal scale)
    : m_image(qRound(sizeInPoints.width() * scale), qRound(sizeInPoints.height() * scale),
              QImage::Format_ARGB32_Premultiplied),
      m_scale(scale)
{
    // A zero size or a failed allocation leaves a null layer with zero columns and rows, so
    // markDirty and isTileDirty find nothing to do.
    if (m_image.isNull())
        return;
    m_image.fill(0);
    m_image.setDevicePixelRatio(scale);
    // Rounds up so that a partial edge tile counts: 200 pixels wide gives (200 + 63) / 64 = 4
    // columns, the last one 8 pixels wide.
    m_columns = (m_image.width() + TileSize - 1) / TileSize;
    m_rows = (m_image.height() + TileSize - 1) / TileSize;
    m_dirty.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0);
}

void LayerObject::beginContext(QPainter &painter)
{
    // The image's devicePixelRatio gives the painter its point-unit transform.
    painter.begin(&m_image);
}

QRect LayerObject::pixelRect(const QRectF &rectInPoints, int margin) const
{
    const QRectF r = rectInPoints.normalized();
    // At scale 2 a rectangle from 0.3 to 1.3 points gives left floor(0.6) - 2 = -2 and right
    // ceil(2.6) + 2 = 5, later clipped to the layer.
    const int left = static_cast<int>(std::floor(r.left() * m_scale)) - margin;
    const int top = static_cast<int>(std::floor(r.top() * m_scale)) - margin;
    const int right = static_cast<int>(std::ceil(r.right() * m_scale)) + margin;
    const int bottom = static_cast<int>(std::ceil(r.bottom() * m_scale)) + margin;
    // QRect's bottom-right corner is inclusive, hence right - 1 and bottom - 1.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & m_image.rect();
}

void LayerObject::markDirty(const QRect &pixelRect)
{
    const QRect r = pixelRect & m_image.rect();
    if (r.isEmpty())
        return;
    for (int row = r.top() / TileSize; row <= r.bottom() / TileSize; ++row) {
        for (int column = r.left() / TileSize; column <= r.right() / TileSize; ++column) {
            const int index = row * m_columns + column;
            // The flag keeps each index in m_dirtyList at most once.
            if (!m_dirty[static_cast<size_t>(index)]) {
                m_dirty[static_cast<size_t>(index)] = 1;
                m_dirtyList.push_back(index);
            }
        }
    }
}

void LayerObject::markAllDirty()
{
    markDirty(m_image.rect());
}

bool LayerObject::isTileDirty(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return false;
    return m_dirty[static_cast<size_t>(row * m_columns + column)] != 0;
}

std::vector<QRect> LayerObject::dirtyRects() const
{
    std::vector<QRect> rects;
    rects.reserve(m_dirtyList.size());
    for (const std::int32_t index : m_dirtyList) {
        const int column = index % m_columns;
        const int row = index / m_columns;
        // Edge tiles are clipped: on a layer 100 pixels wide, column 1 covers pixels 64 to 99, not
        // 64 to 127.
        rects.push_back(QRect(column * TileSize, row * TileSize, TileSize, TileSize) &
                        m_image.rect());
    }
    return rects;
}

void LayerObject::resetDirty()
{
    for (const std::int32_t index : m_dirtyList)
        m_dirty[static_cast<size_t>(index)] = 0;
    m_dirtyList.clear();
}

TiledImage LayerObject::dirtyTiles() const
{
    if (isNull())
        return {};
    TiledImage tiled(m_image.width(), m_image.height());
    std::vector<std::int32_t> order = m_dirtyList;
    // A sorted copy adds tiles in row-major order rather than first-touch order, and m_dirtyList
    // stays as it is.
    std::sort(order.begin(), order.end());
    for (const std::int32_t index : order) {
        const int column = index % m_columns;
        const int row = index / m_columns;
        TiledImage::Tile tile;
        // A tile that makeTile rejects is left out of the picture.
        if (TiledImage::makeTile(
                m_image, QRect(column * TileSize, row * TileSize, TileSize, TileSize), tile))
            tiled.addTile(std::move(tile));
    }
    return tiled;
}

void LayerObject::clearDirtyTiles()
{
    for (const QRect &r : dirtyRects())
        PixelOps::fillTransparent(m_image, r);
    resetDirty();
}

void LayerObject::clear()
{
    if (!isNull())
        m_image.fill(0);
    resetDirty();
}

// --- changes kept for undo ---

bool LayerObject::beginChange()
{
    // A layer that keeps nothing, or a null one, does no memento work at all.
    if (!m_keepsChanges || isNull())
        return false;
    // An empty memento means nothing has been kept since the last takeChanges, so the handler runs
    // once per action, before its first keep.
    if (m_changes.isEmpty() && m_onFirstChange)
        m_onFirstChange(m_changes);
    return true;
}

QImage &LayerObject::pixels()
{
    return tilesToChange(m_image.rect());
}

QImage &LayerObject::tilesToChange(const QRect &pixelRect)
{
    if (beginChange())
        m_changes.keepTiles(m_image, pixelRect);
    return m_image;
}

QImage &LayerObject::rectToChange(const QRect &pixelRect)
{
    if (beginChange())
        m_changes.keepRect(m_image, pixelRect);
    return m_image;
}

const QImage &LayerObject::tileBeforeChange(int column, int row)
{
    // Called here for the first-change handler; the tile comes from the memento whatever it
    // returns.
    beginChange();
    return m_changes.tile(m_image, column, row);
}

LayerMemento::TileFill LayerObject::tileToChangeLineByLine(int column, int row)
{
    if (!beginChange())
        return {};
    return m_changes.tileToFill(m_image, column, row);
}

// For a 1000 x 1000 layer (4,000,000 bytes) this holds from 3,333,334 changed bytes upward.
bool LayerObject::changesMost(std::int64_t bytes) const
{
    // A whole buffer costs the layer's bytes whatever the action touched; above five sixths of
    // them it costs at most 1.2 times what keeping the touched tiles would.
    return !isNull() && bytes * 6 >= std::int64_t(m_image.sizeInBytes()) * 5;
}

QImage LayerObject::spareBuffer()
{
    if (isNull())
        return {};
    if (m_spareSource) {
        QImage spare = m_spareSource();
        // A buffer of another size or format is not used; a fresh one is allocated instead.
        if (spare.size() == m_image.size() && spare.format() == m_image.format())
            return spare;
    }
    QImage spare(m_image.size(), m_image.format());
    if (!spare.isNull())
        spare.setDevicePixelRatio(m_image.devicePixelRatio());
    return spare;
}

void LayerObject::replaceBuffer(QImage next)
{
    // Swapping first leaves next holding the former pixels, which keepWhole then takes as the
    // state before the action.
    m_image.swap(next);
    if (beginChange())
        m_changes.keepWhole(std::move(next));
}

LayerMemento LayerObject::takeChanges()
{
    LayerMemento taken = std::move(m_changes);
    // Reassigning gives m_changes a defined empty state after the move, so the next action starts
    // with isEmpty true.
    m_changes = LayerMemento();
    return taken;
}
