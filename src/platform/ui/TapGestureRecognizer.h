#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <memory>

class GestureTimer;

// A discrete tap: the required number of fingers land and lift without moving more than kSlop,
// each tap within kMaximumTapDurationMs, the taps no more than kMaximumTapIntervalMs apart and
// kMaximumTapDistance from the first. One finger more than required fails it, so a two-finger tap
// is never also a one-finger tap. The location is the centroid of the fingers of the last tap.
class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    static constexpr int kMaximumTapDurationMs = 750;
    static constexpr int kMaximumTapIntervalMs = 350;
    static constexpr qreal kMaximumTapDistance = 45.0;

    explicit TapGestureRecognizer(QWidget *view, GestureClock &clock);
    ~TapGestureRecognizer() override;

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps);
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches);

protected:
    void touchesBegan(const QList<Touch> &touches) override;
    void touchesMoved(const QList<Touch> &touches) override;
    void touchesEnded(const QList<Touch> &touches) override;
    void reset() override;

private:
    void intervalElapsed();

    int m_tapsRequired = 1;
    int m_touchesRequired = 1;
    int m_tapsDone = 0;
    int m_mostTouchesInTap = 0;
    bool m_inTap = false;
    QPointF m_tapLocation;
    QPointF m_firstTapLocation;
    qint64 m_tapStartNs = 0;
    std::unique_ptr<GestureTimer> m_intervalTimer;
};
