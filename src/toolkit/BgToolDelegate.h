#pragma once

// The background panel as the background editor sees it.
class BgToolDelegate {
public:
    virtual ~BgToolDelegate() = default;

    // Enables or disables the remove-background button.
    virtual void enableNoBg(bool enabled) = 0;
};
