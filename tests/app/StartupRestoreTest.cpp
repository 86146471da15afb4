// Starting on a backup with history: the picture is on screen at once, the history is read on a
// worker (held here by a gate) and put under whatever the user did meanwhile.

#include "app/AppDelegate.h"
#include "engine/Canvas.h"
#include "engine/CanvasEditor.h"
#include "painting/PaintingBackup.h"
#include "painting/PaintingViewController.h"
#include "platform/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/ZoomingScrollView.h"
#include "toolkit/ToolkitViewController.h"
#include "toolkit/UndoToolViewController.h"

#include "AppTest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QTest>

namespace {

class StartupRestore : public AppTest {
protected:
    void TearDown() override
    {
        // A worker still held would keep the app from ending.
        open();
        AppTest::TearDown();
    }

    CanvasEditor *canvas() const { return app->paintingViewController()->canvasView(); }
    QWidget *viewport() const { return app->paintingViewController()->scrollView()->viewport(); }
    // The undo panel's button, its view loaded (it asks the history for its state as it loads).
    Button *undoButton() const
    {
        app->toolkitViewController()->undoToolViewController()->view();
        return app->toolkitViewController()->undoToolViewController()->btnUndo();
    }

    // A stroke with the mouse, across the painting at height y.
    void drag(int y)
    {
        const QPoint from(30, y), to(250, y);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / 8);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

    // Draws two strokes and quits, leaving a backup of two records; the painting after each
    // stroke goes to `after`.
    void leaveBackupOfTwoStrokes()
    {
        launch();
        after.append(canvas()->getCanvasImage());
        for (const int y : {100, 200}) {
            drag(y);
            after.append(canvas()->getCanvasImage());
        }
        ASSERT_EQ(canvas()->getUndoStack().size(), 2u);
        app->applicationWillTerminate();
        quit();
    }

    // Launches with the history's worker held at the gate until open().
    void launchHeld()
    {
        gate.acquire(gate.available());
        held = true;
        launch(false);
        app->paintingViewController()->setHistoryGate([this] { gate.acquire(); });
        app->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return canvas()->canvas().hasLayers(); }));
        ASSERT_TRUE(app->paintingViewController()->isRestoringHistory());
    }

    void open()
    {
        if (held)
            gate.release();
        held = false;
    }

    void openAndWaitForHistory()
    {
        open();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !app->paintingViewController()->isRestoringHistory(); }));
    }

    bool same(const QImage &a, const QImage &b) const
    {
        return a.size() == b.size() && testsupport::maxChannelDifference(a, b) == 0;
    }

    QList<QImage> after; // the painting before the strokes, then after each
    QSemaphore gate;
    bool held = false;
};

} // namespace

