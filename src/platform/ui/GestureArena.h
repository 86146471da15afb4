#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The recognizers of one view, and the single event filter that turns the view's touch, mouse,
// wheel and touchpad events into touches for all of them. It also enforces that recognizers of a
// view exclude one another. One per view, created with its first recognizer; a child of the view.
class GestureArena : public QObject {
    Q_OBJECT
public:
    static GestureArena *forView(QWidget *view);

    QWidget *view() const { return m_view; }
    // The widget whose events carry the view's input: the viewport of a scroll area.
    QWidget *inputWidget() const { return m_input; }

    void add(GestureRecognizer *recognizer);
    void remove(GestureRecognizer *recognizer);

    bool hasTouches() const { return !m_touches.isEmpty(); }

    // Whether `recognizer` may begin now: no other recognizer is running, unless the two may run
    // together.
    bool mayRecognize(GestureRecognizer *recognizer) const;
    // `recognizer` has begun or been recognized: every other one still in Possible fails.
    void excludeOthers(GestureRecognizer *recognizer);
    // A recognizer reached a terminal state; once no finger is down it returns to Possible.
    void settle(GestureRecognizer *recognizer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit GestureArena(QWidget *view);

    enum class Phase { Began, Moved, Ended };
    // Positions of the given touches are updated before delivery.
    void dispatch(Phase phase, const QList<GestureRecognizer::Touch> &changed);
    void cancelAll();
    void settleAll();
    bool simultaneous(GestureRecognizer *a, GestureRecognizer *b) const;
    QList<QPointer<GestureRecognizer>> snapshot() const;

    bool handleTouch(QEvent *event);
    bool handleMouse(QEvent *event);

    QWidget *m_view;
    QWidget *m_input;
    QList<QPointer<GestureRecognizer>> m_recognizers;
    QHash<int, GestureRecognizer::Touch> m_touches;
    // For each touch, the recognizers that agreed to receive it.
    QHash<int, QList<QPointer<GestureRecognizer>>> m_receivers;
    Qt::MouseButton m_mouseButton = Qt::NoButton;
};
