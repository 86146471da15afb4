#include "engine/Canvas.h"

#include "engine/CanvasRedrawTarget.h"
#include "engine/PixelOps.h"
#include "engine/RecordPainter.h"
#include "engine/SegmentRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

QRectF segmentBounds(QPointF from, QPointF to, qreal width)
{
    const qreal half = width / 2;
    return QRectF(std::min(from.x(), to.x()) - half, std::min(from.y(), to.y()) - half,
                  std::abs(from.x() - to.x()) + width, std::abs(from.y() - to.y()) + width);
}

} // namespace

Canvas::Canvas(QSizeF sizeInPoints, float contentsScale)
    : m_size(sizeInPoints), m_contentsScale(contentsScale),
      m_history(m_layer, m_historyLayer, contentsScale)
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
    m_history.layersCreated();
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

void Canvas::requestDisplay(CanvasRedrawTarget *view, const QRectF &rectInPoints) const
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
                               CanvasRedrawTarget *view)
{
    if (!hasLayers())
        return;
    const qreal width = size / m_contentsScale;
    const qreal scale = m_brushLayer.scale();
    SegmentRaster::maxSegment(m_brushLayer.pixels(), from * scale, to * scale, width * scale,
                              qPremultiply(color.toQColor().rgba()));
    const QRect pr = m_brushLayer.pixelRect(segmentBounds(from, to, width), 2);
    m_brushLayer.markDirty(pr);
    requestDisplay(view, pointsOf(pr, m_contentsScale));
}

void Canvas::brushDotWithSize(float size, const Color &color, QPointF at, CanvasRedrawTarget *view)
{
    if (!hasLayers())
        return;
    commitPendingErase();
    at = RecordPainter::asStored(at);
    const QRect pr = m_layer.pixelRect(RecordPainter::dotRect(at, size / m_contentsScale), 2);
    RecordPainter::brushDot(m_layer.rectToChange(pr), m_contentsScale, at, size, color, m_opacity);
    requestDisplay(view, pointsOf(pr, m_contentsScale));
}

