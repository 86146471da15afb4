#include "engine/Canvas.h"

#include "engine/CanvasView.h"
#include "engine/PixelOps.h"
#include "engine/SegmentRaster.h"
#include "platform/MainScreen.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <utility>

namespace {

// Points to device pixels for a painter on target, whatever devicePixelRatio target carries
// (QPainter scales by the ratio itself, but never below 1).
void applyPointTransform(QPainter &painter, const QImage &target, float scale)
{
    const qreal implied = std::max<qreal>(1.0, target.devicePixelRatio());
    if (!qFuzzyCompare(implied, qreal(scale)))
        painter.scale(qreal(scale) / implied, qreal(scale) / implied);
}

QRectF segmentBounds(QPointF from, QPointF to, qreal width)
{
    const qreal half = width / 2;
    return QRectF(std::min(from.x(), to.x()) - half, std::min(from.y(), to.y()) - half,
                  std::abs(from.x() - to.x()) + width, std::abs(from.y() - to.y()) + width);
}

// Dots are drawn from values rounded as a record keeps them, so that a replay lands on the same
// pixels as the live drawing.
QPointF asStored(QPointF p)
{
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

QPointF dotOrigin(QPointF centre, float diameter)
{
    return {static_cast<float>(centre.x() - double(diameter) * 0.5),
            static_cast<float>(centre.y() - double(diameter) * 0.5)};
}

void paintBrushDot(QImage &target, float scale, QPointF at, float size, const Color &color,
                   int opacity)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity * 0.01);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    const float d = size / scale;
    painter.translate(dotOrigin(at, d));
    painter.drawEllipse(QRectF(0, 0, d, d));
}

void paintEraserDot(QImage &target, float scale, QPointF at, float size, const Color &color)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    painter.translate(dotOrigin(at, size));
    painter.drawEllipse(QRectF(0, 0, size, size));
}

// pixels are stored vertically mirrored; drawn with their first row at the bottom they show
// upright.
void paintStamp(QImage &target, float scale, const QImage &pixels, QPointF at)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    const qreal w = pixels.width() / qreal(scale);
    const qreal h = pixels.height() / qreal(scale);
    painter.translate(at.x(), at.y() + h);
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, w, h), pixels, QRectF(pixels.rect()));
}

QPoint pixelOffset(const Record &record)
{
    return {qRound(record.locationX()), qRound(record.locationY())};
}

bool isTileRecord(const Record &record)
{
    return record.type() == RecordTypeBrushStroke || record.type() == RecordTypeEraserStroke;
}

// Replays stroke records (brush and eraser strokes, kept as tiles) onto target, in order. The
// target is walked in bands of tile height; each band, copied first from base when one is given,
// stays in cache while every record's tiles in it are applied, so that ten records cost about one
// pass over memory instead of ten. Each pixel still sees the records' operations in record order,
// so the result is bit for bit that of replaying them one after the other.
void replayTileRecords(QImage &target, const QImage *base,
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

} // namespace

Canvas::Canvas(QSizeF sizeInPoints)
    : m_size(sizeInPoints), m_contentsScale(static_cast<float>(MainScreen::scale()))
{}

Canvas::~Canvas() = default;

// --- layers and display ---

bool Canvas::initLayersWithContext(const QRectF &rectInPoints)
{
    if (hasLayers())
        return false;
    const QSizeF size = rectInPoints.size();
    m_layer = LayerObject(size, m_contentsScale);
    m_brushLayer = LayerObject(size, m_contentsScale);
    m_historyLayer = LayerObject(size, m_contentsScale);
    m_eraserLayer = LayerObject(size, m_contentsScale);
    return hasLayers();
}

