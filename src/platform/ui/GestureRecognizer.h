#pragma once

#include "platform/ui/WeakDelegate.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class GestureArena;
class GestureClock;
class GestureRecognizerDelegate;
class QNativeGestureEvent;
class QWheelEvent;
class QWidget;

// A gesture recognizer with the phone's states, attached to one view (its parent). It takes touch
// events, and the mouse as one finger (the right button as two fingers together, so that a right
// click is a two-finger tap). Discrete gestures (taps) go Possible -> Ended or Failed; continuous
// ones Possible -> Began -> Changed... -> Ended or Cancelled, or Failed. The action signal fires on
// Began, Changed, Ended and Cancelled.
//
// All recognizers of one view see the same touches. When one begins (or, for a tap, is
// recognized) the others still in Possible fail, and none can begin while another is running,
// unless a delegate allows the two to run together. After a terminal state a recognizer ignores
// touches until every finger has lifted, then returns to Possible.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;

    // One finger on the view; positions in the view's widget coordinates.
    struct Touch {
        int id = 0;
        QPointF position;
        QPointF startPosition;
    };

    // The touch and pan movement tolerance, in points.
    static constexpr qreal kSlop = 10.0;

    // The recognizer lives by `clock` (durations, velocities, waits), which must outlive it.
    GestureRecognizer(QWidget *view, GestureClock &clock);
    ~GestureRecognizer() override;

    QWidget *view() const;
    State state() const { return m_state; }

    bool isEnabled() const { return m_enabled; }
    // Disabling a running recognizer cancels it.
    void setEnabled(bool enabled);

    GestureRecognizerDelegate *delegate() const;
    void setDelegate(GestureRecognizerDelegate *delegate);

    // The gesture's location (the centroid of its touches, or what the gesture defines) in the
    // coordinates of `view`: its widget coordinates, except for a ZoomingScrollView, whose
    // coordinates are its content coordinates (its bounds begin at the content offset, as on
    // the phone). nullptr gives window coordinates.
    QPointF locationInView(QWidget *view) const;
    QPointF locationOfTouch(int index, QWidget *view) const;
    int numberOfTouches() const { return int(m_touches.size()); }

    // Maps a point from the attached view's widget coordinates as locationInView() does.
    QPointF mapFromAttachedView(QPointF point, QWidget *view) const;

signals:
    void action(GestureRecognizer *recognizer);

protected:
    // Touches of this recognizer; positions already updated. During touchesEnded() the ending
    // touches are still in touches().
    virtual void touchesBegan(const QList<Touch> &touches) { Q_UNUSED(touches) }
    virtual void touchesMoved(const QList<Touch> &touches) { Q_UNUSED(touches) }
    virtual void touchesEnded(const QList<Touch> &touches) { Q_UNUSED(touches) }
    virtual void touchesCancelled();
    // Wheel and touchpad gestures; true consumes the event. position: in view coordinates.
    virtual bool wheel(QWheelEvent *event, QPointF position);
    virtual bool nativeGesture(QNativeGestureEvent *event, QPointF position);
    // Back to Possible: forget per-gesture state, stop timers.
    virtual void reset() {}

    // Moves the state machine; a recognition that another running recognizer forbids becomes
    // Failed (see state() afterwards). Returns false when an action handler deleted this
    // recognizer: the caller must then return at once without touching any member.
    bool setState(State state);
    bool isActive() const { return m_state == State::Began || m_state == State::Changed; }

    const QList<Touch> &touches() const { return m_touches; }
    QPointF centroid() const;
    // The location reported by locationInView(); subclasses set it before changing state.
    void setLocation(QPointF location) { m_location = location; }
    QPointF location() const { return m_location; }
    // Whether any finger is down on the view, for this recognizer or not.
    bool viewHasTouches() const;
    // Time and timers: the clock the recognizer was made with.
    GestureClock *clock() const { return m_clock; }

private:
    friend class GestureArena;

    void deliverBegan(const QList<Touch> &touches);
    void deliverMoved(const QList<Touch> &touches);
    void deliverEnded(const QList<Touch> &touches);
    void deliverCancelled();
    void resetToPossible();
    bool isTerminal() const
    {
        return m_state == State::Ended || m_state == State::Cancelled || m_state == State::Failed;
    }

    QPointer<GestureArena> m_arena;
    GestureClock *const m_clock;
    WeakDelegate<GestureRecognizerDelegate> m_delegate;
    State m_state = State::Possible;
    bool m_enabled = true;
    QList<Touch> m_touches;
    QPointF m_location;
};
