/*
 * Replays records onto a layer's device pixels. Dots and stamps are drawn with a QPainter whose
 * transform maps points to device pixels. Brush and eraser strokes go to TileReplay with no base
 * image. touchedRects gives the device-pixel areas those same records change, using the same
 * dotRect sizes and whole-pixel rounding so that its rectangles enclose what render draws. The
 * brush dot takes its size in device pixels and the eraser dot in points; both place their square
 * through dotOrigin.
 */
#include "engine/RecordPainter.h"

#include "engine/TileReplay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Points to device pixels for a painter on target, whatever devicePixelRatio target carries
// (QPainter scales by the ratio itself, but never below 1).
void applyPointTransform(QPainter &painter, const QImage &target, float scale)
{
    // QPainter on an image already scales by the image's ratio, floored at 1, so the extra scale
    // divides by that implied factor to leave exactly scale. For example, ratio 2 and scale 3 add
    // a further 1.5, and a ratio of 0.5 counts as 1.
    const qreal implied = std::max<qreal>(1.0, target.devicePixelRatio());
    if (!qFuzzyCompare(implied, qreal(scale)))
        painter.scale(qreal(scale) / implied, qreal(scale) / implied);
}

// Encloses a rectangle in points with whole device pixels: floor on the near edges, ceil on the
// far ones, then margin on every side. For example, left 1.2 and right 3.1 at scale 2 give columns
// 2 to 6. The minus one suits QRect's inclusive bottom-right corner.
QRect pixelBounds(const QRectF &rectInPoints, float scale, int margin)
{
    const QRectF r = rectInPoints.normalized();
    const int left = static_cast<int>(std::floor(r.left() * qreal(scale))) - margin;
    const int top = static_cast<int>(std::floor(r.top() * qreal(scale))) - margin;
    const int right = static_cast<int>(std::ceil(r.right() * qreal(scale))) + margin;
    const int bottom = static_cast<int>(std::ceil(r.bottom() * qreal(scale))) + margin;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

QPointF RecordPainter::asStored(QPointF p)
{
    // Narrowing each coordinate to float gives the precision a record's stored location has.
    return {static_cast<float>(p.x()), static_cast<float>(p.y())};
}

QPointF RecordPainter::dotOrigin(QPointF centre, float diameter)
{
    // Computed in double, then narrowed to float, so a centre and diameter always yield the same
    // float corner for drawing and for touchedRects.
    return {static_cast<float>(centre.x() - double(diameter) * 0.5),
            static_cast<float>(centre.y() - double(diameter) * 0.5)};
}

QRectF RecordPainter::dotRect(QPointF at, float diameterInPoints)
{
    return {dotOrigin(at, diameterInPoints), QSizeF(diameterInPoints, diameterInPoints)};
}

QRectF RecordPainter::stampRect(const QImage &pixels, float scale, QPointF at)
{
    return {at, QSizeF(pixels.width() / qreal(scale), pixels.height() / qreal(scale))};
}

void RecordPainter::brushDot(QImage &target, float scale, QPointF at, float size,
                             const Color &color, int opacity)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity is a percent: 50 becomes 0.5.
    painter.setOpacity(opacity * 0.01);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    // Converts size from device pixels to a diameter in points; touchedRects divides the same way.
    const float d = size / scale;
    // The corner goes into the transform and the ellipse sits at the origin, with the same
    // dotOrigin corner that touchedRects uses.
    painter.translate(dotOrigin(at, d));
    painter.drawEllipse(QRectF(0, 0, d, d));
}

void RecordPainter::eraserDot(QImage &target, float scale, QPointF at, float size,
                              const Color &color)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear mode empties the covered pixels; the brush only supplies the shape.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.toQColor());
    painter.translate(dotOrigin(at, size));
    painter.drawEllipse(QRectF(0, 0, size, size));
}

void RecordPainter::stamp(QImage &target, float scale, const QImage &pixels, QPointF at)
{
    QPainter painter(&target);
    applyPointTransform(painter, target, scale);
    const qreal w = pixels.width() / qreal(scale);
    const qreal h = pixels.height() / qreal(scale);
    // Moves the origin to the rectangle's bottom-left corner and flips y, so the image's first row
    // lands on the bottom edge of the h-point-tall rectangle.
    painter.translate(at.x(), at.y() + h);
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, w, h), pixels, QRectF(pixels.rect()));
}

void RecordPainter::render(QImage &target, float scale, const Record &record)
{
    if (target.isNull())
        return;
    // The painters here and TileReplay expect premultiplied 32-bit pixels, so any other format is
    // converted in place first.
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QPointF location = record.location();
    switch (record.type()) {
    case RecordTypeBrushDot:
        // A record without a colour draws with a default-constructed Color.
        brushDot(target, scale, location, record.size(), record.color().value_or(Color()),
                 record.opacity());
        break;
    case RecordTypeBrushStroke:
    case RecordTypeEraserStroke:
        // With no base image, the stroke's tiles are composited onto target as it stands.
        TileReplay::replay(target, nullptr, {&record});
        break;
    case RecordTypeEraserDot:
        eraserDot(target, scale, location, record.size(), record.color().value_or(Color()));
        break;
    case RecordTypeStamp:
        // A stamp whose picture did not decode draws nothing.
        if (record.hasImage())
            stamp(target, scale, record.image(), location);
        break;
    // Unknown types leave target untouched.
    default:
        break;
    }
}

std::vector<QRect> RecordPainter::touchedRects(const Record &record, float scale, int margin)
{
    std::vector<QRect> rects;
    switch (record.type()) {
    case RecordTypeBrushDot:
        // Same diameter in points as brushDot uses: size divided by scale.
        rects.push_back(
            pixelBounds(dotRect(record.location(), record.size() / scale), scale, margin));
        break;
    case RecordTypeEraserDot:
        rects.push_back(pixelBounds(dotRect(record.location(), record.size()), scale, margin));
        break;
    case RecordTypeBrushStroke:
    case RecordTypeEraserStroke: {
        // Tiles are offset by the location rounded to whole pixels, exactly as TileReplay places
        // them, so their rectangles need no margin.
        const QPoint offset(qRound(record.locationX()), qRound(record.locationY()));
        for (const TiledImage::Tile &tile : record.tiledImage().tiles())
            rects.push_back(tile.rect().translated(offset));
        break;
    }
    case RecordTypeStamp:
        if (record.hasImage()) {
            const TiledImage &image = record.tiledImage();
            // Same size in points as stamp draws, the pixel size divided by scale.
            rects.push_back(
                pixelBounds(QRectF(record.location(), QSizeF(image.width() / qreal(scale),
                                                             image.height() / qreal(scale))),
                            scale, margin));
        }
        break;
    default:
        break;
    }
    return rects;
}
