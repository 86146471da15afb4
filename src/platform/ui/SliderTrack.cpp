#include "platform/ui/SliderTrack.h"

#include <QStyle>
#include <QStyleOptionSlider>

SliderTrack::SliderTrack(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{}

QRect SliderTrack::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void SliderTrack::sliderChange(SliderChange change)
{
    // The filled part of the track ends at the handle, so the handle's place is all a new value
    // can change in the picture; ranges, steps and orientation repaint as ever.
    if (change == SliderValueChange && isVisible()) {
        const QRect handle = handleRect();
        if (handle == m_shownHandle)
            return;
        // Left and right of both places the groove and its filled part stay as they were: only
        // the band the handle left, crossed and reached is drawn again.
        const QRect before = m_shownHandle;
        m_shownHandle = handle;
        if (!before.isEmpty()) {
            const QRect both = before.united(handle).adjusted(-1, -1, 1, 1);
            update(orientation() == Qt::Horizontal
                       ? QRect(both.left(), 0, both.width(), height())
                       : QRect(0, both.top(), width(), both.height()));
            return;
        }
    }
    QSlider::sliderChange(change);
}

void SliderTrack::paintEvent(QPaintEvent *event)
{
    m_shownHandle = handleRect();
    QSlider::paintEvent(event);
}
