/*
 * Forwards drawing, history and picture calls to the owned Canvas, then reports to the delegate
 * whether undo and redo are possible and asks the display handler to repaint. Stroke and dot calls
 * pass the editor itself as the redraw target, so the canvas requests a repaint of only the
 * rectangle it touched through setNeedsDisplayInRect. History and picture changes repaint the
 * whole bounds instead. Layers come into being through initLayers, which every paint pass calls
 * first.
 */
#include "engine/CanvasEditor.h"

#include "engine/CanvasEditorDelegate.h"

#include <QPainter>

CanvasEditor::CanvasEditor(const QRectF &frame, qreal scale, QObject *parent)
    : QObject(parent), m_frame(frame),
      m_canvas(std::make_unique<Canvas>(frame.size(), static_cast<float>(scale)))
{}

CanvasEditor::~CanvasEditor() = default;

void CanvasEditor::setNeedsDisplayInRect(const QRectF &rectInPoints)
{
    // With no handler installed, repaint requests are dropped rather than queued.
    if (m_displayHandler)
        m_displayHandler(rectInPoints);
}

void CanvasEditor::setNeedsDisplay()
{
    setNeedsDisplayInRect(bounds());
}

void CanvasEditor::drawRect(const QRectF &rectInPoints, QPainter &painter)
{
    // Runs on every paint pass; the delegate's restorePainting only follows when
    // initLayersWithContext reports success.
    initLayers();
    m_canvas->drawRect(rectInPoints, painter);
}

bool CanvasEditor::initLayers()
{
    // Uses bounds, not frame: a frame at (100,50) sized 300×200 gives layers covering
    // (0,0,300,200).
    if (!m_canvas->initLayersWithContext(bounds()))
        return false;
    if (m_delegate)
        m_delegate->restorePainting();
    return true;
}

void CanvasEditor::resetBrushWithOpacity(int opacity)
{
    m_canvas->setMOpacity(opacity);
}

void CanvasEditor::brushFrom(QPointF from, QPointF toPoint)
{
    m_canvas->brushLineWithSize(m_brushSize, m_brushColor, from, toPoint, this);
}

void CanvasEditor::brushPoint(QPointF point)
{
    m_canvas->brushDotWithSize(m_brushSize, m_brushColor, point, this);
}

void CanvasEditor::eraseFrom(QPointF from, QPointF toPoint)
{
    m_canvas->eraseLineWithSize(m_eraserSize, from, toPoint, this);
}

void CanvasEditor::erasePoint(QPointF point)
{
    m_canvas->eraseDotWithSize(m_eraserSize, point, this);
}

void CanvasEditor::handlePanEnd(int userAction)
{
    // Any value other than UserActionEraser is treated as the brush.
    m_canvas->updateTempLayer(userAction == UserActionEraser ? UserActionEraser : UserActionBrush);
    updateUndoRedoState();
}

void CanvasEditor::drawDotWithUserAction(int userAction, QPointF location)
{
    if (userAction == UserActionEraser) {
        erasePoint(location);
        m_canvas->saveHistoryWithType(RecordTypeEraserDot, location, m_eraserSize, m_brushColor);
    } else {
        brushPoint(location);
        m_canvas->saveHistoryWithType(RecordTypeBrushDot, location, m_brushSize, m_brushColor);
    }
    // Reported after the record is saved, so the new undo entry is counted.
    updateUndoRedoState();
}

void CanvasEditor::drawStampView(const QImage &image, float canvasScale, float imgScale, QPointF at)
{
    if (image.isNull())
        return;
    m_canvas->drawStampView(image, canvasScale, imgScale, at);
    setNeedsDisplay();
    updateUndoRedoState();
}

void CanvasEditor::undo()
{
    m_canvas->undo();
    updateUndoRedoState();
    setNeedsDisplay();
}

void CanvasEditor::redo()
{
    m_canvas->redo();
    updateUndoRedoState();
    setNeedsDisplay();
}

void CanvasEditor::clearVorla()
{
    m_canvas->setUndoStack({});
    m_canvas->setRedoStack({});
    m_canvas->clearLayers();
    setNeedsDisplay();
    updateUndoRedoState();
}

void CanvasEditor::resetWithImage(const QImage &image)
{
    if (image.isNull())
        return;
    m_canvas->setUndoStack({});
    m_canvas->setRedoStack({});
    // The picture goes into the main layer, then resetHistoryLayer copies it into the history
    // layer, so replaying the now empty undo stack yields the picture.
    m_canvas->restoreCanvasWithImage(image);
    m_canvas->resetHistoryLayer();
    setNeedsDisplay();
    updateUndoRedoState();
}

void CanvasEditor::restoreWithImage(const QImage &image)
{
    if (image.isNull())
        return;
    m_canvas->restoreCanvasWithImage(image);
    setNeedsDisplay();
}

void CanvasEditor::restoreWithHistoryLayer(const QImage &image)
{
    if (image.isNull())
        return;
    m_canvas->setRestoreHistoryLayerImage(image);
    m_canvas->restoreHistoryLayer();
    setNeedsDisplay();
}

void CanvasEditor::restoreWithUndoStack(std::optional<RecordStack> undoStack,
                                      std::optional<RecordStack> redoStack)
{
    // Neither repaints nor reports; a caller wanting the buttons updated calls updateUndoRedoState
    // afterwards.
    m_canvas->restoreWithUndoStack(std::move(undoStack), std::move(redoStack));
}

void CanvasEditor::updateUndoRedoState()
{
    if (m_delegate)
        m_delegate->updateButtonsWithUndoEnabled(!m_canvas->undoStack().empty(),
                                                 !m_canvas->redoStack().empty());
}

QImage CanvasEditor::getCanvasImage() const
{
    if (m_canvas->hasLayers())
        return m_canvas->compositeImage();
    // Without layers, a transparent image is built instead: a 320×480 frame at scale 2 gives
    // 640×960 pixels with devicePixelRatio 2, still 320×480 in points.
    const qreal scale = m_canvas->contentsScale();
    QImage image(qRound(m_frame.width() * scale), qRound(m_frame.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    image.setDevicePixelRatio(scale);
    return image;
}
