#pragma once

#include "platform/Color.h"

// The settings' registered defaults: what a first start uses, and what a stored value that is
// out of range falls back to. The one place they are written.
struct SettingsDefaults {
    static constexpr int opacity = 90;
    static constexpr int brushSize = 5;
    static constexpr int eraserSize = 50;
    static constexpr bool eyeDropperEnabled = true;
    static constexpr Color brushColor = Color::black();
    static constexpr Color customColor = Color::white();
};
