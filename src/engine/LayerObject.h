#pragma once

#include "engine/LayerMemento.h"
#include "engine/TiledImage.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

// One bitmap layer of the canvas: an ARGB32_Premultiplied image in device pixels whose
// devicePixelRatio is the screen scale, so that drawing calls use points. It also remembers which
// 64 x 64 tiles have been drawn into since they were last emptied, so that merging, recording and
// clearing a stroke costs in proportion to the area it touched rather than to the whole layer.
//
// A layer that keeps its changes (the main layer of a canvas) is copy-on-write for undo: every
// write access below first keeps the pixels it hands out, once per tile or rectangle, as they were
// when the action began. The action ends when its record is pushed, and the history takes what was
// kept (takeChanges). Whatever draws into such a layer through these calls is undone exactly
// without knowing that a history exists. There is no write access that skips the keeping: pixels()
// keeps the whole layer of a layer that keeps its changes, and writing without keeping
// (imageToRestore) takes a key that only the history holds, for its own restores and for loading
// pictures, which are not actions.
class LayerObject {
public:
    static constexpr int TileSize = TiledImage::TileSize;

    // Only the history makes one: it restores the layer to states it kept, and loads it.
    class RestoreKey {
        friend class CanvasHistory;
        RestoreKey() = default;
    };

    LayerObject() = default;
    // A transparent layer of sizeInPoints x scale device pixels.
    LayerObject(QSizeF sizeInPoints, qreal scale);

    bool isNull() const { return m_image.isNull(); }
    const QImage &image() const { return m_image; }
    // Write access to all of the layer, for a layer that keeps nothing (the stroke's own layers).
    // A layer that keeps its changes keeps all of itself first: correct, but a copy of the layer;
    // drawing code that knows what it changes uses the accesses below.
    QImage &pixels();
    // Write access without keeping anything: the layer is put back to a state kept before, or
    // loaded from elsewhere.
    QImage &imageToRestore(const RestoreKey &) { return m_image; }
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

    // --- changes kept for undo ---
    void setKeepsChanges(bool keeps) { m_keepsChanges = keeps; }
    bool keepsChanges() const { return m_keepsChanges; }
    // Called once per action, just before its first pixels are kept, with where they will go:
    // the owner of the history may drop what it no longer needs and lend its buffers.
    void setFirstChangeHandler(std::function<void(LayerMemento &)> handler)
    {
        m_onFirstChange = std::move(handler);
    }
    // Where a buffer for the layer's next state comes from (sparing a fresh allocation).
    void setSpareBufferSource(std::function<QImage()> source) { m_spareSource = std::move(source); }

    // The layer, its tiles meeting pixelRect kept first.
    QImage &tilesToChange(const QRect &pixelRect);
    // The layer, pixelRect kept first as one piece (a dot or a stamp).
    QImage &rectToChange(const QRect &pixelRect);
    // A tile as it was when the action began (its rectangle of the layer, clipped), kept now if it
    // was not; the caller is about to change the tile.
    const QImage &tileBeforeChange(int column, int row);
    // For a tile not kept yet, where the caller keeps the part of each line it is about to change
    // as it goes (see LayerMemento::TileFill); empty when the tile is kept or nothing is kept.
    LayerMemento::TileFill tileToChangeLineByLine(int column, int row);
    // The layer, for a merge that keeps each line through tileToChangeLineByLine's fills just
    // before writing it (or whose tiles another access above kept already).
    QImage &linesToChange() { return m_image; }
    // Whether changing this many bytes changes nearly all of the layer, so that its next state
    // is better written into another buffer (spareBuffer) than in place.
    bool changesMost(std::int64_t bytes) const;
    // A buffer of the layer's size, format and scale for its next state (contents undefined);
    // null when memory is short.
    QImage spareBuffer();
    // The layer now shows next, a buffer of its size and format; its former buffer is kept as
    // the state before the action.
    void replaceBuffer(QImage next);

    // Whether anything was kept since the action began.
    bool hasChanges() const { return !m_changes.isEmpty(); }
    std::int64_t changedBytes() const { return m_changes.byteCount(); }
    // Ends the action: what was kept, which restores the layer as it was when it began.
    LayerMemento takeChanges();
    // Forgets what was kept (the layer was restored or replaced by other means).
    void discardChanges() { m_changes.clear(); }

private:
    bool beginChange();

    QImage m_image;
    qreal m_scale = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::uint8_t> m_dirty;     // one flag per tile, row-major
    std::vector<std::int32_t> m_dirtyList; // indices of the flagged tiles
    bool m_keepsChanges = false;
    LayerMemento m_changes;
    std::function<void(LayerMemento &)> m_onFirstChange;
    std::function<QImage()> m_spareSource;
};
