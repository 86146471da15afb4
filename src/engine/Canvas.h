#pragma once

#include "engine/CanvasHistory.h"
#include "engine/LayerObject.h"
#include "engine/Record.h"
#include "engine/UserAction.h"
#include "platform/Color.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>

class CanvasRedrawTarget;
class QPainter;

// The painting engine: four layers of the size of the painting (main picture, brush stroke in
// progress, eraser mask, history base) and the rendering of strokes, dots and stamps into them.
// Finished actions become records of its history (CanvasHistory), which undoes and redoes them.
//
// A brush stroke in progress is drawn opaque into the brush layer and shown over the main layer at
// the brush opacity, so that its overlapping segments never build up; it is merged once, when the
// stroke ends. The main layer always equals the history layer with the undo stack replayed on top
// (the brush stroke in progress aside), bit for bit: live drawing and replay share the same code.
//
// Points are canvas points (origin top left, y down); layers are in device pixels
// (points x contentsScale). Drawing calls made before the layers exist do nothing.
class Canvas {
public:
    // Records on the undo stack before the oldest is flattened into the history layer.
    static constexpr int UndoDepth = CanvasHistory::UndoDepth;

    // sizeInPoints: the painting, which the layers get at their creation and pictures loaded
    // from outside are stretched over; contentsScale: device pixels per point.
    Canvas(QSizeF sizeInPoints, float contentsScale);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    QSizeF size() const { return m_size; }

    // --- layers and display ---

    // Creates the four layers (canvas size x contentsScale pixels) on the first call; true when
    // it created them, false when they already existed.
    bool initLayersWithContext(const QRectF &rectInPoints);
    bool hasLayers() const { return !m_layer.isNull(); }

    // Draws the main layer and, over it at mOpacity, the brush layer. painter works in points
    // (its device's devicePixelRatio being the screen scale). Creates the layers if needed.
    void drawRect(const QRectF &rectInPoints, QPainter &painter);

    // The picture as shown (main layer with the brush layer over it at mOpacity), upright, with
    // devicePixelRatio = contentsScale; a null image before the layers exist.
    QImage compositeImage() const;

    // --- drawing ---

    // One brush segment into the brush layer; size in device pixels. view (may be null) is asked
    // to redraw the touched rectangle.
    void brushLineWithSize(float size, const Color &color, QPointF from, QPointF to,
                           CanvasRedrawTarget *view);
    // One dot at mOpacity straight into the main layer; size in device pixels. Not recorded here.
    void brushDotWithSize(float size, const Color &color, QPointF at, CanvasRedrawTarget *view);
    // One eraser segment: clears the main layer and collects the stroke in the mask; size in
    // points.
    void eraseLineWithSize(float size, QPointF from, QPointF to, CanvasRedrawTarget *view);
    // Clears a circle of the main layer; size in points. Not recorded here.
    void eraseDotWithSize(float size, QPointF at, CanvasRedrawTarget *view);
    // Ends a stroke and records it: tool 1 = eraser, anything else = brush.
    void updateTempLayer(int userAction);
    // Draws a stamp into the main layer and records it. image arrives vertically mirrored (as
    // stored) and shows upright; at is in zoomed content coordinates (divided by canvasScale).
    void drawStampView(const QImage &image, float canvasScale, float imgScale, QPointF at);

    // Upright copy of a layer with scale 1; a null image for a null layer.
    QImage UIImageFromLayer(const LayerObject &layer) const;
    // Makes all four layers transparent; the stacks are left alone.
    void clearLayers();
    // Replaces the main layer's content by the image stretched over it. Null image: nothing.
    void restoreCanvasWithImage(const QImage &image);

    int mOpacity() const { return m_opacity; }
    void setMOpacity(int opacity);
    float contentsScale() const { return m_contentsScale; }

    // --- history ---

    // Pushes a dot record (types 0 and 2) with opacity = mOpacity.
    void saveHistoryWithType(std::int32_t type, QPointF location, float size, const Color &color);
    // Pushes an image record (types 1, 3, 4) with opacity = mOpacity.
    void saveHistoryWithType(std::int32_t type, const QImage &image, QPointF location);
    // The same, taking a stroke picture already cut into tiles.
    void saveHistoryWithType(std::int32_t type, TiledImage image, QPointF location);
    // Replays one record into a layer-sized ARGB32_Premultiplied image (device pixels).
    void renderRecordWithContext(QImage &context, const Record &record) const;

    void undo();
    void redo();
    // Loads the history layer from restoreHistoryLayerImage (stretched); nothing without one.
    void restoreHistoryLayer();
    // Makes the history layer a copy of the main layer; the stacks are left alone.
    void resetHistoryLayer();
    // Upright image of the history layer, scale 1.
    QImage getHistoryLayerImg() const;
    // Replaces each given stack; an absent one stays as it was. The main layer is not rebuilt.
    void restoreWithUndoStack(std::optional<RecordStack> undoStack,
                              std::optional<RecordStack> redoStack);

    const RecordStack &undoStack() const { return m_history.undoStack(); }
    const RecordStack &redoStack() const { return m_history.redoStack(); }
    void setUndoStack(RecordStack stack) { m_history.setUndoStack(std::move(stack)); }
    void setRedoStack(RecordStack stack) { m_history.setRedoStack(std::move(stack)); }
    const CanvasHistory &history() const { return m_history; }

    const QImage &restoreHistoryLayerImage() const { return m_restoreHistoryLayerImage; }
    void setRestoreHistoryLayerImage(const QImage &image) { m_restoreHistoryLayerImage = image; }

    // --- the layers, for the view's pictures and for tests ---
    const LayerObject &mLayer() const { return m_layer; }
    const LayerObject &mBrushLayer() const { return m_brushLayer; }
    const LayerObject &mEraserLayer() const { return m_eraserLayer; }
    const LayerObject &mHistoryLayer() const { return m_historyLayer; }
    // The main layer, for a tool that draws into it itself: its write access keeps what the tool
    // changes until the tool's record is pushed, so that the record undoes exactly.
    LayerObject &drawingLayer() { return m_layer; }

private:
    void commitPendingErase();
    void applyEraserMask(const QRect &pixelRect);
    void stretchImageInto(QImage &pixels, const QImage &image);
    void requestDisplay(CanvasRedrawTarget *view, const QRectF &rectInPoints) const;

    QSizeF m_size;
    LayerObject m_layer;
    LayerObject m_brushLayer;
    LayerObject m_eraserLayer;
    QImage m_restoreHistoryLayerImage;
    LayerObject m_historyLayer;
    int m_opacity = 100;
    float m_contentsScale = 1.0f;
    // The stacks. What the live action changes is kept by the main layer itself (an eraser stroke
    // also recomputes its erasure from those tiles and the mask, exactly as its replay will).
    CanvasHistory m_history;
};
