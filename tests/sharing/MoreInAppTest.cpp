/*
 * Drives the whole app through its More panel. The tests cover opening and closing the panel from
 * the toolkit, the eye-dropper switch and its persistence across a restart, and rotation while the
 * panel is up. They also cover the removal of old mail attachments at start and printing with
 * Ctrl+P. The fixture runs the app on a 320×568 phone screen, and start() drops the settings
 * object before each launch, so every launch reads the settings file afresh. Gestures are timed by
 * a manual clock that only longPress moves, taps are sent as touch events to the app's window, and
 * QTest::qWaitFor covers the panel's container sliding in and out.
 */
#include "app/AppDelegate.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryViewController.h"
#include "painting/EyeDropperView.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ZoomingScrollView.h"
#include "session/GalleryStore.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "FakeMailDesktop.h"
#include "GallerySaveWait.h"
#include "ManualGestureClock.h"
#include "PrintCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The whole app, as the user starts it, on a settings file that outlives a restart.
class MoreInApp : public AppTest {
protected:
    // The app's gestures live by a clock that only this test moves.
    MoreInApp() { clock = &manualClock; }
    // Only the screen is set here; each test launches the app itself through start().
    void SetUp() override { phoneScreen = MainScreen({320, 568}, 1.0); }
    void TearDown() override
    {
        // The base tears down first, and then the settings object is released.
        AppTest::TearDown();
        settings.reset();
    }

    void start()
    {
        // The settings as the file holds them now.
        quit();
        settings.reset();
        launch(true);
    }

    void tap(QWidget *widget, QPoint point)
    {
        QWidget *window = app->window();
        // The touch goes to the window, so the widget-local point is first mapped into window
        // coordinates; processEvents lets the tap's effects run before the caller checks them.
        const QPoint at = widget->mapTo(window, point);
        QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).press(0, at);
        QTest::touchEvent(window->windowHandle(), testsupport::touchDevice()).release(0, at);
        QCoreApplication::processEvents();
    }

    // Opens the More panel from its tab; the panel once it is on screen.
    MoreToolViewController *openMore()
    {
        ToolkitViewController *toolkit = app->toolkitViewController();
        tap(toolkit->otherBtn(), toolkit->otherBtn()->rect().center());
        // The panel and its container are fetched only after the tap. Failed checks are recorded,
        // but a null panel is still returned for the caller's ASSERT.
        auto *more = qobject_cast<MoreToolViewController *>(toolkit->moreToolViewController());
        NavigationController *navigation = toolkit->moreNavigationController();
        EXPECT_NE(more, nullptr);
        EXPECT_NE(navigation, nullptr);
        // In place once the container has slid all the way up.
        EXPECT_TRUE(
            QTest::qWaitFor([navigation] { return navigation && navigation->isAppeared(); }));
        return more;
    }

    // Holds a finger still on the painting for the long press's full second.
    void longPress(QPoint at)
    {
        QWidget *viewport = app->paintingViewController()->scrollView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        // Advancing the manual clock by 1000 ms while the press is held completes the long press
        // without real waiting.
        manualClock.advance(1000);
    }
    void lift(QPoint at)
    {
        QWidget *viewport = app->paintingViewController()->scrollView()->viewport();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

    ManualGestureClock manualClock;
};

} // namespace

TEST_F(MoreInApp, TheMoreTabOpensThePanelUnderABarWhoseCancelClosesIt)
{
    start();
    ToolkitViewController *toolkit = app->toolkitViewController();
    // The tool state is noted so the test can show that the More tab leaves it alone.
    const int state = toolkit->toolState();
    MoreToolViewController *more = openMore();
    ASSERT_NE(more, nullptr);
    NavigationController *navigation = toolkit->moreNavigationController();
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(toolkit->modalViewController(), navigation);
    EXPECT_EQ(navigation->viewControllers().value(0), more);
    EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("更多"));
    EXPECT_EQ(navigation->view()->geometry(), app->window()->rect());
    Button *cancel = navigation->leftButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(toolkit->toolState(), state) << "the More tab selects nothing";

    tap(cancel, cancel->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolkit->modalViewController() == nullptr; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->view()->isVisible(); }));

    // Again: the same container. Escape closes it from a screen pushed on it, and the next
    // opening starts at the panel again.
    EXPECT_EQ(openMore(), more);
    EXPECT_EQ(toolkit->moreNavigationController(), navigation);
    // Selecting the help row pushes a second screen, so Escape is tried from a screen above the
    // panel.
    more->didSelectRowAtIndexPath(MoreToolViewController::SectionHelp, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    QTest::keyClick(navigation->topViewController()->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->view()->isVisible(); }));
    EXPECT_EQ(toolkit->modalViewController(), nullptr);
    EXPECT_EQ(openMore(), more);
    EXPECT_EQ(navigation->viewControllers(), QList<ViewController *>{more});
    EXPECT_TRUE(more->view()->isVisible());
}

