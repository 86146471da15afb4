#pragma once

class PaintingDelegate;
class ToolkitDelegate;

// A panel of the toolkit that another screen supplies (the colour panel, the stamp panel), as the
// toolkit sees it: it hands the panel itself and the painting on, and drops what the panel had
// under way when another tab is chosen. A panel takes only what it needs.
class ToolPanel {
public:
    virtual ~ToolPanel() = default;

    virtual void setToolkitDelegate(ToolkitDelegate *delegate) { static_cast<void>(delegate); }
    virtual void setPaintingDelegate(PaintingDelegate *delegate) { static_cast<void>(delegate); }
    // Another tab was chosen.
    virtual void cancel() {}
    // The panel's own OK and Cancel are no longer wanted (what they answered is done).
    virtual void hideActionButtons() {}
};
