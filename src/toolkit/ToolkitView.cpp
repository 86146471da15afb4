/*
 * Decides, for each input event that reaches the top-level window, whether the toolkit overlay
 * takes it or lets it fall through. An application-wide event filter catches presses, unbuttoned
 * moves, wheel turns, gestures and touch presses. It maps their window point into this view and
 * runs hitTest, which sets the view's transparency for mouse events until the next test. The same
 * filter and event() also recompute whether a shown opaque child wholly covers the view, and they
 * flip its opaque-paint flag to match.
 */
#include "toolkit/ToolkitView.h"

#include "toolkit/ToolkitViewController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QGraphicsEffect>
#include <QWheelEvent>
#include <QWindow>

ToolkitView::ToolkitView(QWidget *parent) : QWidget(parent)
{
    // Not opaque: the painting shows everywhere the controls are not.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // The filter sits on the application so it sees window events before Qt routes them, as well
    // as show, hide, move and resize events of this view's children.
    qApp->installEventFilter(this);
}

bool ToolkitView::hitTest(QPointF point)
{
    // It is cleared first, so a miss leaves lastHit null.
    m_lastHit = nullptr;
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Front to back, as the children are stacked.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget *child = *it;
        // Hidden, top-level and input-transparent children could not take the press, so they never
        // claim it.
        if (child->isHidden() || child->isWindow() ||
            child->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // Child geometry is in this view's coordinates, which is why the caller maps the window
        // point first. The point is rounded to whole pixels.
        if (child->geometry().contains(point.toPoint())) {
            m_lastHit = child;
            break;
        }
    }
    // With nothing hit, the view turns transparent for mouse events, so Qt sends this press to the
    // widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_lastHit.isNull());
    return !m_lastHit.isNull();
}

bool ToolkitView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Resize:
        // Adding or removing a child, or resizing the view, can change whether some child covers
        // it.
        updateCovered();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ToolkitView::updateCovered()
{
    bool covered = false;
    const QRect whole = rect();
    // children() also holds non-widget objects, so the cast weeds them out.
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // A child counts only if its geometry contains the whole view rectangle, not just part of
        // it.
        if (!child || child->isHidden() || child->isWindow() ||
            !child->geometry().contains(whole))
            continue;
        // A child is opaque if it declares opaque painting or auto-fills with an opaque palette
        // brush.
        const bool opaque = child->testAttribute(Qt::WA_OpaquePaintEvent) ||
                            (child->autoFillBackground() &&
                             child->palette().brush(child->backgroundRole()).isOpaque());
        // A graphics effect or a mask could let the view show through, so such a child never
        // counts as covering.
        if (opaque && !child->graphicsEffect() && child->mask().isEmpty()) {
            covered = true;
            break;
        }
    }
    // The attribute is set only when it actually changes.
    if (testAttribute(Qt::WA_OpaquePaintEvent) != covered)
        setAttribute(Qt::WA_OpaquePaintEvent, covered);
}

bool ToolkitView::eventFilter(QObject *watched, QEvent *event)
{
    // A child shown, hidden, moved or resized may cover the view or stop covering it.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // The filter sees the whole application, so only widget children of this view trigger a
        // recompute.
        if (watched->parent() == this && watched->isWidgetType())
            updateCovered();
        // It returns false so the event still reaches its own widget.
        return false;
    default:
        break;
    }

    // Only the events that make Qt choose a target widget, and only for our own window.
    QPointF windowPoint;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (event->type() == QEvent::MouseMove && mouse->buttons() != Qt::NoButton)
            return false; // the press's target keeps the moves
        windowPoint = mouse->position();
        break;
    }
    case QEvent::Wheel:
        windowPoint = static_cast<QWheelEvent *>(event)->position();
        break;
    case QEvent::NativeGesture:
        windowPoint = static_cast<QNativeGestureEvent *>(event)->position();
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        bool found = false;
        // Only the first newly pressed point is tested. Updates that add no new press leave the
        // last answer in place.
        for (const QEventPoint &p : touch->points()) {
            if (p.state() == QEventPoint::Pressed) {
                windowPoint = p.position();
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        break;
    }
    default:
        return false;
    }
    // Only events addressed to a window object are used, and only those for this view's own
    // top-level window handle.
    if (!watched->isWindowType())
        return false;
    QWidget *top = window();
    if (!top || top->windowHandle() != watched)
        return false;
    // Nothing is consumed. The test only sets the view's transparency before Qt routes the event.
    hitTest(mapFrom(top, windowPoint));
    return false;
}