TEST_F(MoreInApp, TheEyeDropperSwitchTakesEffectAtOnceAndSurvivesARestart)
{
    start();
    const QPoint spot(160, 300);
    // The eye dropper is on by default, so the long press shows it.
    longPress(spot);
    EXPECT_TRUE(app->paintingViewController()->eyeDropperView()->isVisible()) << "on by default";
    lift(spot);

    MoreToolViewController *more = openMore();
    ASSERT_NE(more, nullptr);
    Switch *sw = more->sw();
    EXPECT_TRUE(sw->isOn());
    tap(sw, sw->rect().center());
    EXPECT_FALSE(sw->isOn());
    EXPECT_FALSE(app->eyeDropperEnabled()) << "at once";
    // The left button is the bar's cancel button, tapped near its corner.
    tap(app->toolkitViewController()->moreNavigationController()->leftButton(), {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !app->toolkitViewController()->moreNavigationController()->view()->isVisible();
    }));

    longPress(spot);
    EXPECT_FALSE(app->paintingViewController()->eyeDropperView()->isVisible());
    lift(spot);

    // To the background (the settings are written), then a new start on the same settings.
    app->applicationDidEnterBackground();
    app.reset();
    settings.reset();
    start();
    EXPECT_FALSE(app->eyeDropperEnabled());
    more = openMore();
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->sw()->isOn());
    EXPECT_FALSE(more->eyedropperEnabled());
}

TEST_F(MoreInApp, ThePanelTurnsWithThePhoneAndThePaintingComesBackUpright)
{
    start();
    ToolkitViewController *toolkit = app->toolkitViewController();
    ASSERT_NE(openMore(), nullptr);
    NavigationController *navigation = toolkit->moreNavigationController();
    // Rotating while the panel is up resizes the window to 568×320 and the container with it.
    app->rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(app->window()->size(), QSize(568, 320));
    EXPECT_EQ(navigation->view()->geometry(), QRect(0, 0, 568, 320));
    EXPECT_EQ(navigation->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);

    tap(navigation->leftButton(), {10, 10});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->view()->isVisible(); }));
    EXPECT_EQ(app->window()->size(), QSize(320, 568));

    // Opened while the phone lies on its side: the window turns once the panel shows.
    ASSERT_NE(openMore(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->window()->size() == QSize(568, 320); }));
    EXPECT_EQ(navigation->view()->geometry(), QRect(0, 0, 568, 320));
}

TEST_F(MoreInApp, AStartRemovesMailAttachmentsThatNoMailClientReadsAnyMore)
{
    FakeMailDesktop desktop;
    QDir().mkpath(desktop.outbox());
    // One attachment is two hours old and the other is new; the start removes only the old one.
    for (const auto &[name, age] : {std::pair{"vorla.jpg", 7200}, std::pair{"vorla-2.jpg", 0}}) {
        QFile file(QDir(desktop.outbox()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                                     QFileDevice::FileModificationTime));
    }
    start();
    EXPECT_EQ(desktop.outboxFiles(), QStringList{QStringLiteral("vorla-2.jpg")})
        << "the recent one may still be in a mail client's hands";
}

// Ctrl+P prints what is shown: the painting with its background on the painting screen, and in
// the gallery's detail the painting the detail shows; closing the dialog prints nothing.
TEST_F(MoreInApp, CtrlPPrintsThePaintingOrTheGalleryPaintingShown)
{
    // The printed page is turned into an image by pdftoppm, so the test is skipped when it is
    // missing.
    if (testsupport::findProgram(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    start();
    const auto solid = [](QColor color) {
        QImage image(320, 568, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    };
    const auto printWithCtrlP = [this]() -> QRgb {
        // The desktop gives the window back its activation when a dialog over it closes; the
        // offscreen platform leaves that to the test.
        app->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app->window()));
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_P, Qt::ControlModifier);
        QPointer<QPrintPreviewDialog> dialog;
        // If no dialog appears the lambda returns 0, which is black and so fails every near check
        // below.
        if (!QTest::qWaitFor([&] { return (dialog = testsupport::shownPrintPreview()); }))
            return 0;
        const QImage page = testsupport::printedPage(dialog);
        dialog->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
        // The page's middle pixel stands for its colour, since every picture printed here is
        // solid.
        return page.isNull() ? 0 : page.pixel(page.width() / 2, page.height() / 2);
    };
    // Each channel must lie within 29 of the expected colour's channel.
    const auto near = [](QRgb pixel, QColor expected) {
        return std::abs(qRed(pixel) - expected.red()) < 30 &&
               std::abs(qGreen(pixel) - expected.green()) < 30 &&
               std::abs(qBlue(pixel) - expected.blue()) < 30;
    };
    PaintingViewController *painting = app->paintingViewController();
    painting->resetBgImageWithImage(solid(Qt::green));
    EXPECT_TRUE(near(printWithCtrlP(), Qt::green));

    // The green painting goes to the gallery before the painting screen turns blue, so the two
    // screens show different colours.
    ASSERT_TRUE(testsupport::saveToGalleryAndWait(*app));
    painting->resetBgImageWithImage(solid(Qt::blue));
    app->openGallery();
    ToolkitViewController *toolkit = app->toolkitViewController();
    auto *more = qobject_cast<MoreToolViewController *>(toolkit->moreToolViewController());
    ASSERT_TRUE(more && more->galleryViewController());
    NavigationController *navigation = toolkit->moreNavigationController();
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation->isAppeared(); }));
    // The gallery's first entry is the green painting just saved, and its five-digit name is
    // passed as a number.
    qobject_cast<GalleryViewController *>(more->galleryViewController())
        ->loadPainting(GalleryStore(documentsPath()).entries().value(0).toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return qobject_cast<GalleryDetailViewController *>(navigation->topViewController()) &&
               navigation->topViewController()->isAppeared();
    }));
    EXPECT_TRUE(near(printWithCtrlP(), Qt::green))
        << "the gallery's painting, not the one on the painting screen";

    // Under the More table itself, the painting screen's painting.
    QTest::mouseClick(navigation->backButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation->viewControllers().size() == 2; }));
    QTest::mouseClick(navigation->backButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation->viewControllers().size() == 1; }));
    EXPECT_TRUE(near(printWithCtrlP(), Qt::blue));
}
