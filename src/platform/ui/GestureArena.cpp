/*
 * Routes the touch, mouse, wheel and touchpad-gesture input of one view to its gesture
 * recognizers. The arena filters the view's input widget, turns each event into lists of began,
 * moved and ended touches in view coordinates, and dispatch() sends each touch only to the
 * recognizers that took it when it began, as recorded in m_receivers. The mouse acts as one touch,
 * and the right button as two. mayRecognize() and excludeOthers() settle conflicts, letting two
 * recognizers run together when either one's delegate allows it. Loops walk a snapshot and check a
 * QPointer to the arena, since delivery may change the list or delete the arena.
 */
#include "platform/ui/GestureArena.h"

#include "platform/ui/GestureRecognizerDelegate.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

namespace {

// The mouse is one finger; the right button is two fingers at once.
constexpr int kMouseTouchId = -1;
// Two ids make a right-button drag look like two fingers moving together at the mouse position.
constexpr int kRightMouseTouchIds[2] = {-2, -3};

bool fromTouchScreen(const QInputEvent *event)
{
    // A device that is null, or anything other than a touch screen, gives false.
    const QInputDevice *device = event->device();
    return device && device->type() == QInputDevice::DeviceType::TouchScreen;
}

} // namespace

GestureArena *GestureArena::forView(QWidget *view)
{
    // There is one arena per view, kept as a direct child; later calls return the same one.
    if (auto *existing = view->findChild<GestureArena *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new GestureArena(view);
}

GestureArena::GestureArena(QWidget *view) : QObject(view), m_view(view), m_input(view)
{
    // A scroll area receives its input on its viewport, so the filter goes there.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(view))
        m_input = area->viewport();
    // Without this attribute the widget receives no touch events at all.
    m_input->setAttribute(Qt::WA_AcceptTouchEvents);
    m_input->installEventFilter(this);
}

void GestureArena::add(GestureRecognizer *recognizer)
{
    // Recognizers are delivered to in the order they were added, and a wheel event goes only to
    // the first one that takes it.
    m_recognizers.append(recognizer);
}

void GestureArena::remove(GestureRecognizer *recognizer)
{
    // The recognizer is also dropped from each live touch's receivers, so the later moves and ends
    // of those touches skip it.
    m_recognizers.removeAll(recognizer);
    for (auto &receivers : m_receivers)
        receivers.removeAll(recognizer);
}

QList<QPointer<GestureRecognizer>> GestureArena::snapshot() const
{
    // Loops run over this copy, so recognizers added or removed during delivery do not disturb
    // them.
    return m_recognizers;
}

bool GestureArena::simultaneous(GestureRecognizer *a, GestureRecognizer *b) const
{
    GestureRecognizerDelegate *da = a->delegate();
    GestureRecognizerDelegate *db = b->delegate();
    // Either delegate can allow it. Example: if a pinch's delegate allows a pan, both may be
    // active at once.
    return (da && da->gestureRecognizerShouldRecognizeSimultaneously(a, b)) ||
           (db && db->gestureRecognizerShouldRecognizeSimultaneously(b, a));
}

bool GestureArena::mayRecognize(GestureRecognizer *recognizer) const
{
    // Null and inactive recognizers are ignored; any other active one that is not simultaneous
    // blocks this one.
    for (const auto &pointer : m_recognizers) {
        GestureRecognizer *other = pointer.data();
        if (other && other != recognizer && other->isActive() &&
            !simultaneous(recognizer, other))
            return false;
    }
    return true;
}

void GestureArena::excludeOthers(GestureRecognizer *recognizer)
{
    for (const auto &pointer : snapshot()) {
        GestureRecognizer *other = pointer.data();
        // Only recognizers still Possible are failed; those already active keep their state.
        if (other && other != recognizer &&
            other->state() == GestureRecognizer::State::Possible &&
            !simultaneous(recognizer, other))
            other->setState(GestureRecognizer::State::Failed);
    }
}

void GestureArena::settle(GestureRecognizer *recognizer)
{
    // While touches remain, a finished recognizer stays terminal and cannot start again within the
    // same sequence.
    if (!hasTouches() && recognizer->isTerminal())
        recognizer->resetToPossible();
}

void GestureArena::settleAll()
{
    for (const auto &pointer : snapshot()) {
        GestureRecognizer *recognizer = pointer.data();
        if (recognizer && recognizer->isTerminal())
            recognizer->resetToPossible();
    }
}

void GestureArena::dispatch(Phase phase, const QList<GestureRecognizer::Touch> &changed)
{
    if (changed.isEmpty())
        return;
    QPointer<GestureArena> self(this);
    for (const auto &touch : changed) {
        // Began records the touch; the other phases update the stored position first, so delivery
        // reads the latest one.
        if (phase == Phase::Began)
            m_touches.insert(touch.id, touch);
        else
            m_touches[touch.id].position = touch.position;
    }

    for (const auto &pointer : snapshot()) {
        if (!self)
            return;
        GestureRecognizer *recognizer = pointer.data();
        // A disabled or terminal recognizer misses this phase, and a terminal one registers for no
        // new touch until it is reset.
        if (!recognizer || !recognizer->isEnabled() || recognizer->isTerminal())
            continue;
        QList<GestureRecognizer::Touch> mine;
        for (const auto &touch : changed) {
            if (phase == Phase::Began) {
                GestureRecognizerDelegate *delegate = recognizer->delegate();
                // A veto at Began means this recognizer never sees the touch again, not even its
                // moves or its end.
                if (delegate &&
                    !delegate->gestureRecognizerShouldReceiveTouch(recognizer, touch.position))
                    continue;
                m_receivers[touch.id].append(recognizer);
                mine.append(touch);
            } else if (m_receivers.value(touch.id).contains(recognizer)) {
                // The stored touch gives the latest position together with the start position
                // taken at the press.
                GestureRecognizer::Touch current = m_touches.value(touch.id);
                mine.append(current);
            }
        }
        if (mine.isEmpty())
            continue;
        switch (phase) {
        case Phase::Began:
            recognizer->deliverBegan(mine);
            break;
        case Phase::Moved:
            recognizer->deliverMoved(mine);
            break;
        case Phase::Ended:
            recognizer->deliverEnded(mine);
            break;
        }
    }
    // If delivery deleted the arena, its members must not be touched.
    if (!self)
        return;

    if (phase == Phase::Ended) {
        for (const auto &touch : changed) {
            // A touch is forgotten only after every recognizer has had its end.
            m_touches.remove(touch.id);
            m_receivers.remove(touch.id);
        }
        // Once the last touch has ended, every terminal recognizer returns to Possible for the
        // next sequence.
        if (m_touches.isEmpty())
            settleAll();
    }
}

void GestureArena::cancelAll()
{
    QPointer<GestureArena> self(this);
    for (const auto &pointer : snapshot()) {
        if (!self)
            return;
        if (GestureRecognizer *recognizer = pointer.data())
            recognizer->deliverCancelled();
    }
    if (!self)
        return;
    m_touches.clear();
    m_receivers.clear();
    // The held mouse button is dropped too, so its later release is not taken as the end of a
    // drag.
    m_mouseButton = Qt::NoButton;
    settleAll();
}

bool GestureArena::handleTouch(QEvent *event)
{
    auto *touchEvent = static_cast<QTouchEvent *>(event);
    // Touchpad contacts are not screen positions; the touchpad speaks through wheel and native
    // gesture events instead.
    if (touchEvent->device() && touchEvent->device()->type() == QInputDevice::DeviceType::TouchPad)
        return false;
    // A cancel reaches every recognizer, not only those receiving touches.
    if (event->type() == QEvent::TouchCancel) {
        cancelAll();
        return true;
    }
    QList<GestureRecognizer::Touch> began, moved, ended;
    for (const QEventPoint &point : touchEvent->points()) {
        const int id = point.id();
        // Viewport positions are mapped to the view's coordinates, which is where the recognizers
        // work.
        const QPointF position = m_input == m_view ? point.position()
                                                   : m_input->mapTo(m_view, point.position());
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            // A press for an id already tracked is ignored.
            if (!m_touches.contains(id))
                began.append({id, position, position});
            break;
        case QEventPoint::State::Updated:
            // Updates that leave a touch where it was produce no move.
            if (m_touches.contains(id) && m_touches.value(id).position != position)
                moved.append({id, position, m_touches.value(id).startPosition});
            break;
        case QEventPoint::State::Released:
            if (m_touches.contains(id))
                ended.append({id, position, m_touches.value(id).startPosition});
            break;
        default:
            break;
        }
    }
    QPointer<GestureArena> self(this);
    // The phases run in order, and each later one runs only if the arena survived the one before.
    dispatch(Phase::Began, began);
    if (self)
        dispatch(Phase::Moved, moved);
    if (self)
        dispatch(Phase::Ended, ended);
    // The touch is accepted so Qt keeps sending the touch's later events; returning true keeps
    // them from the widget.
    event->accept();
    return true;
}

