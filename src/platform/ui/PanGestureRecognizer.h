#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <limits>

// A continuous drag by minimum..maximum fingers. It begins once a finger has moved more than kSlop
// from where it landed: Began is reported at the place the fingers landed and is followed at once
// by Changed at the current place, so the first movement is not lost. Later moves are Changed;
// lifting below the minimum is Ended, at once (touch ends are never delayed). A finger beyond the
// maximum fails a pan that has not begun and cancels one that has.
class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    explicit PanGestureRecognizer(QWidget *view, GestureClock &clock);

    int minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(int touches);
    int maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(int touches);

    // How far the fingers' centroid has moved since the pan began, in points.
    QPointF translation() const;
    void setTranslation(QPointF translation);
    // Points per second, from the last two movements.
    QPointF velocity() const { return m_velocity; }

protected:
    void touchesBegan(const QList<Touch> &touches) override;
    void touchesMoved(const QList<Touch> &touches) override;
    void touchesEnded(const QList<Touch> &touches) override;
    void reset() override;

private:
    // The fingers changed: translation goes on from where it was, measured from the new centroid.
    void rebase(QPointF newCentroid);
    void sampleVelocity(QPointF position);

    int m_minimumTouches = 1;
    int m_maximumTouches = std::numeric_limits<int>::max();
    QPointF m_base;
    QPointF m_translationBefore;
    QPointF m_velocity;
    QPointF m_lastSample;
    qint64 m_lastSampleNs = -1;
};
