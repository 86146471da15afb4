#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <QList>

#include <memory>

class GestureTimer;

// A press held still: Began once the required fingers have stayed within allowableMovement for
// minimumPressDuration seconds; then Changed on every move and Ended when a finger lifts. Moving
// too far, lifting early or an extra finger before that fails it. Fingers added after it began
// are ignored; the location follows the fingers that began it.
class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit LongPressGestureRecognizer(QWidget *view, GestureClock &clock);
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds);
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches);
    qreal allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(qreal points) { m_allowableMovement = points; }

protected:
    void touchesBegan(const QList<Touch> &touches) override;
    void touchesMoved(const QList<Touch> &touches) override;
    void touchesEnded(const QList<Touch> &touches) override;
    void reset() override;

private:
    void pressHeld();
    QPointF pressLocation() const;

    double m_minimumPressDuration = 0.5;
    int m_touchesRequired = 1;
    qreal m_allowableMovement = kSlop;
    std::unique_ptr<GestureTimer> m_timer;
    QList<int> m_pressIds;
};
