/*
 * Keeps copies of main-layer pixels from before an action so that undo can write them back. The
 * pixels are held either as one layer-sized image or as pieces. A piece is a rectangle copied out,
 * a TileSize tile found through m_tileSlots, or a partial tile that holds only per-row spans in
 * the shared m_spans buffer until complete() fills in the rest from the layer. Buffers of an
 * earlier memento can be lent through reuseBuffersOf and handed out again by takeBuffer, and
 * m_bytes counts the image memory held. copyInto writes the pieces back newest first, so where
 * pieces overlap the oldest copy, holding the earliest pixels, is written last and wins.
 */
#include "engine/LayerMemento.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Pixels are 4 bytes. When both strides equal the row width, the rows lie back to back and a
// single memcpy covers them all; otherwise the copy goes row by row.
void copyRect(uchar *to, qsizetype toStride, const uchar *from, qsizetype fromStride, int width,
              int height)
{
    const size_t bytes = static_cast<size_t>(width) * 4;
    if (toStride == fromStride && static_cast<size_t>(toStride) == bytes) {
        std::memcpy(to, from, bytes * static_cast<size_t>(height));
        return;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(to + y * toStride, from + y * fromStride, bytes);
}

} // namespace

std::int32_t &LayerMemento::slotOf(const QImage &layer, int column, int row)
{
    // The slot grid is built on first use from the layer size, rounded up to whole tiles: a width
    // of 2.5 tiles gives 3 columns. Slot 0 means no piece; any other value is the piece index plus
    // one.
    if (m_tileSlots.empty()) {
        m_columns = (layer.width() + TileSize - 1) / TileSize;
        const int rows = (layer.height() + TileSize - 1) / TileSize;
        m_tileSlots.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(rows), 0);
    }
    return m_tileSlots[static_cast<size_t>(row * m_columns + column)];
}

QImage LayerMemento::takeBuffer(QSize size)
{
    QImage pixels;
    // Only the last spare is tried. It is popped even when its size does not match, so a
    // mismatched spare is released here.
    if (!m_spare.empty()) {
        if (m_spare.back().size() == size)
            pixels = std::move(m_spare.back());
        m_spare.pop_back();
    }
    if (pixels.isNull())
        pixels = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation returns a null image and adds nothing to m_bytes.
    if (!pixels.isNull())
        m_bytes += pixels.sizeInBytes();
    return pixels;
}

QImage *LayerMemento::addPiece(const QRect &rect)
{
    Piece piece{rect, takeBuffer(rect.size()), false, {}};
    if (piece.pixels.isNull())
        return nullptr;
    m_pieces.push_back(std::move(piece));
    return &m_pieces.back().pixels;
}

bool LayerMemento::keepPiece(const QImage &layer, const QRect &rect)
{
    QImage *pixels = addPiece(rect);
    if (!pixels)
        return false;
    // The source start is the rect's top row times the layer stride, plus its left column times 4
    // bytes.
    copyRect(pixels->bits(), pixels->bytesPerLine(),
             layer.constBits() + rect.top() * layer.bytesPerLine() + rect.left() * 4,
             layer.bytesPerLine(), rect.width(), rect.height());
    return true;
}

void LayerMemento::complete(Piece &piece, const QImage &layer)
{
    // Turns a partial tile into full pixels. Each row is copied from the layer as it is now, then
    // the spans recorded earlier, which hold the pixels from before their change, are laid over
    // it.
    if (!piece.partial)
        return;
    const QRect &r = piece.rect;
    QImage pixels = takeBuffer(r.size());
    if (pixels.isNull())
        throw std::bad_alloc();
    const size_t lineBytes = static_cast<size_t>(r.width()) * 4;
    for (int y = 0; y < r.height(); ++y) {
        uchar *to = pixels.scanLine(y);
        std::memcpy(to, layer.constScanLine(r.top() + y) + r.left() * 4, lineBytes);
        const int begin = piece.spans.begin[y];
        const int end = piece.spans.end[y];
        if (begin < end)
            std::memcpy(to + begin * 4, m_spans.get() + piece.spans.start[y],
                        static_cast<size_t>(end - begin) * 4);
    }
    piece.pixels = std::move(pixels);
    piece.partial = false;
}

