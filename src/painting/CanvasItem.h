#pragma once

#include <QGraphicsItem>

class CanvasEditor;

// Shows the canvas view on the board; repaints only the rectangles the canvas asks for.
class CanvasItem : public QGraphicsItem {
public:
    explicit CanvasItem(CanvasEditor *canvasView, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    CanvasEditor *m_canvasView;
};
