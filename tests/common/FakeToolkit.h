#pragma once

#include "session/ToolkitDelegate.h"

#include <QObject>

#include <vector>

class PaintingDelegate;
class ViewController;

// The toolkit as the painting screen, the panels and the stamp overlay see it: it records every
// call, so that a test checks what reached the toolkit, and answers whether the background
// button is enabled as a test sets. A QObject as the real toolkit is, so that a holder that
// guards its delegate sees it go.
class FakeToolkit : public QObject, public ToolkitDelegate {
public:
    void toggleView() override { ++toggles; }
    void enableNoBg(bool enabled) override { noBackgroundReports.push_back(enabled); }
    bool initBgBtnEabled() const override { return bgButtonEnabled; }
    void updateScale(float scale) override { scales.push_back(scale); }
    void hideZoomPreview() override { ++zoomPreviewHides; }
    void showZoomPreviewWithScale(float scale) override { zoomPreviews.push_back(scale); }
    void loadController(ViewController *controller) override { loaded.push_back(controller); }
    void dismissController(bool animated) override { dismissals.push_back(animated); }
    void loadBgImageViewController(ViewController *controller) override
    {
        backgroundEditors.push_back(controller);
    }
    void newVorla() override { ++newPaintings; }
    void hideStampActionButtons() override { ++stampButtonHides; }
    void updateBgBtnEabled(bool enabled) override { bgButtonReports.push_back(enabled); }
    void setPaintingDelegate(PaintingDelegate *delegate) override { painting = delegate; }

    // What the toolkit answers.
    bool bgButtonEnabled = false;

    // What the toolkit was asked.
    int toggles = 0;
    int zoomPreviewHides = 0;
    int newPaintings = 0;
    int stampButtonHides = 0;
    std::vector<bool> noBackgroundReports;
    std::vector<float> scales;
    std::vector<float> zoomPreviews;
    std::vector<ViewController *> loaded;
    std::vector<bool> dismissals;
    std::vector<ViewController *> backgroundEditors;
    std::vector<bool> bgButtonReports;
    PaintingDelegate *painting = nullptr;
};
