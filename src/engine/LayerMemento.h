#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

// A layer's pixels as they were at one moment, kept only where the layer has changed since: each
// piece is copied just before the layer changes under it. When nearly all of the layer changes,
// it is kept instead as a whole buffer of the layer, which is swapped with the layer's own rather
// than copied back.
//
// Pieces are whole 64 x 64 tiles (what strokes touch; each tile is kept once) or any rectangle
// (dots and stamps). Restoring writes them back newest first, so that where pieces overlap the
// oldest pixels win: the layer comes back exactly as it was when the first piece was kept.
//
// A tile filled line by line may keep only the span of each line its change touches (where a thin
// stroke crosses the tile): the rest is still the layer's own. Such spans are packed one after the
// other in one buffer, in the order they are kept, rather than each at its place in a tile of its
// own: a stroke's merge writes them as a stream, touching no more memory than they take.
// Whatever is about to change the layer under such a tile copies the rest in first (keepTiles,
// keepRect, tile), and restoring writes back the spans only.
class LayerMemento {
    struct Piece;

public:
    static constexpr int TileSize = 64;

    bool isEmpty() const { return m_pieces.empty() && m_whole.isNull(); }
    bool isWhole() const { return !m_whole.isNull(); }

    // Keeps the tiles of layer that meet pixelRect and are not kept yet. Nothing for a whole
    // memento.
    void keepTiles(const QImage &layer, const QRect &pixelRect);
    // Keeps pixelRect of layer as one piece. Nothing for a whole memento.
    void keepRect(const QImage &layer, const QRect &pixelRect);
    // The tile as kept (its rectangle of the layer, clipped to it), keeping it first if needed. For
    // a memento of pieces only.
    const QImage &tile(const QImage &layer, int column, int row);
    // For a tile not kept yet, where its caller keeps the part of each line it is about to
    // change, line by line as it goes; a line it keeps nothing of is left alone. Empty (false)
    // when the tile is kept already, or for a whole memento.
    class TileFill {
    public:
        explicit operator bool() const { return m_piece != nullptr; }
        // Keeps [begin, end) of the tile's line y, whose first pixel is at line; at most once
        // for each line.
        void keepLine(int y, int begin, int end, const std::uint32_t *line) const;

    private:
        friend class LayerMemento;
        LayerMemento *m_memento = nullptr;
        Piece *m_piece = nullptr;
    };
    TileFill tileToFill(const QImage &layer, int column, int row);

    // Becomes a whole memento holding before, a buffer of the layer's size and format that shows
    // what the layer does wherever a tile left lines out; pieces kept so far are older and are
    // written into it first.
    void keepWhole(QImage before);
    // Becomes a whole memento: a copy of layer with the pieces kept so far written over it.
    void makeWhole(const QImage &layer);
    // Empties a whole memento and hands its buffer over for reuse; a null image otherwise.
    QImage takeWhole();

    // Writes the kept pieces back into layer (the memento stays as it is).
    void copyInto(QImage &layer) const;
    // A whole memento: exchanges its buffer with layer's, so that it then holds what layer showed.
    void swapWith(QImage &layer);

    // Takes over the pixel buffers of a memento no longer needed: pieces kept next reuse them
    // instead of fresh memory, which the allocator may have handed back to the system. Whatever
    // is not reused goes with dropSpareBuffers() or clear().
    void reuseBuffersOf(LayerMemento &&old);
    void dropSpareBuffers();

    // Bytes held by the kept pixels.
    std::int64_t byteCount() const;
    void clear();

private:
    static_assert(TileSize <= 255, "a span's ends are bytes");
    // The part [begin, end) of each line of a partial tile that is kept (tile coordinates), and
    // where in m_spans it starts; an empty span for a line the change leaves alone.
    struct LineSpans {
        std::uint8_t begin[TileSize];
        std::uint8_t end[TileSize];
        std::uint32_t start[TileSize];
    };
    // A deque, so that a piece stays where it is while later ones are added: the fills handed out
    // point into it.
    struct Piece {
        QRect rect;
        QImage pixels;        // null while partial
        bool partial = false; // a tile whose spans say what it keeps
        LineSpans spans;
    };
    std::deque<Piece> m_pieces;
    // Index of each kept tile's piece + 1, by tile index (row-major); 0 when not kept.
    std::vector<std::int32_t> m_tileSlots;
    int m_columns = 0;
    std::int64_t m_bytes = 0;
    QImage m_whole;
    std::vector<QImage> m_spare;
    // The spans of partial tiles, packed; m_spanCapacity pixels are allocated, m_spanSize used.
    std::unique_ptr<std::uint32_t[]> m_spans;
    std::size_t m_spanSize = 0;
    std::size_t m_spanCapacity = 0;

    bool keepPiece(const QImage &layer, const QRect &rect);
    // Copies the lines a tile left out from the layer, before the layer changes there.
    void completeTilesMeeting(const QImage &layer, const QRect &pixelRect);
    void complete(Piece &piece, const QImage &layer);
    std::uint32_t *appendSpan(std::size_t pixels, std::uint32_t &start);
    void growSpans(std::size_t atLeast);
    void reallocateSpans(std::size_t capacity);
    // A tile or rectangle buffer, a spare one where it fits; null when memory is short.
    QImage takeBuffer(QSize size);
    QImage *addPiece(const QRect &rect);
    std::int32_t &slotOf(const QImage &layer, int column, int row);
};

inline std::uint32_t *LayerMemento::appendSpan(std::size_t pixels, std::uint32_t &start)
{
    if (m_spanSize + pixels > m_spanCapacity)
        growSpans(m_spanSize + pixels);
    start = static_cast<std::uint32_t>(m_spanSize);
    m_spanSize += pixels;
    m_bytes += static_cast<std::int64_t>(pixels) * 4;
    return m_spans.get() + start;
}

inline void LayerMemento::TileFill::keepLine(int y, int begin, int end,
                                             const std::uint32_t *line) const
{
    Piece &piece = *m_piece;
    piece.spans.begin[y] = static_cast<std::uint8_t>(begin);
    piece.spans.end[y] = static_cast<std::uint8_t>(end);
    if (begin < end)
        std::memcpy(
            m_memento->appendSpan(static_cast<std::size_t>(end - begin), piece.spans.start[y]),
            line + begin, static_cast<std::size_t>(end - begin) * 4);
}
