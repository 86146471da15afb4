/*
 * A float-valued slider around an integer track of kSteps positions. setValue clamps the value and
 * places the knob; moves of the track map back to a float and emit valueChanged. m_syncing keeps
 * the two directions apart, so a set from code does not echo as a user change. The slider takes
 * keyboard focus itself while the track never does. A focusRing dynamic property on the track
 * restyles its knob.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/FocusRing.h"
#include "platform/ui/SliderTrack.h"

#include <QAccessible>
#include <QDynamicPropertyChangeEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <cmath>

Slider::Slider(QWidget *parent) : QWidget(parent), m_track(new SliderTrack(Qt::Horizontal, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_track);
    // The track takes the slider's whole height: at its own fixed height the round knob, taller
    // than the groove, was cut flat at the top and bottom.
    m_track->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_track->setRange(0, kSteps);
    // Single and page steps are a hundredth and a tenth of kSteps, with integer division.
    m_track->setSingleStep(kSteps / 100);
    m_track->setPageStep(kSteps / 10);
    // Focus stays on the slider, so its own keyPressEvent handles keys rather than QSlider's.
    m_track->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    // A light track with a round knob, for the dark panels.
    m_track->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px;"
        " background: rgba(255,255,255,70); }"
        "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: #4da3ff; }"
        "QSlider::handle:horizontal { width: 22px; height: 22px; margin: -9px 0;"
        " border-radius: 11px; background: #f4f4f4; border: 1px solid rgba(0,0,0,60); }"
        "QSlider::handle:horizontal:disabled { background: #888; }"
        "QSlider[focusRing=\"true\"]::handle:horizontal { border: 3px solid #4da3ff; }"));
    connect(m_track, &QSlider::valueChanged, this, &Slider::trackMoved);
}

float Slider::valueForPosition(int position) const
{
    // Example: for a range of 0..10, the position kSteps/4 gives 2.5.
    return m_minimum + (m_maximum - m_minimum) * float(position) / float(kSteps);
}

int Slider::positionForValue(float value) const
{
    // An empty range maps every value to position 0, which avoids dividing by zero.
    if (m_maximum <= m_minimum)
        return 0;
    const double fraction = double(value - m_minimum) / double(m_maximum - m_minimum);
    // Only the track position is rounded; m_value keeps the exact value.
    return int(std::lround(fraction * kSteps));
}

void Slider::setValue(float value)
{
    const float before = m_value;
    // std::max keeps clamp's requirement that low is not above high.
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    syncTrack();
    // A change from code tells accessibility but does not emit valueChanged.
    if (m_value != before && QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, double(m_value));
        QAccessible::updateAccessibility(&changed);
    }
}

void Slider::setMinimum(float minimum)
{
    m_minimum = minimum;
    // A minimum raised above the maximum pulls the maximum up with it; setValue then clamps again
    // and places the knob.
    if (m_maximum < m_minimum)
        m_maximum = m_minimum;
    setValue(m_value);
}

void Slider::setMaximum(float maximum)
{
    m_maximum = maximum;
    if (m_minimum > m_maximum)
        m_minimum = m_maximum;
    setValue(m_value);
}

void Slider::syncTrack()
{
    // The flag makes trackMoved ignore the valueChanged that the track's setValue may fire.
    m_syncing = true;
    m_track->setValue(positionForValue(m_value));
    m_syncing = false;
}

void Slider::trackMoved(int position)
{
    if (m_syncing)
        return;
    // The value from the track replaces m_value, so a dragged value always lies on one of the
    // kSteps + 1 positions.
    m_value = valueForPosition(position);
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, double(m_value));
        QAccessible::updateAccessibility(&changed);
    }
    emit valueChanged(m_value);
}

float Slider::keyboardStep() const
{
    const float range = m_maximum - m_minimum;
    // A range of 10 or more steps by 1, a smaller range by a hundredth of itself. Example: for
    // 0..2 the arrows step by 0.02 and the page keys by 0.2.
    return range >= 10.0f ? 1.0f : range / 100.0f;
}

void Slider::keyPressEvent(QKeyEvent *event)
{
    const float step = keyboardStep();
    float target = m_value;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target -= step;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target += step;
        break;
    case Qt::Key_PageDown:
        target -= 10 * step;
        break;
    case Qt::Key_PageUp:
        target += 10 * step;
        break;
    case Qt::Key_Home:
        target = m_minimum;
        break;
    case Qt::Key_End:
        target = m_maximum;
        break;
    default:
        // Keys not handled here go to QWidget, which ignores them so a parent can take them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const float before = m_value;
    // setValue clamps, so a key pressed at an end changes nothing and emits nothing.
    setValue(target);
    if (m_value != before)
        emit valueChanged(m_value);
}

void Slider::focusInEvent(QFocusEvent *event)
{
    // A ring after Tab, none after a click on the track.
    showFocusRing(FocusRing::shows(this));
    QWidget::focusInEvent(event);
}

bool Slider::event(QEvent *event)
{
    // The ring is drawn on the track's knob: it follows the slider's own ring state.
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "focusRing")
        showFocusRing(hasFocus() && property("focusRing").toBool());
    return QWidget::event(event);
}

void Slider::focusOutEvent(QFocusEvent *event)
{
    showFocusRing(false);
    QWidget::focusOutEvent(event);
}

void Slider::showFocusRing(bool show)
{
    // An unchanged state returns early and skips the restyle.
    if (m_track->property("focusRing").toBool() == show)
        return;
    m_track->setProperty("focusRing", show);
    // Style sheets apply property selectors when a widget is polished, so the track is unpolished
    // and polished again for the focusRing rule to take effect.
    m_track->style()->unpolish(m_track);
    m_track->style()->polish(m_track);
    m_track->update();
}
