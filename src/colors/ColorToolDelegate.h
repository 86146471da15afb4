#pragma once

struct Color;

// The colour panel as the colour picker sees it: how the picker refreshes the panel's swatches
// when it closes.
class ColorToolDelegate {
public:
    virtual ~ColorToolDelegate() = default;

    // Re-reads the custom slots, then marks the presets of this colour.
    virtual void updateButtonsWithColor(const Color &color) = 0;
    // Re-reads the custom slots and marks the first that holds the brush colour.
    virtual void updateCustomButtons() = 0;
};
