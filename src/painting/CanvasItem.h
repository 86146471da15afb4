#pragma once

#include <QGraphicsItem>

class CanvasView;

// Shows the canvas view on the board; repaints only the rectangles the canvas asks for.
class CanvasItem : public QGraphicsItem {
public:
    explicit CanvasItem(CanvasView *canvasView, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    CanvasView *m_canvasView;
};