void Canvas::drawRect(const QRectF &rectInPoints, QPainter &painter)
{
    initLayersWithContext(QRectF(QPointF(0, 0), m_size));
    if (!hasLayers())
        return;
    const QRect pr = m_layer.pixelRect(rectInPoints, 0);
    if (pr.isEmpty())
        return;
    const int alpha = PixelOps::alphaOfOpacity(m_opacity);

    // Only the brush tiles under the rectangle are composited, with the very loop that merges
    // them at the end of the stroke, so the picture does not shift when the stroke is merged.
    std::vector<QRect> brushRects;
    if (alpha > 0 && m_brushLayer.isDirty()) {
        for (int row = pr.top() / LayerObject::TileSize; row <= pr.bottom() / LayerObject::TileSize;
             ++row) {
            for (int column = pr.left() / LayerObject::TileSize;
                 column <= pr.right() / LayerObject::TileSize; ++column) {
                if (m_brushLayer.isTileDirty(column, row))
                    brushRects.push_back(QRect(column * LayerObject::TileSize,
                                               row * LayerObject::TileSize, LayerObject::TileSize,
                                               LayerObject::TileSize) &
                                         pr);
            }
        }
    }

    // Drawn in layer pixels: where the painter maps points at the screen scale with no zoom, its
    // transform becomes a plain translation and the raster engine copies rows instead of
    // resampling them.
    painter.save();
    painter.setWorldTransform(
        QTransform::fromScale(1.0 / qreal(m_contentsScale), 1.0 / qreal(m_contentsScale)) *
        painter.worldTransform());
    if (brushRects.empty()) {
        painter.drawImage(QRectF(pr), m_layer.image(), QRectF(pr));
    } else {
        QImage composite(pr.size(), QImage::Format_ARGB32_Premultiplied);
        PixelOps::copy(composite, QPoint(0, 0), m_layer.image(), pr);
        for (const QRect &r : brushRects)
            PixelOps::blend(composite, r.topLeft() - pr.topLeft(), m_brushLayer.image(), r, alpha);
        painter.drawImage(QRectF(pr), composite, QRectF(composite.rect()));
    }
    painter.restore();
}

QImage Canvas::compositeImage() const
{
    if (!hasLayers())
        return {};
    QImage image = m_layer.image().copy();
    const int alpha = PixelOps::alphaOfOpacity(m_opacity);
    if (alpha > 0) {
        for (const QRect &r : m_brushLayer.dirtyRects())
            PixelOps::blend(image, r.topLeft(), m_brushLayer.image(), r, alpha);
    }
    image.setDevicePixelRatio(m_contentsScale);
    return image;
}

void Canvas::requestDisplay(CanvasView *view, const QRectF &rectInPoints) const
{
    if (view)
        view->setNeedsDisplayInRect(rectInPoints);
}

namespace {

QRectF pointsOf(const QRect &pixelRect, qreal scale)
{
    return {pixelRect.x() / scale, pixelRect.y() / scale, pixelRect.width() / scale,
            pixelRect.height() / scale};
}

} // namespace

// --- drawing ---

void Canvas::brushLineWithSize(float size, const Color &color, QPointF from, QPointF to,
                               CanvasView *view)
{
    if (!hasLayers())
        return;
    const qreal width = size / m_contentsScale;
    const qreal scale = m_brushLayer.scale();
    SegmentRaster::maxSegment(m_brushLayer.image(), from * scale, to * scale, width * scale,
                              qPremultiply(color.toQColor().rgba()));
    const QRect pr = m_brushLayer.pixelRect(segmentBounds(from, to, width), 2);
    m_brushLayer.markDirty(pr);
    requestDisplay(view, pointsOf(pr, m_contentsScale));
}

void Canvas::brushDotWithSize(float size, const Color &color, QPointF at, CanvasView *view)
{
    if (!hasLayers())
        return;
    commitPendingErase();
    at = asStored(at);
    paintBrushDot(m_layer.image(), m_contentsScale, at, size, color, m_opacity);
    const float d = size / m_contentsScale;
    requestDisplay(view, pointsOf(m_layer.pixelRect(QRectF(dotOrigin(at, d), QSizeF(d, d)), 2),
                                  m_contentsScale));
}

void Canvas::eraseLineWithSize(float size, QPointF from, QPointF to, CanvasView *view)
{
    if (!hasLayers())
        return;
    const qreal scale = m_eraserLayer.scale();
    SegmentRaster::maxSegment(m_eraserLayer.image(), from * scale, to * scale, qreal(size) * scale,
                              0xff000000u);
    const QRect pr = m_eraserLayer.pixelRect(segmentBounds(from, to, size), 2);
    m_eraserLayer.markDirty(pr);
    applyEraserMask(pr);
    requestDisplay(view, pointsOf(pr, m_contentsScale));
}

