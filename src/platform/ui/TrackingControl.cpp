/*
 * Turns one finger, or the left mouse button, into begin/continue/end calls to a subclass. event()
 * sends touch events to handleTouch() and treats a lost mouse grab as a cancel. The mouse handlers
 * cover the mouse. m_tracking records which source owns the current contact, so the other source
 * is ignored until that contact ends. m_touchId picks the tracked finger out of later multi-point
 * touch events.
 */
#include "platform/ui/TrackingControl.h"

#include <QMouseEvent>
#include <QTouchEvent>

TrackingControl::TrackingControl(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool TrackingControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // Touch events return here without reaching QWidget::event.
        return handleTouch(event);
    case QEvent::UngrabMouse:
        if (m_tracking == Source::Mouse) {
            m_tracking = Source::None;
            // m_tracking is cleared before the callback, so isTracking() is already false inside
            // it.
            cancelTrackingWithEvent();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool TrackingControl::handleTouch(QEvent *event)
{
    auto *touch = static_cast<QTouchEvent *>(event);
    if (event->type() == QEvent::TouchCancel) {
        if (m_tracking == Source::Touch) {
            m_tracking = Source::None;
            cancelTrackingWithEvent();
        }
        event->accept();
        return true;
    }
    if (event->type() == QEvent::TouchBegin) {
        // A second contact, touch or mouse, is refused while one is tracked. An ignored TouchBegin
        // gets no further updates for those points.
        if (m_tracking != Source::None || touch->points().isEmpty()) {
            event->ignore();
            return false;
        }
        const QEventPoint &first = touch->points().constFirst();
        if (!beginTrackingWithTouch(first.position())) {
            // Not ours: the widgets below (or the mouse synthesized from it) may take it.
            event->ignore();
            return false;
        }
        m_tracking = Source::Touch;
        m_touchId = first.id();
        event->accept();
        return true;
    }
    if (m_tracking != Source::Touch) {
        event->ignore();
        return false;
    }
    for (const QEventPoint &point : touch->points()) {
        // Other fingers in the same event are skipped. Only the first finger of the contact drives
        // the control.
        if (point.id() != m_touchId)
            continue;
        if (point.state() == QEventPoint::Released) {
            // Tracking is cleared before endTrackingWithTouch, so the subclass sees isTracking()
            // false there.
            m_tracking = Source::None;
            endTrackingWithTouch(point.position());
        } else if (point.state() == QEventPoint::Updated) {
            // A refusal stops tracking without calling endTrackingWithTouch. Later updates of the
            // finger then fall into the ignore branch above.
            if (!continueTrackingWithTouch(point.position()))
                m_tracking = Source::None;
        }
    }
    event->accept();
    return true;
}

void TrackingControl::mousePressEvent(QMouseEvent *event)
{
    // Only a left press the subclass accepts starts mouse tracking. Anything else is ignored so it
    // reaches the parent.
    if (event->button() != Qt::LeftButton || m_tracking != Source::None ||
        !beginTrackingWithTouch(event->position())) {
        event->ignore();
        return;
    }
    m_tracking = Source::Mouse;
    event->accept();
}

void TrackingControl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking != Source::Mouse) {
        event->ignore();
        return;
    }
    if (!continueTrackingWithTouch(event->position()))
        m_tracking = Source::None;
    event->accept();
}

void TrackingControl::mouseReleaseEvent(QMouseEvent *event)
{
    // A release of another button while dragging is ignored, and tracking goes on.
    if (m_tracking != Source::Mouse || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_tracking = Source::None;
    endTrackingWithTouch(event->position());
    event->accept();
}
