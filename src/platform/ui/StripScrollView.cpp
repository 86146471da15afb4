/*
 * Scrolls a content widget sideways inside a fixed frame. setContentOffset records the offset at
 * once, and showOffset moves the content view there, either directly or on each frame of a
 * QVariantAnimation; the indicator paints from m_shownOffset. An event filter on the content view
 * and its direct children turns left-button drags into scrolling. It holds back a press on a child
 * until kDelayContentTouchesMs passes or the button lifts, then resends it with m_resending set so
 * the filter lets it through.
 */
#include "platform/ui/StripScrollView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// The indicator lies over the content and never takes a touch.
class StripScrollView::Indicator : public QWidget {
public:
    explicit Indicator(StripScrollView *strip) : QWidget(strip), m_strip(strip)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal visible = m_strip->width();
        const qreal content = m_strip->m_contentSize.width();
        if (!m_strip->m_showsIndicator || content <= visible || visible <= 0)
            return;
        // The bar's share of the width matches the visible share of the content, with a floor of
        // 12 px. For example, visible 300 and content 900 give length 100, travel 200 and span
        // 600, so an offset of 300 puts the bar at x 100.
        const qreal length = std::max(12.0, visible * visible / content);
        const qreal travel = visible - length;
        const qreal span = content - visible;
        const qreal x = travel * std::clamp(m_strip->m_shownOffset.x() / span, 0.0, 1.0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 110));
        // The bar is inset 2 px at each end and fits in the 4 px strip that resizeEvent gives the
        // indicator.
        painter.drawRoundedRect(QRectF(x + 2, 0.5, length - 4, 2.5), 1.25, 1.25);
    }

private:
    StripScrollView *m_strip;
};

StripScrollView::StripScrollView(QWidget *parent)
    : QWidget(parent), m_contentView(new QWidget(this)), m_indicator(new Indicator(this))
{
    // The filter sees ChildAdded, so every child added to the content view later gets watched too.
    m_contentView->installEventFilter(this);
    // The content view was created first, so raising keeps the indicator painted above it.
    m_indicator->raise();
    // A control that Tab reaches off the visible part scrolls into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_contentView->isAncestorOf(now))
            revealWidget(now);
    });
}

void StripScrollView::revealWidget(QWidget *widget)
{
    // The frame is in content coordinates, the same ones the offset uses. For example, with width
    // 200, offset 0 and a widget at x 250 that is 40 wide, the right edge is 290, so the offset
    // becomes 90.
    const QRectF frame(widget->mapTo(m_contentView, QPoint(0, 0)), QSizeF(widget->size()));
    QPointF offset = m_contentOffset;
    if (frame.left() < offset.x())
        offset.setX(frame.left());
    else if (frame.right() > offset.x() + width())
        offset.setX(frame.right() - width());
    if (offset != m_contentOffset)
        setContentOffset(clamped(offset));
}

void StripScrollView::addSubview(QWidget *view)
{
    // A reparented widget is hidden by Qt, so it has to be shown again.
    view->setParent(m_contentView);
    view->show();
}

void StripScrollView::setContentSize(QSizeF size)
{
    m_contentSize = size;
    m_contentView->resize(size.toSize());
    // Re-applies the kept offset so the content view is placed again after the resize.
    setContentOffset(m_contentOffset);
}

QPointF StripScrollView::maximumContentOffset() const
{
    // Each axis is zero when the content is no larger than the strip.
    return {std::max(0.0, m_contentSize.width() - width()),
            std::max(0.0, m_contentSize.height() - height())};
}

QPointF StripScrollView::clamped(QPointF offset) const
{
    const QPointF max = maximumContentOffset();
    return {std::clamp(offset.x(), 0.0, max.x()), std::clamp(offset.y(), 0.0, max.y())};
}

void StripScrollView::setContentOffset(QPointF offset, bool animated)
{
    m_contentOffset = offset;
    // A previous glide is stopped so that two animations never move the content at once.
    if (m_animation)
        m_animation->stop();
    // A hidden strip jumps straight to the offset, since a glide would not be seen.
    if (!animated || !isVisible()) {
        showOffset(offset);
        return;
    }
    auto *glide = new QVariantAnimation(this);
    glide->setDuration(kAnimationMs);
    glide->setEasingCurve(QEasingCurve::InOutQuad);
    // Starting from the shown offset lets an interrupted glide carry on from where the content is
    // actually drawn.
    glide->setStartValue(m_shownOffset);
    glide->setEndValue(offset);
    connect(glide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showOffset(value.toPointF()); });
    m_animation = glide;
    // The animation deletes itself when it stops, and the QPointer then reads null.
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void StripScrollView::showOffset(QPointF offset)
{
    m_shownOffset = offset;
    // The content view moves left as the offset grows, rounded to whole pixels.
    m_contentView->move(-int(std::lround(offset.x())), -int(std::lround(offset.y())));
    m_indicator->update();
}