void Canvas::applyEraserMask(const QRect &pixelRect)
{
    // The main layer under the stroke is recomputed from its state before the stroke and the
    // whole mask so far: overlapping segments clear once, and the result is exactly what the
    // stroke's record will produce on replay.
    constexpr int T = LayerObject::TileSize;
    QImage &main = m_layer.image();
    const QImage &mask = m_eraserLayer.image();
    for (int row = pixelRect.top() / T; row <= pixelRect.bottom() / T; ++row) {
        for (int column = pixelRect.left() / T; column <= pixelRect.right() / T; ++column) {
            const QRect tile = QRect(column * T, row * T, T, T) & main.rect();
            const int index = row * m_layer.columns() + column;
            auto base = m_eraseBase.find(index);
            if (base == m_eraseBase.end())
                base = m_eraseBase.emplace(index, main.copy(tile)).first;
            const QRect r = tile & pixelRect;
            for (int y = r.top(); y <= r.bottom(); ++y)
                PixelOps::eraseRowFromBase(PixelOps::pixel(main, r.left(), y),
                                           PixelOps::pixel(std::as_const(base->second),
                                                           r.left() - tile.left(), y - tile.top()),
                                           PixelOps::pixel(mask, r.left(), y), r.width());
        }
    }
}

void Canvas::eraseDotWithSize(float size, QPointF at, CanvasView *view)
{
    if (!hasLayers())
        return;
    commitPendingErase();
    at = asStored(at);
    // The fill colour does not show through the clear mode.
    paintEraserDot(m_layer.image(), m_contentsScale, at, size, Color::black());
    requestDisplay(view,
                   pointsOf(m_layer.pixelRect(QRectF(dotOrigin(at, size), QSizeF(size, size)), 2),
                            m_contentsScale));
}

void Canvas::updateTempLayer(int userAction)
{
    if (userAction == 1) {
        TiledImage mask = m_eraserLayer.dirtyTiles();
        m_eraserLayer.clearDirtyTiles();
        m_eraseBase.clear();
        saveHistoryWithType(RecordTypeEraserStroke, std::move(mask), QPointF(0, 0));
        return;
    }
    commitPendingErase();
    // Merge, snapshot and clear in one pass over the tiles the stroke touched; untouched tiles
    // are transparent and stay out of the record.
    TiledImage snapshot;
    if (hasLayers()) {
        snapshot = TiledImage(m_brushLayer.pixelSize().width(), m_brushLayer.pixelSize().height());
        const int alpha = PixelOps::alphaOfOpacity(m_opacity);
        QImage &brush = m_brushLayer.image();
        QImage &main = m_layer.image();
        std::vector<QRect> rects = m_brushLayer.dirtyRects();
        std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) {
            return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
        });
        // One band of tiles at a time, line by line across its dirty tiles, so that the layers
        // are walked in address order: merge each line into the main layer, keep it for the
        // record and empty it in the brush layer. A tile stays one pixel value for as long as its
        // lines are all that value (the inside of a stroke), and gets pixels of its own only
        // when they differ.
        struct Kept {
            bool uniform = true;
            std::uint32_t colour = 0;
            QImage pixels;
        };
        for (size_t first = 0; first < rects.size();) {
            size_t last = first;
            while (last < rects.size() && rects[last].y() == rects[first].y())
                ++last;
            std::vector<Kept> kept(last - first);
            const int top = rects[first].y();
            const int height = rects[first].height();
            const int left = rects[first].left();
            const int width = rects[last - 1].right() + 1 - left;
            for (int y = 0; y < height; ++y) {
                if (y + PixelOps::PrefetchRows < height) {
                    const int ahead = top + y + PixelOps::PrefetchRows;
                    PixelOps::prefetch(PixelOps::pixel(std::as_const(brush), left, ahead), width);
                    PixelOps::prefetch(PixelOps::pixel(std::as_const(main), left, ahead), width);
                }
                std::uint32_t *brushLine = PixelOps::pixel(brush, 0, top + y);
                std::uint32_t *mainLine = PixelOps::pixel(main, 0, top + y);
                for (size_t i = first; i < last; ++i) {
                    const QRect &r = rects[i];
                    Kept &k = kept[i - first];
                    std::uint32_t *from = brushLine + r.left();
                    if (y == 0)
                        k.colour = from[0];
                    if (k.uniform && !PixelOps::rowIsUniform(from, r.width(), k.colour)) {
                        k.uniform = false;
                        k.pixels = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
                        for (int above = 0; above < y; ++above)
                            std::fill_n(PixelOps::pixel(k.pixels, 0, above), r.width(), k.colour);
                    }
                    if (!k.uniform)
                        std::copy_n(from, r.width(), PixelOps::pixel(k.pixels, 0, y));
                    PixelOps::blendRow(mainLine + r.left(), from, r.width(), alpha);
                    std::memset(from, 0, static_cast<size_t>(r.width()) * 4);
                }
            }
            for (size_t i = first; i < last; ++i) {
                Kept &k = kept[i - first];
                if (k.uniform && k.colour == 0)
                    continue; // nothing painted here
                TiledImage::Tile tile;
                tile.column = rects[i].x() / LayerObject::TileSize;
                tile.row = rects[i].y() / LayerObject::TileSize;
                tile.pixels = std::move(k.pixels);
                tile.colour = k.uniform ? k.colour : 0;
                tile.uniformSize = k.uniform ? rects[i].size() : QSize();
                snapshot.addTile(std::move(tile));
            }
            first = last;
        }
        m_brushLayer.resetDirty();
    }
    saveHistoryWithType(RecordTypeBrushStroke, std::move(snapshot), QPointF(0, 0));
}