bool GestureArena::handleMouse(QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Touches that nobody accepted come back as mouse events; we take every touch, so these are
    // duplicates of what the recognizers already saw.
    if (fromTouchScreen(mouse))
        return true;
    const QPointF position =
        m_input == m_view ? mouse->position() : m_input->mapTo(m_view, mouse->position());
    auto fingers = [&](Qt::MouseButton button) {
        QList<GestureRecognizer::Touch> list;
        if (button == Qt::LeftButton) {
            list.append({kMouseTouchId, position, m_touches.value(kMouseTouchId).startPosition});
        } else {
            for (int id : kRightMouseTouchIds)
                list.append({id, position, m_touches.value(id).startPosition});
        }
        return list;
    };

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // While one button is held, a press of another is swallowed, so only one mouse gesture
        // runs at a time.
        if (m_mouseButton != Qt::NoButton)
            return true;
        // The middle button and others pass through to the widget.
        if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)
            return false;
        m_mouseButton = mouse->button();
        QList<GestureRecognizer::Touch> list = fingers(m_mouseButton);
        // fingers() found no stored start for a new touch, so the start is set to the press
        // position.
        for (auto &touch : list)
            touch.startPosition = position;
        dispatch(Phase::Began, list);
        return true;
    }
    case QEvent::MouseMove:
        if (m_mouseButton == Qt::NoButton)
            return false;
        // The first finger stands for the drag; a move to the same position is swallowed without
        // dispatch.
        if (m_touches.value(m_mouseButton == Qt::LeftButton ? kMouseTouchId
                                                            : kRightMouseTouchIds[0])
                .position != position)
            dispatch(Phase::Moved, fingers(m_mouseButton));
        return true;
    case QEvent::MouseButtonRelease: {
        // A release of some other button is swallowed while a drag is active and passed on
        // otherwise.
        if (m_mouseButton == Qt::NoButton || mouse->button() != m_mouseButton)
            return m_mouseButton != Qt::NoButton;
        const Qt::MouseButton button = m_mouseButton;
        // The button is cleared before dispatch, and the local keeps which fingers to end.
        m_mouseButton = Qt::NoButton;
        dispatch(Phase::Ended, fingers(button));
        return true;
    }
    default:
        return false;
    }
}

