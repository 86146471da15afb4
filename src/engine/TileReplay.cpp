#include "engine/TileReplay.h"

#include "engine/PixelOps.h"

#include <QPoint>
#include <QRect>

#include <cstring>
#include <list>
#include <utility>

namespace {

QPoint pixelOffset(const Record &record)
{
    return {qRound(record.locationX()), qRound(record.locationY())};
}

} // namespace

bool TileReplay::isTileRecord(const Record &record)
{
    return record.type() == RecordTypeBrushStroke || record.type() == RecordTypeEraserStroke;
}

void TileReplay::replay(QImage &target, const QImage *base,
                        const std::vector<const Record *> &records)
{
    constexpr int Band = TiledImage::TileSize;
    const int bands = (target.height() + Band - 1) / Band;
    // Row addresses are computed here once: the loops below run for every 64 pixels.
    struct Piece {
        int left, top, bottom, width; // in target pixels, within one band
        const uchar *source;          // the tile's pixel for (left, top)
        qsizetype sourceStride;
    };
    struct Plan {
        bool erase;
        int alpha;
        std::vector<std::vector<Piece>> perBand;
        std::list<std::vector<std::uint32_t>> uniformLines; // stable addresses
    };
    std::vector<Plan> plans;
    plans.reserve(records.size());
    for (const Record *record : records) {
        Plan plan{record->type() == RecordTypeEraserStroke,
                  PixelOps::alphaOfOpacity(record->opacity()),
                  std::vector<std::vector<Piece>>(static_cast<size_t>(bands)),
                  {}};
        const QPoint offset = pixelOffset(*record);
        for (const TiledImage::Tile &tile : record->tiledImage().tiles()) {
            const QRect placed = tile.rect().translated(offset);
            const QRect r = placed & target.rect();
            if (r.isEmpty())
                continue;
            // A uniform tile reads one line of its colour over and over (a stride of 0), so it
            // goes through the very same loop as a tile of pixels.
            const uchar *uniformLine = nullptr;
            if (tile.isUniform()) {
                if (plan.uniformLines.empty() || plan.uniformLines.back().front() != tile.colour)
                    plan.uniformLines.emplace_back(static_cast<size_t>(TiledImage::TileSize),
                                                   tile.colour);
                uniformLine = reinterpret_cast<const uchar *>(plan.uniformLines.back().data());
            }
            for (int band = r.top() / Band; band <= r.bottom() / Band; ++band) {
                const QRect piece = r & QRect(0, band * Band, target.width(), Band);
                const QPoint from = piece.topLeft() - placed.topLeft();
                plan.perBand[static_cast<size_t>(band)].push_back(
                    uniformLine ? Piece{piece.left(), piece.top(), piece.bottom(), piece.width(),
                                        uniformLine + from.x() * 4, 0}
                                : Piece{piece.left(), piece.top(), piece.bottom(), piece.width(),
                                        reinterpret_cast<const uchar *>(
                                            PixelOps::pixel(tile.pixels, from.x(), from.y())),
                                        tile.pixels.bytesPerLine()});
            }
        }
        plans.push_back(std::move(plan));
    }
    uchar *const targetBits = target.bits();
    const qsizetype targetStride = target.bytesPerLine();
    const uchar *const baseBits = base ? base->constBits() : nullptr;
    const size_t lineBytes = static_cast<size_t>(target.width()) * 4;
    // Band by band, the band staying in the second-level cache while the records are applied to
    // it one after the other; each record line by line across its tiles, so that the target is
    // walked in address order and each tile read front to back.
    for (int band = 0; band < bands; ++band) {
        const int top = band * Band;
        const int height = std::min(Band, target.height() - top);
        if (baseBits) {
            for (int y = top; y < top + height; ++y)
                std::memcpy(targetBits + y * targetStride, baseBits + y * base->bytesPerLine(),
                            lineBytes);
        }
        for (const Plan &plan : plans) {
            const std::vector<Piece> &pieces = plan.perBand[static_cast<size_t>(band)];
            if (pieces.empty())
                continue;
            for (int y = top; y < top + height; ++y) {
                auto *line = reinterpret_cast<std::uint32_t *>(targetBits + y * targetStride);
                for (const Piece &piece : pieces) {
                    if (y < piece.top || y > piece.bottom)
                        continue;
                    const auto *src = reinterpret_cast<const std::uint32_t *>(
                        piece.source + (y - piece.top) * piece.sourceStride);
                    // Tiles are separate allocations read a row at a time, side by side: too many
                    // streams for the processor to foresee.
                    if (piece.sourceStride != 0 && y + PixelOps::PrefetchRows <= piece.bottom)
                        PixelOps::prefetch(src + PixelOps::PrefetchRows * piece.sourceStride / 4,
                                           piece.width);
                    if (plan.erase)
                        PixelOps::eraseRow(line + piece.left, src, piece.width);
                    else
                        PixelOps::blendRow(line + piece.left, src, piece.width, plan.alpha);
                }
            }
        }
    }
}
