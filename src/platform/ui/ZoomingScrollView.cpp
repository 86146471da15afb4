/*
 * A QGraphicsView that keeps its own fractional content offset and zoom scale and applies them by
 * setting the scene rectangle and a translation, with no scroll bars. Its pinch and two-finger pan
 * recognizers are allowed to run together by a private delegate and feed handlePinch and
 * handlePan. These two share one grab point, so the content under the fingers stays under them.
 * Zoom, offset and origin changes may be animated, each tracked by a QPointer slot, so a new
 * change stops the running one. Offset changes outside resizing go through applyContentOffset,
 * which clamps them and notifies the delegate. moveItemBy and drawBackground cut repainting when
 * the background colour is opaque.
 */
#include "platform/ui/ZoomingScrollView.h"

#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ZoomingScrollViewDelegate.h"

#include <QGraphicsItem>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QRegion>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The scroll view's own pinch and two-finger pan run together, like the phone's.
class ZoomingScrollView::GestureDelegate : public GestureRecognizerDelegate {
public:
    // Neither pointer is owned; they are only compared.
    GestureDelegate(GestureRecognizer *pinch, GestureRecognizer *pan) : m_pinch(pinch), m_pan(pan)
    {}
    bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer *recognizer,
                                                        GestureRecognizer *other) override
    {
        // Only this exact pinch and pan pair runs together, in either order; any other pair is
        // refused.
        return (recognizer == m_pinch && other == m_pan) ||
               (recognizer == m_pan && other == m_pinch);
    }

private:
    GestureRecognizer *m_pinch;
    GestureRecognizer *m_pan;
};

ZoomingScrollView::ZoomingScrollView(GestureClock &clock, QWidget *parent)
    : QGraphicsView(parent), m_clock(&clock), m_scene(new QGraphicsScene(this))
{
    // A handful of items that repaint often: the index would only cost.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no anchors, resizing and transform changes never move the view by themselves; only
    // updateViewTransform places the content.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setCacheMode(QGraphicsView::CacheNone);
    // Scene items get no mouse events from the view; input comes only through the recognizers and
    // the wheel.
    setInteractive(false);
    setBackgroundBrush(Qt::NoBrush);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    m_pinch = new PinchGestureRecognizer(this, clock);
    m_pan = new PanGestureRecognizer(this, clock);
    // Single-finger touches never start this pan, which leaves them to the owner's gestures.
    m_pan->setMinimumNumberOfTouches(2);
    m_gestureDelegate = std::make_unique<GestureDelegate>(m_pinch, m_pan);
    m_pinch->setDelegate(m_gestureDelegate.get());
    m_pan->setDelegate(m_gestureDelegate.get());
    connect(m_pinch, &GestureRecognizer::action, this, &ZoomingScrollView::handlePinch);
    connect(m_pan, &GestureRecognizer::action, this, &ZoomingScrollView::handlePan);

    // Sets the scene rectangle to the viewport at offset (0, 0).
    updateViewTransform();
}

ZoomingScrollView::~ZoomingScrollView()
{
    // The recognizers are children and would outlive the delegate object they point to.
    m_pinch->setDelegate(nullptr);
    m_pan->setDelegate(nullptr);
}

ZoomingScrollViewDelegate *ZoomingScrollView::delegate() const
{
    // Reads as null once a QObject delegate has been destroyed.
    return m_delegate.get();
}

void ZoomingScrollView::setDelegate(ZoomingScrollViewDelegate *delegate)
{
    m_delegate = delegate;
}

QGraphicsItem *ZoomingScrollView::zoomView() const
{
    ZoomingScrollViewDelegate *d = delegate();
    // Asked again on every call, so the delegate may change or drop the zoomed item at any time.
    return d ? d->viewForZooming(const_cast<ZoomingScrollView *>(this)) : nullptr;
}

void ZoomingScrollView::setMinimumZoomScale(qreal scale)
{
    m_minimumZoomScale = scale;
}

