#pragma once

#include "platform/Color.h"

#include <QString>

// Small helpers shared across the screens.
class Utility {
public:
    struct Rgb {
        float red = 0.0f;
        float green = 0.0f;
        float blue = 0.0f;
        bool operator==(const Rgb &) const = default;
    };

    // The red, green and blue of a colour; alpha is dropped.
    static Rgb rgbWithUIColor(const Color &color);
};
