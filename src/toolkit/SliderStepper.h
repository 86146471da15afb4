#pragma once

class Slider;

// The plus and minus buttons beside a panel's slider: one whole step, unless the slider already
// stands at the stop in that direction.
class SliderStepper {
public:
    // Moves the slider by delta (+1 or -1) within [low, high]; true when it moved.
    static bool step(Slider *slider, float delta, float low, float high);
};