void ZoomingScrollView::setMaximumZoomScale(qreal scale)
{
    m_maximumZoomScale = scale;
}

qreal ZoomingScrollView::clampScale(qreal scale) const
{
    // The upper bound is raised to the minimum when the limits cross, which keeps std::clamp's
    // bounds in order. For example, min 2 and max 1 turn every scale into 2.
    return std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
}

QSizeF ZoomingScrollView::boundsSize() const
{
    return QSizeF(viewport()->size());
}

QPointF ZoomingScrollView::clampOffset(QPointF offset) const
{
    const QSizeF bounds = boundsSize();
    // For example, content 1000 wide in a 400-wide viewport allows x in 0..600; content narrower
    // than the viewport allows only 0.
    const qreal maxX = std::max(0.0, m_contentSize.width() - bounds.width());
    const qreal maxY = std::max(0.0, m_contentSize.height() - bounds.height());
    return QPointF(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
}

QPointF ZoomingScrollView::contentPointFromViewport(QPointF viewportPoint) const
{
    // A plain translation, since zooming scales the item and never the view.
    return viewportPoint + m_contentOffset;
}

QPointF ZoomingScrollView::viewportPointFromContent(QPointF contentPoint) const
{
    return contentPoint - m_contentOffset;
}

void ZoomingScrollView::updateViewTransform()
{
    // The scene rectangle is exactly the visible part, so the view never scrolls by itself; the
    // translation keeps fractional offsets that the view's own integer scrolling would round.
    setSceneRect(QRectF(m_contentOffset, boundsSize()));
    setTransform(QTransform::fromTranslate(-m_contentOffset.x(), -m_contentOffset.y()));
}

void ZoomingScrollView::applyContentOffset(QPointF offset)
{
    offset = clampOffset(offset);
    // An unchanged offset updates nothing and sends no scrollViewDidScroll.
    if (offset == m_contentOffset)
        return;
    m_contentOffset = offset;
    updateViewTransform();
    if (ZoomingScrollViewDelegate *d = delegate())
        d->scrollViewDidScroll(this);
}

void ZoomingScrollView::setContentOffset(QPointF offset, bool animated)
{
    // Stopping deletes the running animation, since it was started with DeleteWhenStopped, and the
    // QPointer then reads null.
    if (m_offsetAnimation)
        m_offsetAnimation->stop();
    if (!animated) {
        applyContentOffset(offset);
        return;
    }
    // The target is clamped once here, and every step is clamped again by applyContentOffset.
    QVariantAnimation *animation = restart(m_offsetAnimation, m_contentOffset, clampOffset(offset));
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyContentOffset(value.toPointF()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ZoomingScrollView::setContentSize(QSizeF size)
{
    m_contentSize = size;
    // Re-clamps the current offset to the new size; shrinking content can pull the offset back and
    // notify the delegate.
    applyContentOffset(m_contentOffset);
}

void ZoomingScrollView::applyScale(QGraphicsItem *item, qreal scale)
{
    // Scales about the item's local (0, 0). The content size then follows from its bounding
    // rectangle alone, without its position.
    item->setTransformOriginPoint(QPointF());
    item->setScale(scale);
    m_zoomScale = scale;
    m_contentSize = item->boundingRect().size() * scale;
}

void ZoomingScrollView::zoomAbout(qreal scale, QPointF anchor)
{
    QGraphicsItem *item = zoomView();
    if (!item)
        return;
    // The item point under the anchor stays under it.
    const QPointF itemPoint = item->mapFromScene(contentPointFromViewport(anchor));
    applyScale(item, scale);
    applyContentOffset(item->mapToScene(itemPoint) - anchor);
    if (ZoomingScrollViewDelegate *d = delegate())
        d->scrollViewDidZoom(this);
}

void ZoomingScrollView::grabAt(QPointF viewportPoint)
{
    const QPointF content = contentPointFromViewport(viewportPoint);
    QGraphicsItem *item = zoomView();
    // Kept in item coordinates, so a later change of scale carries the grabbed point along with
    // the item.
    m_grabPoint = item ? item->mapFromScene(content) : content;
    m_grabbing = true;
}

void ZoomingScrollView::followGrab(QPointF viewportPoint)
{
    QGraphicsItem *item = zoomView();
    // The new offset puts the grabbed point's current content position under the given viewport
    // point, within the clamped range.
    applyContentOffset((item ? item->mapToScene(m_grabPoint) : m_grabPoint) - viewportPoint);
}

void ZoomingScrollView::setZoomScale(qreal scale, bool animated)
{
    scale = clampScale(scale);
    if (m_zoomAnimation)
        m_zoomAnimation->stop();
    // Computed once, so every animation step zooms about the same viewport point.
    const QPointF centre(boundsSize().width() / 2.0, boundsSize().height() / 2.0);
    if (!animated) {
        zoomAbout(scale, centre);
        return;
    }
    // Starts from the current scale; each step goes through zoomAbout, which notifies the
    // delegate.
    QVariantAnimation *animation = restart(m_zoomAnimation, m_zoomScale, scale);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, centre](const QVariant &value) { zoomAbout(value.toReal(), centre); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QRectF ZoomingScrollView::zoomViewFrame() const
{
    QGraphicsItem *item = zoomView();
    if (!item)
        return QRectF();
    // Uses only position, bounding size and scale, not any other transform on the item.
    return QRectF(item->pos(), item->boundingRect().size() * item->scale());
}

void ZoomingScrollView::setZoomViewOrigin(QPointF origin, bool animated)
{
    QGraphicsItem *item = zoomView();
    // A running origin animation stops even when there is no item to move.
    if (m_originAnimation)
        m_originAnimation->stop();
    if (!item)
        return;
    if (!animated) {
        item->setPos(origin);
        return;
    }
    QVariantAnimation *animation = restart(m_originAnimation, item->pos(), origin);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The item is looked up at each step, so steps do nothing once the delegate returns none.
        if (QGraphicsItem *zoomed = zoomView())
            zoomed->setPos(value.toPointF());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QVariantAnimation *ZoomingScrollView::restart(QPointer<QVariantAnimation> &slot,
                                              const QVariant &from, const QVariant &to)
{
    // Parented to the view, so it is destroyed with it; the slot's QPointer reads null once the
    // animation is deleted.
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    slot = animation;
    return animation;
}

bool ZoomingScrollView::isScrolling() const
{
    // Only a pan in progress counts as scrolling; one that has ended or failed does not.
    return m_pan->state() == GestureRecognizer::State::Began ||
           m_pan->state() == GestureRecognizer::State::Changed;
}

// Two fingers grab the content point under their midpoint when the pinch or the two-finger
// scroll begins, whichever comes first, and keep it under the midpoint at every zoom and
// movement until both have ended. A wheel or touchpad pinch has no fingers to follow: it zooms
// about the pointer wherever it is at each step.
void ZoomingScrollView::handlePinch(GestureRecognizer *)
{
    const QPointF location = m_pinch->locationInView(viewport());
    // Fewer than two touches means the pinch comes from a wheel or a touchpad.
    const bool fromFingers = m_pinch->numberOfTouches() >= 2;
    switch (m_pinch->state()) {
    case GestureRecognizer::State::Began: {
        QGraphicsItem *item = zoomView();
        // With no item or no room between the limits, no zoom begins; m_zooming stays false, so
        // later Changed and Ended states are ignored.
        if (!item || m_minimumZoomScale >= m_maximumZoomScale)
            return;
        if (m_zoomAnimation)
            m_zoomAnimation->stop();
        m_zooming = true;
        // Each step scales from this start value by the recognizer's overall scale. For example,
        // start 1.5 and pinch 2 give 3, then clamped.
        m_pinchStartScale = m_zoomScale;
        if (ZoomingScrollViewDelegate *d = delegate())
            d->scrollViewWillBeginZooming(this, item);
        // Fingers keep a grab the pan already made; a wheel or touchpad pinch always grabs at the
        // pointer.
        if (!fromFingers || !m_grabbing)
            grabAt(location);
        break;
    }
    case GestureRecognizer::State::Changed:
        if (!m_zooming)
            return;
        if (!fromFingers)
            grabAt(location);
        break;
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled:
        if (m_zooming) {
            m_zooming = false;
            // The grab survives the pinch only while the pan is still moving.
            m_grabbing = m_grabbing && isScrolling();
            if (ZoomingScrollViewDelegate *d = delegate())
                d->scrollViewDidEndZooming(this, zoomView(), m_zoomScale);
        }
        return;
    default:
        return;
    }
    // Shared by Began and Changed: scale, then move the grabbed point back under the location,
    // then notify.
    if (QGraphicsItem *item = zoomView())
        applyScale(item, clampScale(m_pinchStartScale * m_pinch->scale()));
    followGrab(location);
    if (ZoomingScrollViewDelegate *d = delegate())
        d->scrollViewDidZoom(this);
}

void ZoomingScrollView::handlePan(GestureRecognizer *)
{
    switch (m_pan->state()) {
    case GestureRecognizer::State::Began:
        if (m_offsetAnimation)
            m_offsetAnimation->stop();
        // A grab the pinch already made is kept, so both gestures hold the same point.
        if (!m_grabbing)
            grabAt(m_pan->locationInView(viewport()));
        break;
    case GestureRecognizer::State::Changed:
        followGrab(m_pan->locationInView(viewport()));
        break;
    default:
        // For any other state, the grab is released unless a pinch is still zooming.
        m_grabbing = m_grabbing && m_zooming;
        break;
    }
}

void ZoomingScrollView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    // Only an opaque colour lets the parent and the widgets beneath stay unpainted.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, color.isValid() && color.alpha() == 255);
    viewport()->update();
}

void ZoomingScrollView::moveItemBy(QGraphicsItem *item, QPointF delta)
{
    if (!item || delta.isNull())
        return;
    const QSize bounds = viewport()->size();
    // Shifting needs an opaque, visible viewport with updates on and a whole-point delta smaller
    // than the viewport on both axes. For example, (3, 0) in 400 by 300 shifts, but (0.5, 0) just
    // moves.
    const bool shifts = viewport()->testAttribute(Qt::WA_OpaquePaintEvent) && isVisible() &&
                        viewportUpdateMode() != QGraphicsView::NoViewportUpdate &&
                        delta.x() == std::round(delta.x()) && delta.y() == std::round(delta.y()) &&
                        std::abs(delta.x()) < bounds.width() &&
                        std::abs(delta.y()) < bounds.height();
    if (!shifts) {
        item->moveBy(delta.x(), delta.y());
        return;
    }
    // The scene reports its changes to the view later, from the event loop. Whatever changed
    // before this move is reported now as usual; the move itself, reported while the view
    // does not listen, repaints nothing, and the shift below paints what it uncovers.
    QCoreApplication::sendPostedEvents(m_scene, QEvent::MetaCall);
    const ViewportUpdateMode mode = viewportUpdateMode();
    // The owner's mode is saved so that it comes back unchanged.
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    item->moveBy(delta.x(), delta.y());
    QCoreApplication::sendPostedEvents(m_scene, QEvent::MetaCall);
    setViewportUpdateMode(mode);
    // Qt shifts pixels only where no other widget lies over them: the largest band free of
    // them is shifted, the rest painted again.
    const QRect band = unobscuredBand();
    const QRegion rest = QRegion(viewport()->rect()) - band;
    if (!band.isEmpty())
        viewport()->scroll(int(delta.x()), int(delta.y()), band);
    if (!rest.isEmpty())
        viewport()->update(rest);
}

QRect ZoomingScrollView::unobscuredBand() const
{
    // The widgets over the viewport: those above the view, or above any of its ancestors, in
    // their parents' stacking order.
    QWidget *vp = viewport();
    const QRect whole = vp->rect();
    QList<QRect> over;
    // Climbs from the viewport to its window. At each level, the siblings after w in their
    // parent's children() are stacked above it.
    for (const QWidget *w = vp; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        bool above = false;
        for (QObject *child : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            if (!sibling || !sibling->isVisible() || sibling->isWindow())
                continue;
            // Siblings before w lie below it and are skipped until w itself is reached.
            if (!above) {
                above = sibling == w;
                continue;
            }
            const QRect r =
                QRect(vp->mapFrom(parent, sibling->geometry().topLeft()), sibling->size()) & whole;
            if (!r.isEmpty())
                over.append(r);
        }
    }
    if (over.isEmpty())
        return whole;
    // The largest of the bands above, below, left and right of all of them.
    int top = whole.bottom() + 1, bottom = whole.top() - 1;
    int left = whole.right() + 1, right = whole.left() - 1;
    // These bounds form the box around every covering rectangle; the four bands lie outside that
    // box.
    for (const QRect &r : over) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, r.right());
    }
    // Example: viewport 400 by 300 with one widget over rows 0..39 across its full width. Then
    // top=0, bottom=39, left=0 and right=399, and only the lower band, 400 by 260, is valid.
    const QRect bands[] = {QRect(whole.left(), whole.top(), whole.width(), top - whole.top()),
                           QRect(whole.left(), bottom + 1, whole.width(), whole.bottom() - bottom),
                           QRect(whole.left(), whole.top(), left - whole.left(), whole.height()),
                           QRect(right + 1, whole.top(), whole.right() - right, whole.height())};
    QRect best;
    for (const QRect &b : bands)
        if (b.isValid() && qint64(b.width()) * b.height() > qint64(best.width()) * best.height())
            best = b;
    return best;
}

void ZoomingScrollView::drawBackground(QPainter *painter, const QRectF &rect)
{
    // Without a colour, the default background is drawn; the constructor set its brush to NoBrush.
    if (!m_backgroundColor.isValid()) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    // In device pixels, so that the part left to the opaque content is whole pixels: one
    // pixel inside its edge, as the content paints every pixel it touches.
    const QTransform toDevice = painter->deviceTransform();
    // The area is worked out in device pixels.
    QRegion area(toDevice.mapRect(rect).toAlignedRect());
    if (ZoomingScrollViewDelegate *d = delegate()) {
        const QRectF opaque = d->opaqueContentRect(this);
        if (!opaque.isEmpty())
            area -= toDevice.mapRect(opaque).toAlignedRect().adjusted(1, 1, -1, -1);
    }
    if (area.isEmpty())
        return;
    painter->save();
    // Undoes the device transform, so the device-pixel rectangles fill exactly those pixels.
    painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
    // Fills each rectangle of the region, leaving the hole over the opaque content unpainted.
    for (const QRect &part : area)
        painter->fillRect(part, m_backgroundColor);
    painter->restore();
}

void ZoomingScrollView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A resize can push the offset out of range; it is set directly here, so no
    // scrollViewDidScroll is sent for it.
    m_contentOffset = clampOffset(m_contentOffset);
    updateViewTransform();
}

void ZoomingScrollView::wheelEvent(QWheelEvent *event)
{
    // Accepted even when ignored, so the event never passes on to the parent.
    event->accept();
    // Modified wheels belong to the pinch and the rotation; unclaimed, they do nothing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return;
    // A pixel delta, as from a touchpad, is used as it is. Otherwise each 120 units of angle
    // scroll kWheelScrollStep points, so one notch moves 40.
    const QPointF delta = !event->pixelDelta().isNull()
                              ? QPointF(event->pixelDelta())
                              : QPointF(event->angleDelta()) / 120.0 * kWheelScrollStep;
    // Subtracted, so a positive delta, such as a wheel turned up, moves the offset toward 0.
    applyContentOffset(m_contentOffset - delta);
}
