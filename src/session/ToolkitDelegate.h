/*
 * The toolkit's abstract interface. Its virtual destructor lets an owner holding only a
 * ToolkitDelegate pointer delete the object it points to. The forward declarations let it take
 * PaintingDelegate and ViewController pointers without including their headers.
 */
#pragma once

class PaintingDelegate;
class ViewController;

// The toolkit as the painting screen, the panels and the stamp overlay see it.
class ToolkitDelegate {
public:
    virtual ~ToolkitDelegate() = default;

    virtual void toggleView() = 0;
    virtual void enableNoBg(bool enabled) = 0;
    virtual bool initBgBtnEabled() const = 0;
    virtual void updateScale(float scale) = 0;
    virtual void hideZoomPreview() = 0;
    virtual void showZoomPreviewWithScale(float scale) = 0;
    virtual void loadController(ViewController *controller) = 0;
    virtual void dismissController(bool animated) = 0;
    virtual void loadBgImageViewController(ViewController *controller) = 0;
    virtual void newVorla() = 0;
    virtual void hideStampActionButtons() = 0;
    virtual void updateBgBtnEabled(bool enabled) = 0;
    virtual void setPaintingDelegate(PaintingDelegate *delegate) = 0;
};