void LayerMemento::growSpans(std::size_t atLeast)
{
    // Grows to at least double the capacity and never below 4096 entries: needing 3000 from empty
    // gives 4096, and needing 4097 at capacity 4096 gives 8192.
    reallocateSpans(std::max({atLeast, m_spanCapacity * 2, std::size_t(4096)}));
}

void LayerMemento::reallocateSpans(std::size_t capacity)
{
    // Left uninitialised; only the first m_spanSize entries are carried over.
    auto spans = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
    if (m_spanSize != 0)
        std::memcpy(spans.get(), m_spans.get(), m_spanSize * 4);
    m_spans = std::move(spans);
    m_spanCapacity = capacity;
}

void LayerMemento::completeTilesMeeting(const QImage &layer, const QRect &pixelRect)
{
    if (m_tileSlots.empty())
        return;
    // Only tiles that already have a slot are touched, and complete() returns at once for tiles
    // that are not partial.
    for (int row = pixelRect.top() / TileSize; row <= pixelRect.bottom() / TileSize; ++row)
        for (int column = pixelRect.left() / TileSize; column <= pixelRect.right() / TileSize;
             ++column)
            if (const std::int32_t slot = slotOf(layer, column, row); slot != 0)
                complete(m_pieces[static_cast<size_t>(slot - 1)], layer);
}

void LayerMemento::keepTiles(const QImage &layer, const QRect &pixelRect)
{
    const QRect r = pixelRect & layer.rect();
    // A whole copy already covers every pixel, so nothing more is kept once one exists.
    if (r.isEmpty() || isWhole())
        return;
    for (int row = r.top() / TileSize; row <= r.bottom() / TileSize; ++row) {
        for (int column = r.left() / TileSize; column <= r.right() / TileSize; ++column) {
            std::int32_t &slot = slotOf(layer, column, row);
            if (slot != 0) {
                complete(m_pieces[static_cast<size_t>(slot - 1)], layer);
                continue;
            }
            // Tiles on the right and bottom edges are clipped to the layer and may be smaller than
            // TileSize.
            if (!keepPiece(layer, QRect(column * TileSize, row * TileSize, TileSize, TileSize) &
                                      layer.rect()))
                throw std::bad_alloc();
            // The size after the push is the new piece's index plus one, which keeps 0 meaning
            // empty.
            slot = static_cast<std::int32_t>(m_pieces.size());
        }
    }
}

void LayerMemento::keepRect(const QImage &layer, const QRect &pixelRect)
{
    const QRect r = pixelRect & layer.rect();
    if (r.isEmpty() || isWhole())
        return;
    completeTilesMeeting(layer, r);
    // Partial tiles under the rect are completed before the rect's own copy is taken.
    keepPiece(layer, r);
}

const QImage &LayerMemento::tile(const QImage &layer, int column, int row)
{
    // Returns the tile's kept pixels, keeping the tile from the layer first if it has no slot yet.
    std::int32_t &slot = slotOf(layer, column, row);
    if (slot == 0) {
        if (!keepPiece(layer,
                       QRect(column * TileSize, row * TileSize, TileSize, TileSize) & layer.rect()))
            throw std::bad_alloc();
        slot = static_cast<std::int32_t>(m_pieces.size());
    }
    Piece &piece = m_pieces[static_cast<size_t>(slot - 1)];
    complete(piece, layer);
    return piece.pixels;
}

LayerMemento::TileFill LayerMemento::tileToFill(const QImage &layer, int column, int row)
{
    // A default TileFill is returned when the layer is kept whole or the tile already has a piece.
    if (isWhole())
        return {};
    std::int32_t &slot = slotOf(layer, column, row);
    if (slot != 0)
        return {};
    // A partial piece has no pixel buffer, so it adds nothing to m_bytes.
    m_pieces.push_back(Piece{
        QRect(column * TileSize, row * TileSize, TileSize, TileSize) & layer.rect(), {}, true, {}});
    slot = static_cast<std::int32_t>(m_pieces.size());
    Piece &piece = m_pieces.back();
    // begin equal to end, both 0, marks every row as having no span yet.
    std::fill_n(piece.spans.begin, TileSize, std::uint8_t(0));
    std::fill_n(piece.spans.end, TileSize, std::uint8_t(0));
    TileFill fill;
    fill.m_memento = this;
    fill.m_piece = &piece;
    return fill;
}

