#include "platform/ui/Slider.h"

#include <QHBoxLayout>
#include <QSlider>

#include <algorithm>
#include <cmath>

Slider::Slider(QWidget *parent) : QWidget(parent), m_track(new QSlider(Qt::Horizontal, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_track);
    m_track->setRange(0, kSteps);
    m_track->setSingleStep(kSteps / 100);
    m_track->setPageStep(kSteps / 10);
    m_track->setFocusPolicy(Qt::NoFocus);
    // A light track with a round knob, for the dark panels.
    m_track->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; border-radius: 2px;"
        " background: rgba(255,255,255,70); }"
        "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: #4da3ff; }"
        "QSlider::handle:horizontal { width: 22px; height: 22px; margin: -9px 0;"
        " border-radius: 11px; background: #f4f4f4; border: 1px solid rgba(0,0,0,60); }"
        "QSlider::handle:horizontal:disabled { background: #888; }"));
    connect(m_track, &QSlider::valueChanged, this, &Slider::trackMoved);
}

float Slider::valueForPosition(int position) const
{
    return m_minimum + (m_maximum - m_minimum) * float(position) / float(kSteps);
}

int Slider::positionForValue(float value) const
{
    if (m_maximum <= m_minimum)
        return 0;
    const double fraction = double(value - m_minimum) / double(m_maximum - m_minimum);
    return int(std::lround(fraction * kSteps));
}

void Slider::setValue(float value)
{
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    syncTrack();
}

void Slider::setMinimum(float minimum)
{
    m_minimum = minimum;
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
    m_syncing = true;
    m_track->setValue(positionForValue(m_value));
    m_syncing = false;
}

void Slider::trackMoved(int position)
{
    if (m_syncing)
        return;
    m_value = valueForPosition(position);
    emit valueChanged(m_value);
}
