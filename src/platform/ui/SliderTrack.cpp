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
        m_shownHandle = handle;
    }
    QSlider::sliderChange(change);
}

void SliderTrack::paintEvent(QPaintEvent *event)
{
    m_shownHandle = handleRect();
    QSlider::paintEvent(event);
}
