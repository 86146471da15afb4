/*
 * Launches the whole app in-process through the AppTest fixture on a 320-wide screen and checks
 * what a user meets at start and on leaving. It covers the window's layout on both screen heights,
 * the brush restored from the settings file, the hub's setters reaching the painting and the undo
 * buttons across a save and restore. It also covers the order of saves when the app goes to the
 * background and how the app reports failed saves, a lone backup picture, a read-only Documents
 * folder and an unreadable settings file. Tests that start twice call TearDown in between, so each
 * start builds a fresh app.
 */
#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "painting/BackupScheduler.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/TemporaryClaim.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/ZoomingScrollView.h"
#include "social/SharedPictureFolder.h"
#include "toolkit/PaintToolViewController.h"
#include "toolkit/ToolkitViewController.h"
#include "toolkit/UndoToolViewController.h"

#include "AppTest.h"
#include "LockedFolder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class Launch : public AppTest {
protected:
    // height is 480 or 568, the two screen heights the app lays out for; show false launches
    // without showing the window.
    void start(qreal height = 480, bool show = true)
    {
        phoneScreen = MainScreen({320, height}, 1.0);
        // The settings as the file holds them now.
        quit();
        settings.reset();
        launch(show);
        QCoreApplication::processEvents();
    }

    CanvasEditor *canvas() const { return app->paintingViewController()->canvasView(); }
};

// Returns the nanosecond modification time, or -1 if the file cannot be stat'ed. A millisecond
// time would tie for two files written in the same millisecond, and the save-order test compares
// them strictly. Example: 2 s and 5 ns give 2000000005.
qint64 modifiedNs(const QString &path)
{
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

} // namespace

TEST_F(Launch, ScreensFillTheWindowWithTheToolkitOnTopOnBothHeights)
{
    for (const qreal height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        start(height);
        QWidget *window = app->window();
        EXPECT_EQ(window->size(), QSize(320, int(height)));
        QWidget *painting = app->paintingViewController()->view();
        QWidget *toolkit = app->toolkitViewController()->view();
        EXPECT_EQ(painting->geometry(), window->rect());
        const QObjectList order = window->children();
        // A later child is drawn over an earlier one, so the toolkit's index must be the higher.
        EXPECT_LT(order.indexOf(painting), order.indexOf(toolkit)) << "the toolkit lies above";
        // The tool bar rests on the bottom edge of the screen, whichever layout was loaded.
        QWidget *toolBar = app->toolkitViewController()->toolView();
        // The tool bar's bottom-left corner, in window coordinates, must land at y 480 or 568.
        EXPECT_EQ(toolBar->mapTo(window, QPoint(0, toolBar->height())).y(), int(height));
        EXPECT_FALSE(window->windowTitle().isEmpty());
        EXPECT_FALSE(window->windowIcon().isNull());
        // Ends this height's app so that the next iteration's start builds a new one.
        TearDown();
    }
}

TEST_F(Launch, ThePaintingScreenStartsWithTheStoredBrush)
{
    {
        UserDefaults s(dir.filePath(QStringLiteral("prefs.ini")));
        s.setInteger(33, QStringLiteral("AppOpacity"));
        s.setInteger(7, QStringLiteral("AppBrushSize"));
        s.setInteger(12, QStringLiteral("AppEraserSize"));
        s.setObject(DrawingSettings::uicolorToArray(Color(1, 0, 0, 1)),
                    QStringLiteral("AppBrushColor"));
        // The file must be on disk before the launch reads it.
        ASSERT_TRUE(s.synchronize());
    }
    // Started hidden, since only the painting's state is checked here.
    start(480, false);
    EXPECT_EQ(canvas()->brushSize(), 7.0f);
    EXPECT_EQ(canvas()->canvas().mOpacity(), 33);
    EXPECT_EQ(canvas()->eraserSize(), 12.0f);
    EXPECT_EQ(canvas()->brushColor(), Color(1, 0, 0, 1));
}

TEST_F(Launch, HubSettersReachThePaintingAndTheColourReachesTheBrushPreview)
{
    start();
    app->resetBrushWithSize(20);
    app->resetBrushWithOpacity(40);
    app->resetEraseWithSize(30);
    app->resetBrushWithColor(Color(0, 0, 1, 1));
    EXPECT_EQ(app->brushSize(), 20);
    EXPECT_EQ(canvas()->brushSize(), 20.0f);
    EXPECT_EQ(canvas()->canvas().mOpacity(), 40);
    EXPECT_EQ(canvas()->eraserSize(), 30.0f);
    EXPECT_EQ(canvas()->brushColor(), Color(0, 0, 1, 1));
    // The brush panel's size disc (centred at x 290, y 45 of the panel) shows the new colour.
    QCoreApplication::processEvents();
    QWidget *panel = app->toolkitViewController()->paintToolViewController()->view();
    const QImage shot = panel->grab().toImage();
    const testsupport::Argb centre = testsupport::pixelAt(shot, 290, 45);
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(centre.r, 0);
}

