#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QRect>
#include <QTransform>

// A picture at its natural size in points (its pixels over its devicePixelRatio), with its
// top-left at (0, 0): the photo in the background editor.
//
// A camera photo is far larger than the screen, and smoothly sampling it anew over the whole
// screen on every move of a finger costs several milliseconds. On a view, the item keeps the
// part of the screen it covers (with a margin while it only moves) as a picture in device
// pixels, made again only when the zoom or the turn changes, when it moves by a fraction of a
// device pixel, or when it moves beyond the margin; otherwise the picture is copied, shifted by
// whole device pixels, which gives the very pixels that sampling the photo would.
//
// With a backdrop (an opaque colour: what lies under the photo on the screen), the item paints
// every device pixel its bounding rectangle touches opaque, the backdrop where the photo does
// not cover, and keeps its picture in the format of the screen it is drawn on: showing it is
// then a plain copy of rows, and nothing under the item needs painting.
class BgImageItem : public QGraphicsItem {
public:
    // Device pixels kept round the visible part while the zoom and the turn stay.
    static constexpr int kCacheMargin = 256;

    explicit BgImageItem(QGraphicsItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QSizeF size() const { return m_size; }
    QColor backdrop() const { return m_backdrop; }
    void setBackdrop(const QColor &color);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    // The visible part of the item in the painter's device pixels; empty when unknown.
    QRect visibleDeviceRect(const QTransform &toDevice, QWidget *widget) const;
    bool paintCached(QPainter *painter, QWidget *widget);
    bool hasBackdrop() const { return m_backdrop.isValid() && m_backdrop.alpha() == 255; }

    QImage m_image;
    QSizeF m_size;
    QColor m_backdrop;

    // The screen picture: the item drawn through m_cacheTransform (item to device pixels), the
    // device rectangle m_cacheRect of it.
    QImage m_cache;
    QTransform m_cacheTransform;
    QRect m_cacheRect;
};