TEST_F(StartupRestore, ThePictureIsShownBeforeTheHistoryAndUndoWaitsForIt)
{
    leaveBackupOfTwoStrokes();
    launchHeld();
    // What the window shows is the restored painting, strokes included.
    EXPECT_TRUE(same(canvas()->getCanvasImage(), after[2]));
    const QImage shot = app->paintingViewController()->view()->grab().toImage();
    EXPECT_EQ(testsupport::pixelAt(shot, 140, 200).a, 255);
    EXPECT_NE(testsupport::pixelAt(shot, 140, 200).r, testsupport::pixelAt(shot, 140, 300).r)
        << "the stroke is on screen";
    // Nothing to undo yet, whatever asks.
    EXPECT_FALSE(undoButton()->isEnabled());
    QTest::keyClick(app->window(), Qt::Key_Z, Qt::ControlModifier);
    app->toolkitViewController()->undoToolViewController()->undoAction();
    EXPECT_TRUE(same(canvas()->getCanvasImage(), after[2]));

    openAndWaitForHistory();
    EXPECT_EQ(canvas()->getUndoStack().size(), 2u);
    EXPECT_TRUE(undoButton()->isEnabled());
    EXPECT_TRUE(visibleBannerTexts(app->window()).isEmpty());
    QTest::keyClick(app->window(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(same(canvas()->getCanvasImage(), after[1]));
}

// Strokes made before the history arrives end up above it, within the ten-action limit, and
// undo through them and into the restored records gives the pictures back exactly.
TEST_F(StartupRestore, StrokesMadeMeanwhileGoAboveTheRestoredHistory)
{
    leaveBackupOfTwoStrokes();
    for (const int meanwhile : {1, 9, 12}) {
        SCOPED_TRACE(meanwhile);
        launchHeld();
        QList<QImage> mine{canvas()->getCanvasImage()};
        for (int i = 0; i < meanwhile; ++i) {
            drag(60 + 25 * i);
            mine.append(canvas()->getCanvasImage());
        }
        EXPECT_FALSE(undoButton()->isEnabled());
        openAndWaitForHistory();

        const size_t depth = size_t(Canvas::UndoDepth);
        const size_t expected = std::min(depth, size_t(2 + meanwhile));
        ASSERT_EQ(canvas()->getUndoStack().size(), expected);
        EXPECT_TRUE(canvas()->getRedoStack().empty());
        EXPECT_TRUE(same(canvas()->getCanvasImage(), mine.back()));
        // Undo all the way down: first the strokes made meanwhile, then the restored ones.
        for (size_t step = 1; step <= expected; ++step) {
            undoButton()->click();
            const int index = meanwhile - int(step);
            const QImage &want = index >= 0 ? mine[index] : after[2 + index];
            ASSERT_TRUE(same(canvas()->getCanvasImage(), want)) << "after undo " << step;
        }
        EXPECT_FALSE(undoButton()->isEnabled());
        quit();
    }
}

TEST_F(StartupRestore, QuittingBeforeTheHistoryArrivesKeepsIt)
{
    leaveBackupOfTwoStrokes();
    launchHeld();
    drag(300);
    const QImage painted = canvas()->getCanvasImage();
    // The worker may finish now, but the window never hears of it before the quit.
    open();
    app->applicationWillTerminate();
    quit();

    const PaintingBackup::Content saved = PaintingBackup(documentsPath()).restore();
    ASSERT_TRUE(saved.undoStack);
    EXPECT_EQ(saved.undoStack->size(), 3u);

    launch();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !app->paintingViewController()->isRestoringHistory(); }));
    EXPECT_TRUE(same(canvas()->getCanvasImage(), painted));
    for (const int index : {2, 1, 0}) {
        canvas()->undo();
        EXPECT_TRUE(same(canvas()->getCanvasImage(), after[index]));
    }
}

TEST_F(StartupRestore, AnUnreadableStackFoundLateKeepsThePainting)
{
    leaveBackupOfTwoStrokes();
    // The undo stack's archive is damaged; the index and the pictures are fine.
    const QString indexPath = documentsPath() + QStringLiteral("/") + PaintingBackup::IndexName;
    QFile file(indexPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Result<QVariant> tree = PropertyList::fromData(file.readAll());
    file.close();
    ASSERT_TRUE(tree);
    QVariantMap index = tree->value<PlistDict>().toVariantMap();
    if (index.isEmpty())
        index = tree->toMap();
    ASSERT_TRUE(index.contains(QStringLiteral("UndoStack")));
    QByteArray archive = index.value(QStringLiteral("UndoStack")).toByteArray();
    ASSERT_GT(archive.size(), 64);
    archive.truncate(archive.size() / 2);
    index.insert(QStringLiteral("UndoStack"), archive);
    const Result<QByteArray> xml = PropertyList::toXml(index);
    ASSERT_TRUE(xml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*xml);
    file.close();

    launchHeld();
    drag(300);
    const QImage painted = canvas()->getCanvasImage();
    openAndWaitForHistory();
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return visibleBannerTexts(app->window()).contains(QStringLiteral("无法读取这幅画的历史记录"));
    }));
    // The painting is kept and the history starts from the restored picture: the stroke made
    // meanwhile is the only thing to undo.
    EXPECT_TRUE(same(canvas()->getCanvasImage(), painted));
    ASSERT_EQ(canvas()->getUndoStack().size(), 1u);
    undoButton()->click();
    EXPECT_TRUE(same(canvas()->getCanvasImage(), after[2]));
    EXPECT_FALSE(undoButton()->isEnabled());
}

// A new painting started before the history arrives gets none of it.
TEST_F(StartupRestore, ANewPaintingMeanwhileDropsTheHistory)
{
    leaveBackupOfTwoStrokes();
    launchHeld();
    app->paintingViewController()->newVorla();
    drag(300);
    const QImage painted = canvas()->getCanvasImage();
    openAndWaitForHistory();
    EXPECT_TRUE(same(canvas()->getCanvasImage(), painted));
    ASSERT_EQ(canvas()->getUndoStack().size(), 1u);
    undoButton()->click();
    EXPECT_TRUE(same(canvas()->getCanvasImage(), after[0]));
    EXPECT_FALSE(undoButton()->isEnabled());
    QTest::qWait(20);
    EXPECT_TRUE(visibleBannerTexts(app->window()).isEmpty());
}
