#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// A picture at its own size that takes no touches, which its owner moves about: the knobs of the
// wheel and of the brightness slider. A move can glide there; the target is known at once.
class KnobView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    KnobView(const QImage &image, QWidget *parent);

    QImage image() const { return m_image; }
    // Where the knob's top-left corner is going (or is), in the parent's coordinates.
    QPoint targetOrigin() const { return m_target; }
    // The centre of the knob once any glide has finished.
    QPointF targetCenter() const;
    void moveOrigin(QPoint origin, bool animated);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPoint m_target;
    QPointer<QPropertyAnimation> m_animation;
};
