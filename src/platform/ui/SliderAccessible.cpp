/*
 * Exposes a Slider to assistive tools as one accessible object that is both a widget and a value.
 * factory hands it out for objects whose class name is "Slider", interface_cast adds the value
 * interface, and every value, bound and step is read straight from the Slider each time it is
 * asked.
 */
#include "platform/ui/SliderAccessible.h"

#include "platform/ui/Slider.h"

#include <cmath>

SliderAccessible::SliderAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Slider)
{}

QAccessibleInterface *SliderAccessible::factory(const QString &className, QObject *object)
{
    // The isWidgetType check keeps the static_cast below to widgets; any other name or object gets
    // nullptr, which leaves it to other factories.
    if (className == QLatin1String("Slider") && object && object->isWidgetType())
        return new SliderAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

Slider *SliderAccessible::slider() const
{
    return static_cast<Slider *>(widget());
}

void *SliderAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SliderAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value) {
        // Whole units read better than a drag's fractions; small ranges keep two decimals.
        const Slider *s = slider();
        // For example, a 0..100 range at 42.6 reads "43", and a 0..1 range at 0.456 reads "0.46".
        return s->maximum() - s->minimum() >= 10.0f ? QString::number(std::lround(s->value()))
                                                    : QString::number(double(s->value()), 'f', 2);
    }
    return QAccessibleWidget::text(type);
}

QVariant SliderAccessible::currentValue() const
{
    return double(slider()->value());
}

void SliderAccessible::setCurrentValue(const QVariant &value)
{
    Slider *s = slider();
    // Compared after setValue, so a request that leaves the value where it was emits nothing.
    const float before = s->value();
    s->setValue(value.toFloat());
    // A screen reader setting the value is the user moving the slider.
    if (s->value() != before)
        emit s->valueChanged(s->value());
}

QVariant SliderAccessible::maximumValue() const
{
    return double(slider()->maximum());
}

QVariant SliderAccessible::minimumValue() const
{
    return double(slider()->minimum());
}

QVariant SliderAccessible::minimumStepSize() const
{
    // A screen reader's smallest step is the same move as one arrow key.
    return double(slider()->keyboardStep());
}
