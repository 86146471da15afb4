#pragma once

#include <QIconEngine>
#include <QImage>

// An icon drawn from a picture, scaled to fit the size asked for. It holds a QImage rather than
// a pixmap, so that it can be made outside the GUI thread (the file dialog's list gathers its
// icons in a thread of its own); pixmaps are made only when the icon is drawn.
class ImageIconEngine : public QIconEngine {
public:
    explicit ImageIconEngine(QImage image);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QImage m_image;
};
