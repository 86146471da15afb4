#pragma once

#include "platform/ui/WeakDelegate.h"

#include <QColor>
#include <QGraphicsView>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <memory>

class GestureClock;
class GestureRecognizer;
class PanGestureRecognizer;
class PinchGestureRecognizer;
class QGraphicsItem;
class QVariantAnimation;
class ZoomingScrollViewDelegate;

// The zoomable container: a scene whose one zoomed item (the delegate's viewForZooming, e.g. the
// painting's board with its children) is scaled about its top-left corner. Content coordinates are
// scene coordinates; the content offset is the scene point shown at the viewport's top-left, kept
// within 0 .. contentSize - viewport size. Zooming sets the content size to the zoomed item's
// scaled size. The owner may move the zoomed item (e.g. centre it below zoom 1) with
// setZoomViewOrigin().
//
// Input: a pinch (two fingers, Ctrl+wheel, touchpad) zooms about the fingers or the pointer; a
// two-finger drag and the plain wheel scroll. One finger never scrolls: gestures of the owner on
// this view get those touches. No scroll bars, no frame, a transparent background unless a
// background colour is set, and only the exposed parts of the viewport are repainted.
class ZoomingScrollView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int kAnimationDurationMs = 300;
    static constexpr qreal kWheelScrollStep = 40.0;

    // Its pinch and two-finger pan live by `clock`, which must outlive the view.
    explicit ZoomingScrollView(GestureClock &clock, QWidget *parent = nullptr);
    ~ZoomingScrollView() override;

    ZoomingScrollViewDelegate *delegate() const;
    void setDelegate(ZoomingScrollViewDelegate *delegate);

    qreal zoomScale() const { return m_zoomScale; }
    // Clamped to the limits; zooms about the viewport's centre.
    void setZoomScale(qreal scale, bool animated = false);
    qreal minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(qreal scale);
    qreal maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(qreal scale);
    bool isZooming() const { return m_zooming; }

    QPointF contentOffset() const { return m_contentOffset; }
    void setContentOffset(QPointF offset, bool animated = false);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentSize(QSizeF size);
    // The visible size in points.
    QSizeF boundsSize() const;

    QPointF contentPointFromViewport(QPointF viewportPoint) const;
    QPointF viewportPointFromContent(QPointF contentPoint) const;

    // The zoomed item's position and scaled size in content coordinates; empty without one.
    QRectF zoomViewFrame() const;
    void setZoomViewOrigin(QPointF origin, bool animated = false);

    // Invalid (the default): the view is see-through, and whatever lies under it is repainted
    // with it. Valid and opaque: the view fills itself with the colour where the delegate's
    // opaqueContentRect does not cover it, and nothing under it is painted again when its
    // content changes.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // Moves an item of the scene by delta points. With an opaque background colour, a move by
    // whole points shifts the pixels already on the screen and paints again only what the move
    // uncovers and what lies over the view: the owner promises that everything the view shows
    // moves with the item, the background colour aside. Otherwise the item just moves.
    void moveItemBy(QGraphicsItem *item, QPointF delta);

    // For the recognizers an owner adds to this view, so that they keep the same time.
    GestureClock &gestureClock() const { return *m_clock; }

    PinchGestureRecognizer *pinchGestureRecognizer() const { return m_pinch; }
    PanGestureRecognizer *panGestureRecognizer() const { return m_pan; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    class GestureDelegate;

    QGraphicsItem *zoomView() const;
    qreal clampScale(qreal scale) const;
    QPointF clampOffset(QPointF offset) const;
    void applyScale(QGraphicsItem *item, qreal scale);
    void zoomAbout(qreal scale, QPointF viewportAnchor);
    void grabAt(QPointF viewportPoint);
    void followGrab(QPointF viewportPoint);
    bool isScrolling() const;
    void applyContentOffset(QPointF offset);
    void updateViewTransform();
    QRect unobscuredBand() const;
    void handlePinch(GestureRecognizer *recognizer);
    void handlePan(GestureRecognizer *recognizer);
    QVariantAnimation *restart(QPointer<QVariantAnimation> &slot, const QVariant &from,
                               const QVariant &to);

    GestureClock *m_clock;
    QGraphicsScene *m_scene;
    WeakDelegate<ZoomingScrollViewDelegate> m_delegate;
    std::unique_ptr<GestureDelegate> m_gestureDelegate;
    PinchGestureRecognizer *m_pinch;
    PanGestureRecognizer *m_pan;

    QColor m_backgroundColor;
    qreal m_zoomScale = 1.0;
    qreal m_minimumZoomScale = 1.0;
    qreal m_maximumZoomScale = 1.0;
    QPointF m_contentOffset;
    QSizeF m_contentSize;
    bool m_zooming = false;
    qreal m_pinchStartScale = 1.0;
    // The point that two fingers hold: in the zoomed item's coordinates, or in content
    // coordinates when there is no zoomed item.
    QPointF m_grabPoint;
    bool m_grabbing = false;

    QPointer<QVariantAnimation> m_zoomAnimation;
    QPointer<QVariantAnimation> m_offsetAnimation;
    QPointer<QVariantAnimation> m_originAnimation;
};
