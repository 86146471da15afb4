#pragma once

#include <QGraphicsItem>
#include <QImage>

// The white board that is zoomed: the background picture lies on it, stretched over the whole
// board, and the painting lies above as a child item.
class BoardItem : public QGraphicsItem {
public:
    explicit BoardItem(QSizeF size, QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    QImage background() const { return m_background; }
    void setBackground(const QImage &image);
    // Hidden: the picture is kept but drawn with alpha 0.
    void setBackgroundHidden(bool hidden);
    bool isBackgroundHidden() const { return m_backgroundHidden; }

private:
    QSizeF m_size;
    QImage m_background;
    bool m_backgroundHidden = false;
};