TEST_F(Launch, UndoButtonsFollowTheHistoryAlsoAfterARestore)
{
    start();
    // Two strokes, then one undone: the undo and redo stacks hold one step each, so both buttons
    // must end enabled.
    canvas()->brushFrom({20, 100}, {200, 100});
    canvas()->handlePanEnd(0);
    canvas()->brushFrom({20, 200}, {200, 200});
    canvas()->handlePanEnd(0);
    canvas()->undo();
    // Choosing the undo tab loads its panel, and the panel's viewDidLoad asks the history for its
    // state.
    app->toolkitViewController()->undoAction();
    UndoToolViewController *undo = app->toolkitViewController()->undoToolViewController();
    EXPECT_TRUE(undo->btnUndo()->isEnabled());
    EXPECT_TRUE(undo->btnRedo()->isEnabled());
    // Runs the app's termination path so the second start has something to restore.
    app->applicationWillTerminate();
    TearDown();

    start();
    // The history follows the shown picture from a worker.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !app->paintingViewController()->isRestoringHistory(); }));
    // Only the stroke that was not undone is on the undo stack.
    EXPECT_EQ(canvas()->getUndoStack().size(), 1u);
    app->toolkitViewController()->undoAction(); // first opening asks the history for its state
    undo = app->toolkitViewController()->undoToolViewController();
    EXPECT_TRUE(undo->btnUndo()->isEnabled());
    EXPECT_TRUE(undo->btnRedo()->isEnabled());
    // Trace: undo leaves 0 undo and 2 redo steps, so undo turns off; two redos leave 0 redo steps,
    // so redo turns off.
    canvas()->undo();
    EXPECT_FALSE(undo->btnUndo()->isEnabled());
    canvas()->redo();
    canvas()->redo();
    EXPECT_FALSE(undo->btnRedo()->isEnabled());
}

TEST_F(Launch, LeavingTheForegroundSavesTheSettingsThenThePainting)
{
    start();
    app->resetBrushWithOpacity(55);
    canvas()->brushFrom({20, 100}, {200, 100});
    canvas()->handlePanEnd(0);
    app->window()->showMinimized();
    QCoreApplication::processEvents();
    app->applicationDidEnterBackground(); // offscreen windows do not always report minimising
    const qint64 settings = modifiedNs(dir.filePath(QStringLiteral("prefs.ini")));
    const qint64 backup = modifiedNs(dir.filePath(QStringLiteral("Documents/Vorla_Backup.plist")));
    ASSERT_GT(settings, 0);
    ASSERT_GT(backup, 0);
    // The settings file must have been written before the backup; both times are checked above to
    // be positive, so neither file is missing.
    EXPECT_LT(settings, backup);
    EXPECT_EQ(UserDefaults(dir.filePath(QStringLiteral("prefs.ini"))).integerForKey(QStringLiteral("AppOpacity")), 55);
}

// A save that fails while the app is in the background is shown once the window is back: a
// banner over a minimised window is never seen.
TEST_F(Launch, ASaveThatFailsInTheBackgroundIsShownWhenTheWindowComesBack)
{
    start();
    canvas()->brushFrom({20, 100}, {200, 100});
    canvas()->handlePanEnd(0);
    app->window()->showMinimized();
    QCoreApplication::processEvents();
    {
        // Files may not grow: the painting cannot be written (root writes to read-only folders).
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the size limit raises SIGXFSZ, which would end the test process; while it
        // is ignored, the write fails with an error instead. The old handler and the old limit
        // come back right after the save attempt.
        auto *handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = old;
        // 16 bytes is far below the size of any picture the save writes.
        full.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &full);
        app->applicationDidEnterBackground(); // offscreen windows do not always report minimising
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
    }
    EXPECT_TRUE(app->lastSaveFailed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(visibleBannerTexts(app->window()).isEmpty());
    app->window()->showNormal();
    app->applicationWillEnterForeground();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return visibleBannerTexts(app->window()).contains(QStringLiteral("无法保存当前的画")); }));
}

TEST_F(Launch, DesktopShortcutsUndoRedoToggleAndZoom)
{
    start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    canvas()->brushFrom({20, 100}, {200, 100});
    canvas()->handlePanEnd(0);
    QWidget *w = app->window();
    // Ctrl+Z undoes the one stroke and Ctrl+Shift+Z redoes it; then Ctrl+Z followed by Ctrl+Y
    // leaves one undo step again, so Ctrl+Y redoes too.
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas()->getRedoStack().size(), 1u);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(canvas()->getUndoStack().size(), 1u);
    QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(canvas()->getUndoStack().size(), 1u);

    QWidget *toolBar = app->toolkitViewController()->toolView();
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T toggles the toolkit, so the tool bar hides and then comes back.
    EXPECT_FALSE(toolBar->isVisible());
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(toolBar->isVisible());

    PaintingViewController *painting = app->paintingViewController();
    QTest::keyClick(w, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(painting->mScale(), 1.0f);
    QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
    // mScale is checked before the scroll view has caught up with it.
    EXPECT_EQ(painting->mScale(), 1.0f);
    // The return to 100 % is animated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painting->scrollView()->zoomScale() == 1.0; }));
    // Starting from a settled 1.0, Ctrl+- must give 0.8.
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(painting->mScale(), 0.8f);
}