void Canvas::drawStampView(const QImage &image, float canvasScale, float imgScale, QPointF at)
{
    Q_UNUSED(imgScale)
    if (image.isNull() || !(canvasScale > 0.0f))
        return;
    commitPendingErase();
    const QPointF p(at.x() / qreal(canvasScale), at.y() / qreal(canvasScale));

    // A record replays its picture at pixel size / contentsScale points; a picture of another
    // scale is resampled once here so that it lands at the same size now and on replay.
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal ratio = image.devicePixelRatio();
    if (!qFuzzyCompare(ratio, qreal(m_contentsScale))) {
        const QSize size(std::max(1, qRound(image.width() / ratio * qreal(m_contentsScale))),
                         std::max(1, qRound(image.height() / ratio * qreal(m_contentsScale))));
        pixels = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    pixels.setDevicePixelRatio(1.0);

    auto record = std::make_shared<Record>(RecordTypeStamp);
    record->setImage(pixels);
    record->setLocation(p);
    record->setOpacity(m_opacity);
    if (hasLayers())
        renderRecordWithContext(m_layer.image(), *record);
    pushRecord(std::move(record));
}

QImage Canvas::UIImageFromLayer(const LayerObject &layer) const
{
    if (layer.isNull())
        return {};
    QImage image = layer.image().copy();
    image.setDevicePixelRatio(1.0);
    return image;
}

void Canvas::clearLayers()
{
    m_historyLayer.clear();
    m_brushLayer.clear();
    m_eraserLayer.clear();
    m_layer.clear();
    m_eraseBase.clear();
    m_mainIsReplay = m_undoStack.empty();
}

void Canvas::restoreCanvasWithImage(const QImage &image)
{
    if (image.isNull() || !hasLayers())
        return;
    // A cancelled eraser stroke still pending belongs to the picture being replaced.
    m_eraserLayer.clearDirtyTiles();
    m_eraseBase.clear();
    stretchImageInto(m_layer, image);
    m_mainIsReplay = false;
}

void Canvas::stretchImageInto(LayerObject &layer, const QImage &image)
{
    const QRect target(0, 0, qRound(MainScreen::width() * qreal(m_contentsScale)),
                       qRound(MainScreen::height() * qreal(m_contentsScale)));
    QImage &pixels = layer.image();
    pixels.fill(0);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.size() == target.size()) {
        const QRect r = target & pixels.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::copy_n(PixelOps::pixel(source, r.left(), y), r.width(),
                        PixelOps::pixel(pixels, r.left(), y));
        return;
    }
    QPainter painter(&pixels);
    applyPointTransform(painter, pixels, 1.0f);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(target), source, QRectF(source.rect()));
}

void Canvas::setMOpacity(int opacity)
{
    m_opacity = std::clamp(opacity, 0, 100);
}

// --- history ---

void Canvas::saveHistoryWithType(std::int32_t type, QPointF location, float size,
                                 const Color &color)
{
    auto record = std::make_shared<Record>(type);
    record->setColor(color);
    record->setSize(size);
    record->setLocation(location);
    record->setOpacity(m_opacity);
    pushRecord(std::move(record));
}

void Canvas::saveHistoryWithType(std::int32_t type, const QImage &image, QPointF location)
{
    saveHistoryWithType(type, TiledImage::fromImage(image), location);
}

void Canvas::saveHistoryWithType(std::int32_t type, TiledImage image, QPointF location)
{
    auto record = std::make_shared<Record>(type);
    record->setTiledImage(std::move(image));
    record->setLocation(location);
    record->setOpacity(m_opacity);
    pushRecord(std::move(record));
}

void Canvas::pushRecord(RecordPtr record)
{
    m_undoStack.push_back(std::move(record));
    // Normally one record at a time; a longer stack restored from elsewhere is brought back
    // within the depth here too.
    while (m_undoStack.size() > size_t(UndoDepth)) {
        if (hasLayers())
            renderRecordWithContext(m_historyLayer.image(), *m_undoStack.front());
        m_undoStack.erase(m_undoStack.begin());
    }
}

