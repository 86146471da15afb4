#pragma once

#include "engine/Canvas.h"
#include "engine/CanvasRedrawTarget.h"
#include "engine/Record.h"
#include "engine/UserAction.h"
#include "platform/Color.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class CanvasEditorDelegate;
class QPainter;

// Edits one painting: owns the canvas and the brush state, turns strokes, taps and stamps into
// canvas calls and records, and reports after every history change whether undo and redo are
// possible. It shows nothing itself: whoever shows the painting installs a display handler (called
// with the rectangle to repaint, in points) and calls drawRect() from its paint pass with a
// painter in points.
//
// Tools: 0 = brush (UserActionBrush), 1 = eraser (UserActionEraser).
class CanvasEditor : public QObject, public CanvasRedrawTarget {
    Q_OBJECT
public:
    using DisplayHandler = std::function<void(const QRectF &rectInPoints)>;

    // frame in points; the canvas gets the frame's size and the scale (device pixels per point)
    // of the screen it is shown on.
    CanvasEditor(const QRectF &frame, qreal scale, QObject *parent = nullptr);
    ~CanvasEditor() override;

    QRectF frame() const { return m_frame; }
    QRectF bounds() const { return {QPointF(0, 0), m_frame.size()}; }

    Canvas &canvas() { return *m_canvas; }
    const Canvas &canvas() const { return *m_canvas; }

    // Not owned; may be null.
    CanvasEditorDelegate *delegate() const { return m_delegate; }
    void setDelegate(CanvasEditorDelegate *delegate) { m_delegate = delegate; }

    void setDisplayHandler(DisplayHandler handler) { m_displayHandler = std::move(handler); }
    void setNeedsDisplayInRect(const QRectF &rectInPoints) override;
    void setNeedsDisplay();

    // Paint pass. Creates the layers at the first call and then asks the delegate to restore the
    // painting, before drawing.
    void drawRect(const QRectF &rectInPoints, QPainter &painter);
    // Creates the layers now (as the first drawRect would) and asks the delegate to restore the
    // painting; false when they already existed.
    bool initLayers();

    // --- brush state; none of these redraws ---
    const Color &brushColor() const { return m_brushColor; }
    void setBrushColor(const Color &color) { m_brushColor = color; }
    float brushSize() const { return m_brushSize; } // device pixels
    void setBrushSize(float size) { m_brushSize = size; }
    float eraserSize() const { return m_eraserSize; } // points
    void setEraserSize(float size) { m_eraserSize = size; }
    // Brush opacity in percent (kept by the canvas).
    void resetBrushWithOpacity(int opacity);

    // --- strokes, points in canvas points ---
    void brushFrom(QPointF from, QPointF toPoint);
    void brushPoint(QPointF point);
    void eraseFrom(QPointF from, QPointF toPoint);
    void erasePoint(QPointF point);
    // The pan ended: merges and records the stroke of the given tool.
    void handlePanEnd(int userAction);
    // A tap: a dot of the given tool, recorded.
    void drawDotWithUserAction(int userAction, QPointF location);
    // Places a stamp (image as stored, i.e. vertically mirrored) at a point of the zoomed content.
    void drawStampView(const QImage &image, float canvasScale, float imgScale, QPointF at);

    // --- history and picture ---
    void undo();
    void redo();
    // New painting: empty history, transparent layers.
    void clearVorla();
    // Opens a picture as a new painting (empty history, history layer = the picture). Null:
    // nothing.
    void resetWithImage(const QImage &image);
    // Loads the saved picture into the main layer; history untouched. Null: nothing.
    void restoreWithImage(const QImage &image);
    // Loads the saved history layer. Null: nothing.
    void restoreWithHistoryLayer(const QImage &image);
    // Replaces the given stacks (absent: unchanged); no redraw, no report.
    void restoreWithUndoStack(std::optional<RecordStack> undoStack,
                              std::optional<RecordStack> redoStack);
    const RecordStack &getUndoStack() const { return m_canvas->undoStack(); }
    const RecordStack &getRedoStack() const { return m_canvas->redoStack(); }
    // Upright image of the history layer, scale 1.
    QImage getHistoryLayerImg() const { return m_canvas->getHistoryLayerImg(); }
    // Reports whether undo and redo are possible (the push of a new action has already emptied
    // the redo stack).
    void updateUndoRedoState();

    // The painting as shown (main layer with the brush stroke in progress at the brush opacity),
    // upright, frame size at the screen scale (devicePixelRatio = scale), transparent where
    // nothing is painted.
    QImage getCanvasImage() const;

private:
    QRectF m_frame;
    Color m_brushColor = Color::black();
    std::unique_ptr<Canvas> m_canvas;
    float m_brushSize = 10.0f;
    float m_eraserSize = 20.0f;
    CanvasEditorDelegate *m_delegate = nullptr;
    DisplayHandler m_displayHandler;
};