bool GestureArena::eventFilter(QObject *watched, QEvent *event)
{
    // Only the input widget's events are handled.
    if (watched != m_input)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(event);
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPointF position =
            m_input == m_view ? wheel->position() : m_input->mapTo(m_view, wheel->position());
        // The first enabled, non-terminal recognizer that handles the wheel consumes it, and the
        // rest do not see it.
        for (const auto &pointer : snapshot()) {
            GestureRecognizer *recognizer = pointer.data();
            if (recognizer && recognizer->isEnabled() && !recognizer->isTerminal() &&
                recognizer->wheel(wheel, position))
                return true;
        }
        return false;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        const QPointF position =
            m_input == m_view ? gesture->position() : m_input->mapTo(m_view, gesture->position());
        // Every recognizer sees the touchpad's begin and end, so each can close its own gesture.
        bool consumed = false;
        QPointer<GestureArena> self(this);
        for (const auto &pointer : snapshot()) {
            if (!self)
                return true;
            GestureRecognizer *recognizer = pointer.data();
            // The call comes before the OR, so every recognizer is called even after one has
            // consumed the event.
            if (recognizer && recognizer->isEnabled() && !recognizer->isTerminal())
                consumed = recognizer->nativeGesture(gesture, position) || consumed;
        }
        return consumed;
    }
    case QEvent::Hide:
        // Hiding in mid-gesture cancels it, since the hidden widget may never see the release.
        if (hasTouches() || m_mouseButton != Qt::NoButton)
            cancelAll();
        // Returning false still lets the widget handle Hide.
        return false;
    default:
        return false;
    }
}
