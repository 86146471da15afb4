#pragma once

#include <QGraphicsItem>
#include <QImage>

// A picture at its natural size in points (its pixels over its devicePixelRatio), with its
// top-left at (0, 0): the photo in the background editor.
class BgImageItem : public QGraphicsItem {
public:
    explicit BgImageItem(QGraphicsItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QSizeF size() const { return m_size; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QImage m_image;
    QSizeF m_size;
};