void LayerMemento::keepWhole(QImage before)
{
    // The pieces are written into the buffer before they are cleared: a buffer holding the current
    // layer thus becomes the picture before the action, and m_bytes then counts that image alone.
    copyInto(before);
    clear();
    m_whole = std::move(before);
    m_bytes = m_whole.sizeInBytes();
}

void LayerMemento::makeWhole(const QImage &layer)
{
    if (isWhole())
        return;
    QImage whole(layer.size(), layer.format());
    // If the allocation fails, the pieces are kept as they are.
    if (whole.isNull())
        return; // out of memory: the pieces still do
    whole.setDevicePixelRatio(layer.devicePixelRatio());
    std::memcpy(whole.bits(), layer.constBits(), static_cast<size_t>(layer.sizeInBytes()));
    keepWhole(std::move(whole));
}

QImage LayerMemento::takeWhole()
{
    QImage whole = std::move(m_whole);
    m_whole = QImage();
    // clear() also drops every piece and span, leaving the memento empty.
    clear();
    return whole;
}

void LayerMemento::copyInto(QImage &layer) const
{
    if (isWhole()) {
        // Assumes the layer has the size and format of the kept image.
        std::memcpy(layer.bits(), m_whole.constBits(), static_cast<size_t>(layer.sizeInBytes()));
        return;
    }
    // bits() is only fetched when there is something to write; the non-const call can detach a
    // shared QImage.
    uchar *bits = m_pieces.empty() ? nullptr : layer.bits();
    for (auto piece = m_pieces.rbegin(); piece != m_pieces.rend(); ++piece) {
        const QRect &r = piece->rect;
        uchar *to = bits + r.top() * layer.bytesPerLine() + r.left() * 4;
        if (!piece->partial) {
            copyRect(to, layer.bytesPerLine(), piece->pixels.constBits(),
                     piece->pixels.bytesPerLine(), r.width(), r.height());
            continue;
        }
        // A partial piece writes back only its spans; the rest of its tile is left as the layer
        // has it.
        for (int y = 0; y < r.height(); ++y) {
            const int begin = piece->spans.begin[y];
            const int end = piece->spans.end[y];
            if (begin < end)
                std::memcpy(to + y * layer.bytesPerLine() + begin * 4,
                            m_spans.get() + piece->spans.start[y],
                            static_cast<size_t>(end - begin) * 4);
        }
    }
}

void LayerMemento::swapWith(QImage &layer)
{
    // Does nothing unless the memento is whole.
    if (isWhole())
        m_whole.swap(layer);
}

void LayerMemento::reuseBuffersOf(LayerMemento &&old)
{
    // The old pieces' pixel buffers become spares for takeBuffer.
    for (Piece &piece : old.m_pieces)
        if (!piece.pixels.isNull())
            m_spare.push_back(std::move(piece.pixels));
    // The span buffer is taken only when it is larger than this one's; the size is reset to 0, so
    // it is reused as empty room.
    if (m_spanCapacity < old.m_spanCapacity) {
        m_spans = std::move(old.m_spans);
        m_spanCapacity = old.m_spanCapacity;
        m_spanSize = 0;
    }
    old.clear();
}

void LayerMemento::dropSpareBuffers()
{
    std::vector<QImage>().swap(m_spare);
    // Spans of a larger action before may have left far more room than these take.
    if (m_spanCapacity > 2 * m_spanSize + 4096)
        reallocateSpans(m_spanSize);
}

std::int64_t LayerMemento::byteCount() const
{
    return m_bytes;
}

void LayerMemento::clear()
{
    // clear() rather than swapping with a new deque, which would allocate: a memento is cleared
    // at the start and the end of every action.
    m_pieces.clear();
    // Swapping with empty vectors releases their memory, which clear() alone would keep.
    std::vector<std::int32_t>().swap(m_tileSlots);
    std::vector<QImage>().swap(m_spare);
    m_spans.reset();
    m_spanSize = 0;
    m_spanCapacity = 0;
    m_whole = QImage();
    m_bytes = 0;
}
