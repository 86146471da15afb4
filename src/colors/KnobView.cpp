#include "colors/KnobView.h"

#include "platform/ui/Images.h"

#include <QPainter>
#include <QPropertyAnimation>

KnobView::KnobView(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(Images::pointSize(image).toSize());
}

QPointF KnobView::targetCenter() const
{
    return QPointF(m_target) + QPointF(width() / 2.0, height() / 2.0);
}

void KnobView::moveOrigin(QPoint origin, bool animated)
{
    // Told again where it is already gliding or resting (a slider's every move tells it), the
    // knob keeps its glide: starting over each time would keep it crawling behind the finger,
    // and the restarted timers cost each move.
    const bool gliding = m_animation && m_animation->state() == QAbstractAnimation::Running;
    if (animated && origin == m_target && (gliding || pos() == origin))
        return;
    m_target = origin;
    if (m_animation)
        m_animation->stop();
    if (!animated || !isVisible()) {
        move(origin);
        return;
    }
    auto *glide = new QPropertyAnimation(this, "pos", this);
    glide->setDuration(kAnimationMs);
    glide->setEasingCurve(QEasingCurve::InOutQuad);
    glide->setEndValue(origin);
    m_animation = glide;
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void KnobView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);
}
