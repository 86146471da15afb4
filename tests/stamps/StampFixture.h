#pragma once

#include "engine/CanvasEditorDelegate.h"
#include "painting/PaintingViewController.h"
#include "session/AppHub.h"
#include "stamps/StampViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "FakePainting.h"
#include "ManualGestureClock.h"
#include "RecordingHub.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

class StampToolViewController;

// A picture of w x h points at the screen's scale: its top half red, its bottom half blue, so
// that a picture upside down is told from one upright.
QImage twoColourPicture(int w, int h, qreal scale = 1.0);

// The XML of a stamp entry of the catalogue.
QByteArray entryXml(int id, const QString &thumb, const QString &filename);

// A window of the phone's size holding, bottom to top, a real painting screen, the stamp
// overlay and the real toolkit, wired as the application wires them; the backup goes to a
// temporary folder and the gestures' time moves only when a test advances it.
class StampFixture : public ::testing::Test {
protected:
    StampFixture();
    void TearDown() override;

    // Builds the screens; catalogue: the stamp catalogue file (the app's own when empty).
    void open(qreal scale = 1.0, const QString &catalogue = QString());
    // The phone screen open() built the screens for.
    MainScreen phoneScreen;
    // Only the painting screen again, as at the next start (reads the backup).
    void reopenPainting();

    // Shows the stamp tab.
    void showStampTab();
    StampToolViewController *panel() const;
    QWidget *overlayViewport() const;

    // A left click or a one-finger tap at a point of the window, delivered as real ones are.
    void clickAt(QPoint windowPoint);
    void tapAt(QPoint windowPoint);
    QPoint centreOf(QWidget *widget) const;

    // Writes a catalogue file; returns its path.
    QString writeCatalogue(const QByteArray &xml);

    QImage canvasImage() const;

    ManualGestureClock clock;
    QTemporaryDir documents;
    RecordingHub hub;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToolkitViewController> toolkit;
    std::unique_ptr<PaintingViewController> painting;
    std::unique_ptr<StampViewController> overlay;
};