void Canvas::eraseLineWithSize(float size, QPointF from, QPointF to, CanvasRedrawTarget *view)
{
    if (!hasLayers())
        return;
    const qreal scale = m_eraserLayer.scale();
    SegmentRaster::maxSegment(m_eraserLayer.pixels(), from * scale, to * scale, qreal(size) * scale,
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
    // Every tile under the rectangle is kept whole: its erasure is recomputed from it.
    QImage &main = m_layer.tilesToChange(pixelRect);
    const QImage &mask = m_eraserLayer.image();
    for (int row = pixelRect.top() / T; row <= pixelRect.bottom() / T; ++row) {
        for (int column = pixelRect.left() / T; column <= pixelRect.right() / T; ++column) {
            const QRect tile = QRect(column * T, row * T, T, T) & main.rect();
            const QImage &base = m_layer.tileBeforeChange(column, row);
            const QRect r = tile & pixelRect;
            for (int y = r.top(); y <= r.bottom(); ++y)
                PixelOps::eraseRowFromBase(
                    PixelOps::pixel(main, r.left(), y),
                    PixelOps::pixel(base, r.left() - tile.left(), y - tile.top()),
                    PixelOps::pixel(mask, r.left(), y), r.width());
        }
    }
}

void Canvas::eraseDotWithSize(float size, QPointF at, CanvasRedrawTarget *view)
{
    if (!hasLayers())
        return;
    commitPendingErase();
    at = RecordPainter::asStored(at);
    const QRect pr = m_layer.pixelRect(RecordPainter::dotRect(at, size), 2);
    // The fill colour does not show through the clear mode.
    RecordPainter::eraserDot(m_layer.rectToChange(pr), m_contentsScale, at, size, Color::black());
    requestDisplay(view, pointsOf(pr, m_contentsScale));
}

void Canvas::updateTempLayer(int userAction)
{
    if (userAction == UserActionEraser) {
        TiledImage mask = m_eraserLayer.dirtyTiles();
        m_eraserLayer.clearDirtyTiles();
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
        QImage &brush = m_brushLayer.pixels();
        QImage &main = m_layer.linesToChange();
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
            PixelOps::Rows rows;
        };
        // A stroke over nearly the whole layer is blended from the main layer into another
        // buffer, and the main layer's own buffer becomes what it keeps for the undo: nothing is
        // copied twice. Otherwise the layer keeps each line of a touched tile just before it is
        // merged.
        std::int64_t touchedBytes = 0;
        for (const QRect &r : rects)
            touchedBytes += std::int64_t(r.width()) * r.height() * 4;
        QImage next = m_layer.changesMost(touchedBytes) ? m_layer.spareBuffer() : QImage();
        QImage &into = next.isNull() ? main : next;
        const PixelOps::Rows brushRows = PixelOps::rowsOf(brush);
        const PixelOps::Rows intoRows = PixelOps::rowsOf(into);
        const auto baseLineAt = [base = main.constBits(), stride = main.bytesPerLine()](int y) {
            return reinterpret_cast<const std::uint32_t *>(base + y * stride);
        };
        const size_t lineBytes = static_cast<size_t>(main.width()) * 4;
        int copiedLines = 0; // into a separate buffer, lines above this one are done
        const auto copyLinesUpTo = [&](int end) {
            for (; copiedLines < end; ++copiedLines)
                std::memcpy(intoRows(0, copiedLines), baseLineAt(copiedLines), lineBytes);
        };
        for (size_t first = 0; first < rects.size();) {
            size_t last = first;
            while (last < rects.size() && rects[last].y() == rects[first].y())
                ++last;
            std::vector<Kept> kept(last - first);
            const int top = rects[first].y();
            const int height = rects[first].height();
            // Where the layer keeps each tile's lines before they are merged (empty: kept).
            std::vector<LayerMemento::TileFill> keepTo(last - first);
            const bool apart = !next.isNull();
            if (!apart) {
                for (size_t i = first; i < last; ++i)
                    keepTo[i - first] = m_layer.tileToChangeLineByLine(
                        rects[i].x() / LayerObject::TileSize, top / LayerObject::TileSize);
            } else {
                copyLinesUpTo(top);
            }
            for (int y = 0; y < height; ++y) {
                if (y + PixelOps::PrefetchRows < height) {
                    const int ahead = top + y + PixelOps::PrefetchRows;
                    // The dirty tiles only: a sparse stroke's band spans far more untouched
                    // memory between them than it touches.
                    for (size_t i = first; i < last; ++i) {
                        PixelOps::prefetch(brushRows(rects[i].left(), ahead), rects[i].width());
                        PixelOps::prefetch(baseLineAt(ahead) + rects[i].left(), rects[i].width());
                    }
                }
                std::uint32_t *brushLine = brushRows(0, top + y);
                std::uint32_t *mainLine = intoRows(0, top + y);
                const std::uint32_t *baseLine = baseLineAt(top + y);
                int done = 0; // into another buffer: pixels left of this are written
                for (size_t i = first; i < last; ++i) {
                    const QRect &r = rects[i];
                    if (apart && r.left() > done)
                        std::memcpy(mainLine + done, baseLine + done,
                                    static_cast<size_t>(r.left() - done) * 4);
                    done = r.right() + 1;
                    Kept &k = kept[i - first];
                    std::uint32_t *from = brushLine + r.left();
                    if (y == 0)
                        k.colour = from[0];
                    // Only the span of the line the stroke painted changes: outside it nothing is
                    // merged, kept for the undo or cleared (most of a tile a thin stroke crosses).
                    int begin = 0;
                    int end = r.width();
                    if (k.uniform && PixelOps::rowIsUniform(from, r.width(), k.colour)) {
                        if (k.colour == 0)
                            end = 0;
                    } else {
                        if (k.uniform) {
                            k.uniform = false;
                            k.pixels = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
                            k.rows = PixelOps::rowsOf(k.pixels);
                            for (int above = 0; above < y; ++above)
                                std::fill_n(k.rows(0, above), r.width(), k.colour);
                        }
                        const PixelOps::Span span =
                            PixelOps::copyRowFindingPaint(k.rows(0, y), from, r.width());
                        begin = span.begin;
                        end = span.end;
                    }
                    const LayerMemento::TileFill &keep = keepTo[i - first];
                    if (keep)
                        keep.keepLine(y, begin, end, mainLine + r.left());
                    const size_t bytes = static_cast<size_t>(end - begin) * 4;
                    if (apart) {
                        PixelOps::blendRowFromBase(mainLine + r.left(), baseLine + r.left(), from,
                                                   r.width(), alpha);
                    } else if (begin < end) {
                        PixelOps::blendRow(mainLine + r.left() + begin, from + begin, end - begin,
                                           alpha);
                    }
                    if (begin < end)
                        std::memset(from + begin, 0, bytes);
                }
                if (apart && done < main.width())
                    std::memcpy(mainLine + done, baseLine + done,
                                static_cast<size_t>(main.width() - done) * 4);
            }
            if (apart)
                copiedLines = top + height;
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
        if (!next.isNull()) {
            copyLinesUpTo(main.height());
            m_layer.replaceBuffer(std::move(next));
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
    if (hasLayers()) {
        const QRect pr = m_layer.pixelRect(RecordPainter::stampRect(pixels, m_contentsScale, p), 2);
        RecordPainter::render(m_layer.rectToChange(pr), m_contentsScale, *record);
    }
    m_history.push(std::move(record));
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
    m_history.layersReset();
}

void Canvas::restoreCanvasWithImage(const QImage &image)
{
    if (image.isNull() || !hasLayers())
        return;
    // A cancelled eraser stroke still pending belongs to the picture being replaced.
    m_eraserLayer.clearDirtyTiles();
    m_history.loadLayer(m_layer, [&](QImage &pixels) { stretchImageInto(pixels, image); });
}

void Canvas::stretchImageInto(QImage &pixels, const QImage &image)
{
    const QRect target(0, 0, qRound(m_size.width() * qreal(m_contentsScale)),
                       qRound(m_size.height() * qreal(m_contentsScale)));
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
    // Device pixels: the target rectangle is in pixels.
    painter.scale(1.0 / std::max<qreal>(1.0, pixels.devicePixelRatio()),
                  1.0 / std::max<qreal>(1.0, pixels.devicePixelRatio()));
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
    m_history.push(std::move(record));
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
    m_history.push(std::move(record));
}

void Canvas::renderRecordWithContext(QImage &context, const Record &record) const
{
    m_history.render(context, record);
}

void Canvas::commitPendingErase()
{
    // An eraser stroke whose pan was cancelled has cleared the main layer without a record. Any
    // other action records it first, so that replay keeps the order the user saw.
    if (!m_eraserLayer.isDirty())
        return;
    TiledImage mask = m_eraserLayer.dirtyTiles();
    m_eraserLayer.clearDirtyTiles();
    if (mask.tiles().empty())
        return;
    saveHistoryWithType(RecordTypeEraserStroke, std::move(mask), QPointF(0, 0));
}

void Canvas::undo()
{
    if (m_history.undoStack().empty())
        return;
    commitPendingErase();
    m_history.undo();
}

void Canvas::redo()
{
    if (m_history.redoStack().empty())
        return;
    commitPendingErase();
    m_history.redo();
}

void Canvas::restoreHistoryLayer()
{
    if (m_restoreHistoryLayerImage.isNull() || !hasLayers())
        return;
    m_history.loadLayer(m_historyLayer,
                        [&](QImage &pixels) { stretchImageInto(pixels, m_restoreHistoryLayerImage); });
}

void Canvas::resetHistoryLayer()
{
    m_history.resetHistoryLayer();
}

QImage Canvas::getHistoryLayerImg() const
{
    return UIImageFromLayer(m_historyLayer);
}

void Canvas::restoreWithUndoStack(std::optional<RecordStack> undoStack,
                                  std::optional<RecordStack> redoStack)
{
    if (undoStack)
        m_history.setUndoStack(std::move(*undoStack));
    if (redoStack)
        m_history.setRedoStack(std::move(*redoStack));
}
