#pragma once

#include <QRectF>
#include <QtGlobal>

class QGraphicsItem;
class ZoomingScrollView;

// The owner's side of a zooming scroll view. Only viewForZooming is required; without it the
// scroll view does not zoom. The zooming callbacks come from the user's pinch (touch, Ctrl+wheel
// or touchpad); a zoom set in code reports only scrollViewDidZoom.
class ZoomingScrollViewDelegate {
public:
    virtual ~ZoomingScrollViewDelegate() = default;

    // The item that is scaled; it lies in the scroll view's scene with its bounding rectangle at
    // (0, 0) in its own coordinates.
    virtual QGraphicsItem *viewForZooming(ZoomingScrollView *scrollView) = 0;

    virtual void scrollViewWillBeginZooming(ZoomingScrollView *, QGraphicsItem *) {}
    virtual void scrollViewDidZoom(ZoomingScrollView *) {}
    virtual void scrollViewDidEndZooming(ZoomingScrollView *, QGraphicsItem *, qreal) {}
    virtual void scrollViewDidScroll(ZoomingScrollView *) {}

    // A part of the content, in content coordinates, that the owner's items paint fully opaque
    // down to every device pixel it touches: a scroll view with a background colour does not
    // fill it first. Empty (the default) when nothing can be promised.
    virtual QRectF opaqueContentRect(ZoomingScrollView *) { return {}; }
};
