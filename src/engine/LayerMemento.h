#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <deque>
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
// stroke crosses the tile): the rest is still the layer's own. Whatever is about to change the
// layer under such a tile copies the rest in first (keepTiles, keepRect, tile), and restoring
// writes back the spans only.
class LayerMemento {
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
    // The part [begin, end) of each line of a tile that is kept (tile coordinates); an empty span
    // for a line the change leaves alone.
    struct LineSpans {
        std::uint8_t begin[TileSize];
        std::uint8_t end[TileSize];
    };
    // For a tile not kept yet: its piece, for the caller to fill with the tile's pixels before the
    // layer changes there, and the spans it fills (whole lines unless the caller narrows them).
    // pixels is null when the tile is kept already (or for a whole memento).
    struct TileFill {
        uchar *pixels = nullptr;
        qsizetype bytesPerLine = 0;
        LineSpans *spans = nullptr;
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
    struct Piece {
        QRect rect;
        QImage pixels;
        bool partial = false; // a tile whose spans say what it keeps
        LineSpans spans;
    };
    // A deque, so that a piece stays where it is while later ones are added: the fills handed out
    // point into it.
    std::deque<Piece> m_pieces;
    // Index of each kept tile's piece + 1, by tile index (row-major); 0 when not kept.
    std::vector<std::int32_t> m_tileSlots;
    int m_columns = 0;
    std::int64_t m_bytes = 0;
    QImage m_whole;
    std::vector<QImage> m_spare;

    bool keepPiece(const QImage &layer, const QRect &rect);
    // Copies the lines a tile left out from the layer, before the layer changes there.
    void completeTilesMeeting(const QImage &layer, const QRect &pixelRect);
    static void complete(Piece &piece, const QImage &layer);
    QImage *addPiece(const QRect &rect);
    std::int32_t &slotOf(const QImage &layer, int column, int row);
};
