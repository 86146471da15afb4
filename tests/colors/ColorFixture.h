#pragma once

#include "RecordingHub.h"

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

    RecordingHub hub = [] {
        RecordingHub h;
        h.opacityValue = 100; // the stored default: the brush opaque
        return h;
    }();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToolkitViewController> toolkit;
    QPointingDevice *touchScreen = nullptr;
};