void StripScrollView::setShowsHorizontalScrollIndicator(bool shows)
{
    m_showsIndicator = shows;
    m_indicator->update();
}

void StripScrollView::resizeEvent(QResizeEvent *)
{
    // The indicator is a 4 px strip along the bottom edge, lying over the content.
    m_indicator->setGeometry(0, height() - 4, width(), 4);
}

void StripScrollView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void StripScrollView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_backgroundColor);
}

void StripScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // A vertical wheel scrolls the strip too: it is the only direction it has.
    qreal delta = 0;
    // A pixel delta (from a touchpad) is used as it comes. Otherwise each 120 of angle, one wheel
    // notch, scrolls 40 px: one notch of 120 lowers the offset by 40 before clamping.
    if (!pixels.isNull())
        delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    else
        delta = (angle.x() != 0 ? angle.x() : angle.y()) / 120.0 * 40.0;
    setContentOffset(clamped(m_contentOffset - QPointF(delta, 0)));
    event->accept();
}

void StripScrollView::watch(QObject *object)
{
    if (object->isWidgetType())
        object->installEventFilter(this);
}

bool StripScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contentView && event->type() == QEvent::ChildAdded) {
        // Watches the new child, whether it was added through addSubview or by reparenting.
        watch(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    // Resent presses pass untouched, and so does anything from a widget that is neither the
    // content view nor its direct child.
    if (m_resending || !watched->isWidgetType() ||
        (watched != m_contentView && watched->parent() != m_contentView))
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_dragging = false;
        m_pressGlobal = mouse->globalPosition();
        // The drag measures from this offset, not from wherever a glide happens to be.
        m_pressOffset = m_contentOffset;
        event->accept();
        // The content view itself has nothing to press: the strip keeps the drag.
        if (widget == m_contentView)
            return true;
        // A control learns of the press only once it is clear that the finger is not scrolling:
        // after a short pause, or when it lifts without having moved.
        m_pendingTarget = widget;
        // Kept in the child's own coordinates, to rebuild the press later.
        m_pendingPosition = mouse->position();
        m_delayTimer.start(kDelayContentTouchesMs, this);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const qreal dx = mouse->globalPosition().x() - m_pressGlobal.x();
        // Under the slop, moves are swallowed only while the press is still held back, so the
        // child never sees moves before its press.
        if (!m_dragging && std::abs(dx) < kDragSlop)
            return m_delayTimer.isActive(); // the control has not been pressed yet
        if (!m_dragging) {
            m_dragging = true;
            if (m_delayTimer.isActive()) {
                // A scroll from the start: the control never hears of it.
                m_delayTimer.stop();
                m_pendingTarget.clear();
            } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
                // Pressed already: it gives the finger up to the scroll.
                button->setDown(false);
            }
        }
        if (m_animation)
            m_animation->stop();
        // The offset follows the finger from the press. For example, an offset of 100 at the press
        // and a finger moved 30 right give 70.
        setContentOffset(clamped(m_pressOffset - QPointF(dx, 0)));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_pressed)
            return false;
        // Read before the flags are reset below.
        const bool dragged = m_dragging;
        m_pressed = false;
        m_dragging = false;
        if (m_delayTimer.isActive()) {
            // A quick tap: the control gets its press now, then this release.
            m_delayTimer.stop();
            // Sent synchronously, so the child has its press before this release reaches it.
            deliverPendingPress();
        }
        // A drag ends as a scroll, not as a click on the control it started on.
        return dragged || widget == m_contentView;
    }
    default:
        return false;
    }
}

void StripScrollView::timerEvent(QTimerEvent *event)
{
    // Other timers go to QWidget.
    if (event->timerId() != m_delayTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_delayTimer.stop();
    deliverPendingPress();
}

void StripScrollView::deliverPendingPress()
{
    QWidget *target = m_pendingTarget;
    // Cleared before sending. The QPointer reads null if the widget was destroyed during the
    // delay, and then nothing is sent.
    m_pendingTarget.clear();
    if (!target)
        return;
    const QPointF global = target->mapToGlobal(m_pendingPosition);
    QMouseEvent press(QEvent::MouseButtonPress, m_pendingPosition, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The flag lets the filter pass this press through to the child as an ordinary one.
    m_resending = true;
    QCoreApplication::sendEvent(target, &press);
    m_resending = false;
}