// The pictures of a first save that was killed before its index: the painting comes back and
// the window says that its history did not.
TEST_F(Launch, ABackupWithoutItsIndexStartsWithItsPictureAndSaysSo)
{
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    // Only the two pictures of a backup are written, with no index beside them.
    QImage picture(320, 480, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(QRect(100, 100, 50, 50), Qt::red);
    }
    ASSERT_TRUE(picture.save(documents + QStringLiteral("/Backup_Canvas-7f.png")));
    QImage background(320, 480, QImage::Format_RGB32);
    background.fill(Qt::blue);
    ASSERT_TRUE(background.save(documents + QStringLiteral("/Backup_Bg-7f.jpg")));
    start();
    // Pixel 120,120 lies inside the red square that spans 100 to 150, so a restored picture has
    // full red there.
    EXPECT_EQ(testsupport::pixelAt(canvas()->getCanvasImage(), 120, 120).r, 255);
    EXPECT_FALSE(app->paintingViewController()->bgImage().isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return visibleBannerTexts(app->window())
            .contains(QStringLiteral("已恢复上次的画，但撤销记录无法恢复。"));
    }));
    // The pictures stay until a save holds the painting again.
    EXPECT_TRUE(QFileInfo::exists(documents + QStringLiteral("/Backup_Canvas-7f.png")));
    // A successful save holds the painting again, and after it the lone pictures are removed.
    ASSERT_TRUE(app->saveCurrentPainting());
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/Backup_Canvas-7f.png")));
}

TEST_F(Launch, AReadOnlyDocumentsFolderIsToldAtStart)
{
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    testsupport::LockedFolder locked(documents);
    if (!locked.isLocked())
        GTEST_SKIP() << "the file system cannot lock a folder here";
    start();
    ActionSheet *alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = app->window()->findChild<ActionSheet *>()); }));
    EXPECT_TRUE(alert->title().startsWith(QStringLiteral("无法在文稿文件夹中保存文件："))) << qPrintable(alert->title());
    EXPECT_EQ(alert->numberOfButtons(), 1);
    // Saves made by themselves after each stroke fail too: the user is told once, not each time.
    app->backupScheduler()->setPauseMs(0);
    int failures = 0;
    QObject::connect(app->backupScheduler(), &BackupScheduler::backgroundSaveFinished,
                     [&](const Result<> &saved) { failures += !saved.ok(); });
    for (int stroke = 0; stroke < 3; ++stroke) {
        const int before = failures;
        canvas()->brushFrom({20, 100.0 + 20 * stroke}, {200, 100.0 + 20 * stroke});
        canvas()->handlePanEnd(0);
        // Each stroke waits for its own failure, so all three failed saves have happened before
        // the banners are counted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return failures > before; }));
    }
    // Three failed saves leave a single banner.
    EXPECT_EQ(app->window()->findChildren<NotificationBanner *>().size(), 1);
    // Ends the app while `locked` still holds the folder.
    app.reset();
}

// A writable folder says nothing.
TEST_F(Launch, AWritableDocumentsFolderStartsWithoutAlert)
{
    start();
    QTest::qWait(50);
    EXPECT_EQ(app->window()->findChild<ActionSheet *>(), nullptr);
    EXPECT_TRUE(visibleBannerTexts(app->window()).isEmpty());
}

// What the user must know about the start is said in the window: a settings file that could
// not be read was kept aside. And what a killed run handed to other applications is gone,
// while what a running copy still hands over stays.
TEST_F(Launch, AStartSaysSettingsWereKeptAsideAndClearsWhatKilledRunsLeftInTemp)
{
    QTemporaryDir temp;
    // Points the temporary folder at an empty private one so that the start's clean-up sees only
    // the two folders made here; the guard unsets it when the test ends.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    const QString stale = temp.filePath(SharedPictureFolder::NamePrefix + QStringLiteral("k1ll3d"));
    const QString live = temp.filePath(SharedPictureFolder::NamePrefix + QStringLiteral("l1v3ly"));
    for (const QString &folder : {stale, live}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile picture(folder + QStringLiteral("/picture-001.jpg"));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    // The claim stands for a running copy that still hands over the live folder; the stale folder
    // has no claim, as a killed run would leave it.
    const TemporaryClaim claim(live);
    ASSERT_TRUE(claim.isHeld());
    {
        QFile prefs(dir.filePath(QStringLiteral("prefs.ini")));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        // An 8 MiB settings file, which the start must set aside as prefs.ini.unreadable rather
        // than read.
        ASSERT_TRUE(prefs.resize(8 * 1024 * 1024));
    }

    start();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/picture-001.jpg")));
    QStringList said;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const ActionSheet *sheet : app->window()->findChildren<ActionSheet *>())
            said << sheet->title();
        return !said.isEmpty();
    }));
    // Exactly one sheet is expected, the settings notice, with nothing about the Documents folder.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("无法读取设置文件"))) << said[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("prefs.ini.unreadable"))));
}