void Canvas::renderRecordWithContext(QImage &context, const Record &record) const
{
    if (context.isNull())
        return;
    if (context.format() != QImage::Format_ARGB32_Premultiplied)
        context.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QPointF location = record.location();
    switch (record.type()) {
    case RecordTypeBrushDot:
        paintBrushDot(context, m_contentsScale, location, record.size(),
                      record.color().value_or(Color()), record.opacity());
        break;
    case RecordTypeBrushStroke:
    case RecordTypeEraserStroke: {
        replayTileRecords(context, nullptr, {&record});
        break;
    }
    case RecordTypeEraserDot:
        paintEraserDot(context, m_contentsScale, location, record.size(),
                       record.color().value_or(Color()));
        break;
    case RecordTypeStamp:
        if (record.hasImage())
            paintStamp(context, m_contentsScale, record.image(), location);
        break;
    default:
        break;
    }
}

void Canvas::commitPendingErase()
{
    // An eraser stroke whose pan was cancelled has cleared the main layer without a record. Any
    // other action records it first, so that replay keeps the order the user saw.
    if (!m_eraserLayer.isDirty())
        return;
    TiledImage mask = m_eraserLayer.dirtyTiles();
    m_eraserLayer.clearDirtyTiles();
    m_eraseBase.clear();
    if (mask.tiles().empty())
        return;
    saveHistoryWithType(RecordTypeEraserStroke, std::move(mask), QPointF(0, 0));
    // A new action: what was undone before it can no longer be redone.
    m_redoStack.clear();
}

void Canvas::rebuildMainLayer()
{
    if (!hasLayers())
        return;
    QImage &main = m_layer.image();
    const QImage &history = m_historyLayer.image();
    // Runs of stroke records are replayed together, the first one copying the history layer in
    // as it goes; dots and stamps are drawn one by one in between.
    bool copied = false;
    const RecordStack &records = m_undoStack;
    const size_t count = records.size();
    for (size_t i = 0; i < count;) {
        if (isTileRecord(*records[i])) {
            std::vector<const Record *> run;
            for (; i < count && isTileRecord(*records[i]); ++i)
                run.push_back(records[i].get());
            replayTileRecords(main, copied ? nullptr : &history, run);
            copied = true;
            continue;
        }
        if (!copied) {
            std::memcpy(main.bits(), history.constBits(), static_cast<size_t>(main.sizeInBytes()));
            copied = true;
        }
        renderRecordWithContext(main, *records[i]);
        ++i;
    }
    if (!copied)
        std::memcpy(main.bits(), history.constBits(), static_cast<size_t>(main.sizeInBytes()));
    m_mainIsReplay = true;
}

void Canvas::undo()
{
    if (m_undoStack.empty())
        return;
    commitPendingErase();
    m_redoStack.push_back(m_undoStack.back());
    m_undoStack.pop_back();
    rebuildMainLayer();
}

void Canvas::redo()
{
    if (m_redoStack.empty())
        return;
    commitPendingErase();
    if (m_redoStack.empty())
        return;
    m_undoStack.push_back(m_redoStack.back());
    m_redoStack.pop_back();
    // While the main layer is the replay of the undo stack, replaying one more record on top of
    // it gives the same pixels as replaying them all.
    if (m_mainIsReplay && hasLayers())
        renderRecordWithContext(m_layer.image(), *m_undoStack.back());
    else
        rebuildMainLayer();
}

void Canvas::restoreHistoryLayer()
{
    if (m_restoreHistoryLayerImage.isNull() || !hasLayers())
        return;
    stretchImageInto(m_historyLayer, m_restoreHistoryLayerImage);
    m_mainIsReplay = false;
}

void Canvas::resetHistoryLayer()
{
    if (!hasLayers())
        return;
    std::memcpy(m_historyLayer.image().bits(), m_layer.image().constBits(),
                static_cast<size_t>(m_layer.image().sizeInBytes()));
    m_mainIsReplay = m_undoStack.empty();
}

QImage Canvas::getHistoryLayerImg() const
{
    return UIImageFromLayer(m_historyLayer);
}

void Canvas::restoreWithUndoStack(std::optional<RecordStack> undoStack,
                                  std::optional<RecordStack> redoStack)
{
    if (undoStack) {
        m_undoStack = std::move(*undoStack);
        m_mainIsReplay = false;
    }
    if (redoStack)
        m_redoStack = std::move(*redoStack);
}
