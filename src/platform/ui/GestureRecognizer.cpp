/*
 * Runs one recognizer's state machine on the touches its view's GestureArena hands it. The arena
 * calls the deliver functions, which keep the touch list current around the virtual touch hooks.
 * Subclasses answer through setState. setState forces the legal transitions, asks the arena
 * whether recognition is allowed, fires action, and on a terminal state lets the arena settle the
 * recognizer. Later, resetToPossible is the only way back to Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/GestureArena.h"
#include "platform/ui/GestureClock.h"
#include "platform/ui/GestureRecognizerDelegate.h"
#include "platform/ui/ZoomingScrollView.h"

#include <QWidget>

GestureRecognizer::GestureRecognizer(QWidget *view, GestureClock &clock)
    : QObject(view), m_clock(&clock)
{
    Q_ASSERT(view);
    // forView makes the arena with the view's first recognizer. m_arena is a QPointer because the
    // arena, a child of the view, can be destroyed before this recognizer.
    GestureArena *arena = GestureArena::forView(view);
    arena->add(this);
    m_arena = arena;
}

GestureRecognizer::~GestureRecognizer()
{
    // The arena is gone when the view is already destroying its children; there is nothing to
    // unregister from then.
    if (GestureArena *arena = m_arena.data())
        arena->remove(this);
}

QWidget *GestureRecognizer::view() const
{
    GestureArena *arena = m_arena.data();
    return arena ? arena->view() : nullptr;
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        return;
    // Running gestures cancel. A Possible one with fingers down fails, so it ignores them until
    // they lift. A Possible one with none down only forgets per-gesture state. Terminal states are
    // left as they are.
    if (isActive())
        setState(State::Cancelled);
    else if (m_state == State::Possible && !m_touches.isEmpty())
        setState(State::Failed);
    else if (m_state == State::Possible)
        reset();
}

GestureRecognizerDelegate *GestureRecognizer::delegate() const
{
    return m_delegate.get();
}

void GestureRecognizer::setDelegate(GestureRecognizerDelegate *delegate)
{
    m_delegate = delegate;
}

QPointF GestureRecognizer::mapFromAttachedView(QPointF point, QWidget *target) const
{
    QWidget *source = view();
    auto *scrollView = qobject_cast<ZoomingScrollView *>(target);
    // Within the attached view itself the point needs no mapping; a ZoomingScrollView still needs
    // its content offset applied.
    if (!source || (target == source && !scrollView))
        return point;
    QWidget *window = source->window();
    const QPointF inWindow = source->mapTo(window, point);
    if (!target)
        return inWindow;
    QWidget *destination = scrollView ? scrollView->viewport() : target;
    // Widgets in another window share no window coordinates, so the point goes through global
    // screen coordinates instead.
    const QPointF local = destination->window() == window
                              ? destination->mapFrom(window, inWindow)
                              : destination->mapFromGlobal(source->mapToGlobal(point));
    return scrollView ? scrollView->contentPointFromViewport(local) : local;
}

QPointF GestureRecognizer::locationInView(QWidget *target) const
{
    return mapFromAttachedView(m_location, target);
}

QPointF GestureRecognizer::locationOfTouch(int index, QWidget *target) const
{
    // An index outside the touches gives the origin rather than failing.
    if (index < 0 || index >= m_touches.size())
        return QPointF();
    return mapFromAttachedView(m_touches.at(index).position, target);
}

QPointF GestureRecognizer::centroid() const
{
    // With no finger down, the last set location stands in. Example: touches at (0,0) and (10,4)
    // give (5,2).
    if (m_touches.isEmpty())
        return m_location;
    QPointF sum;
    for (const auto &touch : m_touches)
        sum += touch.position;
    return sum / qreal(m_touches.size());
}

bool GestureRecognizer::viewHasTouches() const
{
    GestureArena *arena = m_arena.data();
    return arena && arena->hasTouches();
}

bool GestureRecognizer::setState(State next)
{
    // Terminal states are frozen until resetToPossible, and Possible cannot be requested, so both
    // are ignored yet report the recognizer as alive.
    if (isTerminal() || next == State::Possible)
        return true;
    if (m_state == State::Possible && next == State::Changed)
        next = State::Began;
    // Nothing began, so a cancel from Possible is a failure and fires no action.
    if (m_state == State::Possible && next == State::Cancelled)
        next = State::Failed;
    const bool recognizing =
        m_state == State::Possible && (next == State::Began || next == State::Ended);
    GestureArena *arena = m_arena.data();
    // Only leaving Possible counts as recognition. The arena may refuse it while another
    // recognizer runs.
    if (recognizing && arena && !arena->mayRecognize(this))
        next = State::Failed;
    m_state = next;

    // excludeOthers and action handlers can delete this recognizer; the guard detects that before
    // members are touched again.
    QPointer<GestureRecognizer> self(this);
    if (recognizing && next != State::Failed && arena)
        arena->excludeOthers(this);
    if (self && next != State::Failed)
        emit action(this);
    if (!self)
        return false;
    if (isTerminal() && (arena = m_arena.data()))
        arena->settle(this);
    return true;
}

void GestureRecognizer::touchesCancelled()
{
    // The default reaction when the arena withdraws the touches: a running gesture cancels, an
    // undecided one fails.
    if (isActive())
        setState(State::Cancelled);
    else if (m_state == State::Possible)
        setState(State::Failed);
}

bool GestureRecognizer::wheel(QWheelEvent *event, QPointF position)
{
    // By default nothing is consumed, so the event goes on to the view.
    Q_UNUSED(event)
    Q_UNUSED(position)
    return false;
}

bool GestureRecognizer::nativeGesture(QNativeGestureEvent *event, QPointF position)
{
    Q_UNUSED(event)
    Q_UNUSED(position)
    return false;
}

void GestureRecognizer::deliverBegan(const QList<Touch> &touches)
{
    // Appended before the hook, so touches() already includes the new fingers.
    m_touches.append(touches);
    touchesBegan(touches);
}

void GestureRecognizer::deliverMoved(const QList<Touch> &touches)
{
    for (const auto &moved : touches) {
        for (auto &touch : m_touches) {
            if (touch.id == moved.id)
                touch.position = moved.position;
        }
    }
    touchesMoved(touches);
}

void GestureRecognizer::deliverEnded(const QList<Touch> &touches)
{
    for (const auto &ended : touches) {
        for (auto &touch : m_touches) {
            if (touch.id == ended.id)
                touch.position = ended.position;
        }
    }
    QPointer<GestureRecognizer> self(this);
    touchesEnded(touches);
    // touchesEnded may set a state whose action handler deletes this recognizer; the ended touches
    // are dropped only after the hook, as touches() promises.
    if (!self)
        return;
    for (const auto &ended : touches) {
        m_touches.removeIf([&](const Touch &touch) { return touch.id == ended.id; });
    }
}

void GestureRecognizer::deliverCancelled()
{
    // A recognizer already in a terminal state hears no cancel, but its touches are still
    // forgotten.
    if (!isTerminal())
        touchesCancelled();
    m_touches.clear();
}

void GestureRecognizer::resetToPossible()
{
    // Writes the state directly because setState refuses Possible.
    m_state = State::Possible;
    m_touches.clear();
    reset();
}
