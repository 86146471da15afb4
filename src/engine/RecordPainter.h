#pragma once

#include "engine/Record.h"
#include "platform/Color.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <vector>

// Draws dots, stamps and whole records into a layer's pixels (ARGB32_Premultiplied, device
// pixels, scale = device pixels per point). Live drawing and replay both draw through here, so
// that a replay lands on exactly the pixels the user saw.
class RecordPainter {
public:
    // A dot at opacity percent; size in device pixels.
    static void brushDot(QImage &target, float scale, QPointF at, float size, const Color &color,
                         int opacity);
    // Clears a circle; size in points. The colour does not show through the clear mode.
    static void eraserDot(QImage &target, float scale, QPointF at, float size, const Color &color);
    // pixels are stored vertically mirrored; drawn with their first row at the bottom they show
    // upright. at is the top-left corner in points; the size is pixels / scale points.
    static void stamp(QImage &target, float scale, const QImage &pixels, QPointF at);
    // Replays one record.
    static void render(QImage &target, float scale, const Record &record);

    // Points rounded as a record keeps them: dots drawn live from these land on the same pixels
    // as their replay.
    static QPointF asStored(QPointF p);
    // Top-left corner of a dot's square.
    static QPointF dotOrigin(QPointF centre, float diameter);
    // The rectangle of a dot (size in points) or stamp in points.
    static QRectF dotRect(QPointF at, float diameterInPoints);
    static QRectF stampRect(const QImage &pixels, float scale, QPointF at);

    // Device-pixel rectangles outside which replaying record leaves a layer of scale unchanged
    // (before clipping to the layer; the tiles of a stroke, the square of a dot grown by margin).
    static std::vector<QRect> touchedRects(const Record &record, float scale, int margin);
};
