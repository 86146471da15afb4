/*
 * Moves a slider one whole step toward a stop, refusing when it already stands at or beyond that
 * stop.
 */
#include "toolkit/SliderStepper.h"

#include "platform/ui/Slider.h"

bool SliderStepper::step(Slider *slider, float delta, float low, float high)
{
    if (!slider)
        return false;
    // Only the stop in the direction of travel is checked, so a value of 49.5 with a stop of 50
    // can still step to 50.5.
    if ((delta > 0.0f && slider->value() >= high) || (delta < 0.0f && slider->value() <= low))
        return false;
    slider->setValue(slider->value() + delta);
    return true;
}
