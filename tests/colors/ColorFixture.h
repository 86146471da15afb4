#pragma once

#include "session/AppHub.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <vector>

class ColorPickerViewController;
class ColorToolViewController;
class QPointingDevice;
class ToolkitViewController;

// The hub with the stored defaults (brush opaque black, five white custom slots), keeping what
// the colour screens send it.
class ColorHub : public AppHub {
public:
    int opacity() const override { return 100; }
    int brushSize() const override { return 5; }
    int eraserSize() const override { return 50; }
    Color brushColor() const override { return brush; }
    bool eyeDropperEnabled() const override { return true; }
    void setEyeDropperEnabled(bool) override {}
    Color customColor(int slot) const override { return custom[slot - 1]; }
    void setCustomColor(int slot, const Color &color) override
    {
        custom[slot - 1] = color;
        customCalls.push_back(slot);
    }
    void resetBrushWithSize(int) override {}
    void resetBrushWithOpacity(int) override {}
    void resetEraseWithSize(int) override {}
    void resetBrushWithColor(const Color &color) override
    {
        brush = color;
        colorCalls << color;
    }
    void notifyWithString(const QString &) override {}

    Color brush = Color::black();
    Color custom[5] = {Color::white(), Color::white(), Color::white(), Color::white(),
                       Color::white()};
    QList<Color> colorCalls;
    std::vector<int> customCalls;
};

// The real toolkit, showing its colour tab, in a window of a 320-point-wide screen at scale 1,
// with the hub above. Input goes through the window as real input does, so that Qt picks the
// widget under the point.
class ColorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void buildScreen(int screenHeight = 480);
    ColorToolViewController *panel() const;
    // Opens the picker with the panel's button and waits until it has slid in.
    ColorPickerViewController *openPicker();
    // Whether the toolkit shows the picker (false once it has slid out again).
    bool pickerShown() const;
    void waitUntilPickerGone();

    QPoint centreOf(const QWidget *widget) const;
    QPoint windowPoint(const QWidget *widget, QPointF local) const;

    void clickAt(QPoint point);
    void tapAt(QPoint point);
    // A press, moves in steps along the way, and a release, by the mouse or by one finger.
    void mouseDrag(const QList<QPoint> &path);
    void touchDrag(const QList<QPoint> &path, bool cancel = false);

    ColorHub hub;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToolkitViewController> toolkit;
    QPointingDevice *touchScreen = nullptr;
};
