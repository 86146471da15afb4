/*
 * Helpers for UI tests that send mouse, wheel and native gesture events straight to a widget
 * through QApplication::sendEvent, with local positions mapped to global ones by the widget.
 * ActionLog connects to a GestureRecognizer's action signal and keeps one step per emission.
 * WarningCatcher routes Qt warnings into a list for as long as it exists. The stream and PrintTo
 * overloads make recognizer states and points readable in gtest failure messages.
 */
#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QStringList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <ostream>
#include <vector>

// Readable states in assertion messages.
inline std::ostream &operator<<(std::ostream &os, GestureRecognizer::State state)
{
    // The array is indexed by the state's integer value, so its order is read as the enum's order
    // and covers only these six values.
    static const char *names[] = {"Possible", "Began", "Changed", "Ended", "Cancelled", "Failed"};
    return os << names[int(state)];
}

// gtest finds this overload by name and uses it to print QPointF values in failed assertions.
inline void PrintTo(const QPointF &p, std::ostream *os)
{
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace uitest {

using State = GestureRecognizer::State;

inline QPointingDevice *touchScreen()
{
    // A function-local static, so the touch device is created on the first call and the same one
    // is handed to every later caller.
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

// Mouse events straight to a widget, with the button state spelled out.
inline void mouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Presses at the first point, moves through the rest with the button held, and releases at the
// last point. The path must not be empty, since front and back are read; a one-point path presses
// and releases at the same spot.
inline void drag(QWidget *widget, const std::vector<QPointF> &path,
                 Qt::MouseButton button = Qt::LeftButton)
{
    mouse(widget, QEvent::MouseButtonPress, path.front(), button, button);
    for (size_t i = 1; i < path.size(); ++i)
        mouse(widget, QEvent::MouseMove, path[i], Qt::NoButton, button);
    mouse(widget, QEvent::MouseButtonRelease, path.back(), button, Qt::NoButton);
}

inline bool wheel(QWidget *widget, QPointF position, QPoint angleDelta,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The pixel delta is left empty so only angleDelta carries the scroll. The return value tells
    // whether the widget accepted the event.
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), angleDelta,
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline void nativeGesture(QWidget *widget, Qt::NativeGestureType type, QPointF position,
                          qreal value)
{
    // Reports two fingers, with the same point as local and scene position; value is the gesture's
    // reading, such as a zoom step.
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, position,
                              position, widget->mapToGlobal(position), value, QPointF());
    QApplication::sendEvent(widget, &event);
}

// What a recognizer reported through its action signal.
class ActionLog {
public:
    struct Step {
        State state;
        QPointF location;
        int touches;
        double value;
    };

    // coordinates: the view passed to locationInView; value: an extra reading (scale, rotation).
    ActionLog(GestureRecognizer *recognizer, QWidget *coordinates,
              std::function<double()> value = {})
    {
        // The recognizer is the connection's context, so the connection ends with the recognizer.
        // The lambda captures this, so the log must outlive any emission it can receive. The value
        // callback is read at each emission, giving 0 when none was passed.
        QObject::connect(recognizer, &GestureRecognizer::action, recognizer,
                         [this, coordinates, value](GestureRecognizer *r) {
                             steps.push_back({r->state(), r->locationInView(coordinates),
                                              r->numberOfTouches(), value ? value() : 0.0});
                         });
    }

    std::vector<State> states() const
    {
        std::vector<State> out;
        for (const auto &step : steps)
            out.push_back(step.state);
        return out;
    }
    bool empty() const { return steps.empty(); }

    std::vector<Step> steps;
};

// Collects warnings printed while it lives.
class WarningCatcher {
public:
    // The comma expression registers this catcher before installing the handler and keeps the
    // previous handler for the destructor. There is one static slot, so only the most recently
    // made catcher collects.
    WarningCatcher() { s_current = this, m_previous = qInstallMessageHandler(&handler); }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList messages;

private:
    // Only warnings are kept, and no message is passed on to the previous handler while a catcher
    // is installed.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (s_current && type == QtWarningMsg)
            s_current->messages.append(message);
    }
    static inline WarningCatcher *s_current = nullptr;
    QtMessageHandler m_previous;
};

} // namespace uitest
