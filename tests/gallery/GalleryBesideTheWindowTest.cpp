#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "session/GalleryStore.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryImageView.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "painting/PaintingViewController.h"
#include "platform/UserDefaults.h"
#include "platform/PhotoLibrary.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PictureDragSource.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GalleryFixture.h"
#include "LockedFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

#include <QDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// The gallery's slow work beside the window: thumbnails decoded while the list already shows,
// and saves encoded and written under the activity sign.
namespace {

using namespace gallerytest;

// Runs `seen` once, at the first paint of the object it watches.
struct FirstPaint : QObject {
    std::function<void()> seen;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && seen)
            std::exchange(seen, nullptr)();
        return false;
    }
};

class GalleryBesideTheWindow : public AppTest {
protected:
    void SetUp() override
    {
        qputenv("VORLA_PHOTOS", dir.filePath(QStringLiteral("Photos")).toLocal8Bit());
        launch(true);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // A test that stopped at an assertion while saves were held must not leave the app's
        // end waiting for them.
        releaseSaves();
        AppTest::TearDown();
        qunsetenv("VORLA_PHOTOS");
    }

    QWidget *sheets() const { return app->window(); }
    QString lastSheetTitle() const
    {
        const QList<ActionSheet *> shown = sheets()->findChildren<ActionSheet *>();
        return shown.isEmpty() ? QString() : shown.last()->title();
    }
    bool saving() const { return visibleActivitySigns(sheets()) > 0; }
    // The More panel over the painting, as the user opens it.
    MoreToolViewController *openMore()
    {
        ToolkitViewController *toolkit = app->toolkitViewController();
        toolkit->otherAction();
        auto *more = qobject_cast<MoreToolViewController *>(toolkit->moreToolViewController());
        if (more && !QTest::qWaitFor([more] { return more->isAppeared(); }))
            return nullptr;
        return more;
    }
    NavigationController *galleryStack() const
    {
        return qobject_cast<NavigationController *>(
            app->toolkitViewController()->modalViewController());
    }
    // The list as the tap leaves it, before the event loop has run; null if it did not open.
    GalleryViewController *openList()
    {
        app->openGallery();
        NavigationController *stack = galleryStack();
        return stack ? qobject_cast<GalleryViewController *>(stack->topViewController()) : nullptr;
    }
    // The detail of a gallery entry, opened from the list as a tap does.
    GalleryDetailViewController *openDetail(const QString &name)
    {
        GalleryViewController *list = openList();
        if (!list)
            return nullptr;
        list->loadPainting(name.toInt());
        auto *detail =
            qobject_cast<GalleryDetailViewController *>(galleryStack()->topViewController());
        if (!detail || !QTest::qWaitFor([detail] { return detail->isAppeared(); }))
            return nullptr;
        return detail;
    }
    QString photos() const { return dir.filePath(QStringLiteral("Photos")); }
    // Holds every save's worker until released; released at the end so that no worker waits
    // for ever.
    void holdSaves()
    {
        app->paintingViewController()->setSaveGate([this] { gate.acquire(); });
    }
    void releaseSaves() { gate.release(100); }

    QSemaphore gate;
};

} // namespace

// The list of a full gallery shows at once with the thumbnails of its first screen; the
// others arrive as they decode, each on its own button.
TEST_F(GalleryBesideTheWindow, TheListShowsBeforeItsFarThumbnails)
{
    GalleryStore store(documentsPath());
    const QStringList names = fill(store, GalleryStore::Capacity);
    ASSERT_EQ(names.size(), GalleryStore::Capacity);
    GalleryViewController *list = openList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->numberOfRows(), 25);
    // Straight after the tap, before the event loop has run.
    EXPECT_FALSE(list->cellForRow(0)->buttons().at(0)->backgroundImage().isNull());
    EXPECT_TRUE(list->cellForRow(24)->buttons().at(0)->backgroundImage().isNull());

    const auto allShown = [&] {
        for (int r = 0; r < list->numberOfRows(); ++r)
            for (Button *button : list->cellForRow(r)->buttons())
                if (button->backgroundImage().isNull())
                    return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(allShown, 10000));
    // Each on the button of its own entry.
    for (int r = 0; r < list->numberOfRows(); ++r) {
        const QList<Button *> buttons = list->cellForRow(r)->buttons();
        for (int i = 0; i < buttons.size(); ++i) {
            const QString name = names.at(r * list->columns() + i);
            ASSERT_EQ(buttons.at(i)->tag(), name.toInt());
            EXPECT_EQ(buttons.at(i)->backgroundImage(), store.thumbnail(name, phoneScreen.scale()))
                << name.toStdString();
        }
    }
}

// No single event decodes the whole first screen: the tap decodes its first row only, and the
// other rows in view have theirs by the time the list is first drawn, so it looks as before.
TEST_F(GalleryBesideTheWindow, TheFirstScreenIsDecodedInSlicesBeforeItsFirstFrame)
{
    GalleryStore store(documentsPath());
    ASSERT_EQ(fill(store, 40).size(), 40);
    FirstPaint firstPaint;
    GalleryViewController *list = nullptr;
    QStringList blankAtFirstPaint;
    firstPaint.seen = [&] {
        const int inView = app->window()->height() / PaintingCell::kRowHeight + 1;
        for (int r = 0; r < inView; ++r)
            for (Button *button : list->cellForRow(r)->buttons())
                if (button->backgroundImage().isNull())
                    blankAtFirstPaint << button->accessibleName();
    };
    list = openList();
    ASSERT_TRUE(list);
    list->view()->installEventFilter(&firstPaint);
    for (Button *button : list->cellForRow(0)->buttons())
        EXPECT_FALSE(button->backgroundImage().isNull());
    for (Button *button : list->cellForRow(1)->buttons())
        EXPECT_TRUE(button->backgroundImage().isNull()) << "decoded in the tap";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstPaint.seen; }, 5000));
    EXPECT_TRUE(blankAtFirstPaint.isEmpty()) << blankAtFirstPaint.join(u',').toStdString();
}

// The rows out of view and the list's background arrive in events after the tap; the first
// frame still has every row in its place and the background under them, and the list is as
// long from the tap on, so that it scrolls as far.
TEST_F(GalleryBesideTheWindow, TheFirstFrameHasEveryRowInPlaceAndTheBackground)
{
    GalleryStore store(documentsPath());
    ASSERT_EQ(fill(store, GalleryStore::Capacity).size(), GalleryStore::Capacity);
    FirstPaint firstPaint;
    GalleryViewController *list = nullptr;
    QStringList hiddenAtFirstPaint;
    QImage backgroundAtFirstPaint;
    firstPaint.seen = [&] {
        for (int r = 0; r < list->numberOfRows(); ++r)
            if (!list->cellForRow(r)->isVisible())
                hiddenAtFirstPaint << QString::number(r);
        backgroundAtFirstPaint = list->view()->palette().brush(QPalette::Window).textureImage();
    };
    list = openList();
    ASSERT_TRUE(list);
    list->view()->installEventFilter(&firstPaint);
    const int lengthAtTheTap = list->tableView()->widget()->sizeHint().height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !firstPaint.seen; }, 5000));
    EXPECT_TRUE(hiddenAtFirstPaint.isEmpty()) << hiddenAtFirstPaint.join(u',').toStdString();
    EXPECT_EQ(backgroundAtFirstPaint,
              Images::named(QStringLiteral("GalleryBg.png"), phoneScreen.scale()));
    EXPECT_FALSE(backgroundAtFirstPaint.isNull());
    EXPECT_EQ(lengthAtTheTap, list->tableView()->widget()->sizeHint().height());
    EXPECT_EQ(lengthAtTheTap, list->footerView()->height() +
                                  list->numberOfRows() * PaintingCell::kRowHeight);
}

// The More panel's save runs beside the window under the activity sign; two saves in a row
// are two entries (one written after the other); a save that fails there is still said, in
// Chinese.
TEST_F(GalleryBesideTheWindow, SavesRunUnderTheActivitySignAndTheirEndIsSaid)
{
    MoreToolViewController *more = openMore();
    ASSERT_TRUE(more);
    more->saveToGallery();
    EXPECT_TRUE(saving());
    EXPECT_EQ(lastSheetTitle(), QString()) << "no message before the save has ended";
    app->paintingViewController()->saveToGalleryInBackground([](const Result<> &) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->paintingViewController()->isSaving(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saving(); }, 10000));
    EXPECT_EQ(lastSheetTitle(), QStringLiteral("沃拉已成功保存至沃拉画库!"));
    GalleryStore store(documentsPath());
    const QStringList index = store.entries();
    ASSERT_EQ(index.size(), 2);
    EXPECT_NE(index.at(0), index.at(1));
    EXPECT_EQ(store.painting(index.at(1), phoneScreen.scale()).size(), QSize(320, 480));

    const QStringList before = filesIn(store.folder());
    LockedFolder lock(store.folder());
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    for (ActionSheet *sheet : sheets()->findChildren<ActionSheet *>())
        delete sheet;
    more->saveToGallery();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saving(); }, 10000));
    EXPECT_EQ(lastSheetTitle(), GalleryStore::SaveFailedMessage);
    EXPECT_EQ(filesIn(store.folder()), before);
}

// A save keeps the painting, its background and its thumbnail as they were when it began,
// however the user draws on while it is written.
TEST_F(GalleryBesideTheWindow, ASaveKeepsThePaintingAsItWasWhenItBegan)
{
    PaintingViewController *screen = app->paintingViewController();
    screen->canvasView()->drawDotWithUserAction(0, QPointF(50, 50));
    QImage background(640, 960, QImage::Format_RGB32);
    background.fill(QColor(30, 90, 200));
    background.setDevicePixelRatio(2.0);
    screen->resetBgImageWithImage(background);
    const QImage painting = screen->getCanvasImage();
    const QImage thumb = screen->getThumbImage();

    bool ended = false;
    screen->saveToGalleryInBackground([&](const Result<> &saved) {
        EXPECT_TRUE(saved) << saved.error().toStdString();
        ended = true;
    });
    for (int i = 0; i < 20; ++i)
        screen->canvasView()->drawDotWithUserAction(0, QPointF(20 + 10 * i, 200));
    screen->resetBgImageWithImage(QImage());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000));

    GalleryStore store(documentsPath());
    ASSERT_EQ(store.entries().size(), 1);
    const QString name = store.entries().at(0);
    EXPECT_EQ(store.painting(name, 2.0).convertToFormat(painting.format()), painting);
    EXPECT_EQ(store.background(name).pixelColor(5, 5), QColor(30, 90, 200));
    // The thumbnail is a JPEG: near the one taken before, and without the dots drawn after.
    const QImage saved = store.thumbnail(name, 2.0);
    ASSERT_EQ(saved.size(), thumb.size());
    const int thumbY = 200 * thumb.height() / app->window()->height();
    for (int i = 0; i < 20; ++i) {
        const int x = (20 + 10 * i) * thumb.width() / app->window()->width();
        const QColor was = thumb.pixelColor(x, thumbY), is = saved.pixelColor(x, thumbY);
        EXPECT_LT(std::abs(was.red() - is.red()) + std::abs(was.green() - is.green()) +
                      std::abs(was.blue() - is.blue()),
                  45)
            << "at " << x;
    }
}

// Ctrl+S saves the way the More panel's row does: beside the window under the activity sign,
// over the screen on top, with the same message once the save has ended. Two presses in a row
// are two entries, and the sign stays until the second has ended. The saves are held, so that
// a quick first save cannot end inside the second key press.
TEST_F(GalleryBesideTheWindow, CtrlSSavesUnderTheActivitySignToo)
{
    QSignalSpy ended(app.get(), &AppDelegate::gallerySaveEnded);
    const auto ctrlS = [&] {
        QTest::keyClick(app->window()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    };
    holdSaves();
    ctrlS();
    ctrlS();
    ASSERT_EQ(ended.count(), 0) << "the saves end beside the window, not inside the key press";
    EXPECT_TRUE(saving());
    EXPECT_EQ(lastSheetTitle(), QString()) << "no message before the save has ended";
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() >= 1; }, 10000));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(saving()) << "the sign stays for the save behind";
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 10000));
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    EXPECT_TRUE(ended.at(1).at(0).toBool());
    EXPECT_FALSE(saving());
    EXPECT_EQ(lastSheetTitle(), QStringLiteral("沃拉已成功保存至沃拉画库!"));
    EXPECT_EQ(GalleryStore(documentsPath()).entries().size(), 2);
}

TEST_F(GalleryBesideTheWindow, EachCtrlSSignGoesWhenItsSaveEndsThoughTheScreenOnTopChanged)
{
    QSignalSpy ended(app.get(), &AppDelegate::gallerySaveEnded);
    QTest::keyClick(app->window()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // The gallery comes up over the toolkit while the first save runs; the second press saves
    // under it.
    QTest::keyClick(app->window()->windowHandle(), Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(app->window()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(visibleActivitySigns(app->window()), 0) << "no sign is left over the toolkit or the gallery";
}

// A gallery painting goes into the photo library beside the window: while its save is held the
// window answers (the bar's way back closes the detail), the sign shows, and the picture shown
// arrives afterwards, pixel for pixel.
TEST_F(GalleryBesideTheWindow, APhotoLibrarySaveFromTheDetailLeavesTheWindowFree)
{
    GalleryStore store(documentsPath());
    const QStringList names = fill(store, 1);
    GalleryDetailViewController *detail = openDetail(names.at(0));
    ASSERT_TRUE(detail);
    const QImage shown = detail->paintingView()->image();
    ASSERT_FALSE(shown.isNull());
    holdSaves();
    detail->saveToPhotoLibrary();
    EXPECT_TRUE(saving());
    EXPECT_TRUE(detail->isSavingToPhotoLibrary());

    NavigationController *stack = galleryStack();
    ASSERT_TRUE(stack && stack->backButton());
    QCoreApplication::processEvents();
    QTest::mouseClick(app->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      stack->backButton()->mapTo(app->window(), stack->backButton()->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<GalleryViewController *>(stack->topViewController()); }))
        << "the way back answers while the save is held";
    EXPECT_TRUE(filesIn(photos()).isEmpty());

    releaseSaves();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->paintingViewController()->isSaving(); }, 10000));
    const QStringList saved = filesIn(photos());
    ASSERT_EQ(saved.size(), 1);
    const QImage picture(QDir(photos()).filePath(saved.at(0)));
    EXPECT_EQ(picture.convertToFormat(shown.format()), shown);
    QCoreApplication::processEvents();
    EXPECT_FALSE(saving());
}

// Two saves in a row keep one sign until the second has ended; a failure is said once the save
// has ended, in Chinese, and the sign goes with it.
TEST_F(GalleryBesideTheWindow, PhotoLibrarySavesFromTheDetailSayTheirEnd)
{
    GalleryStore store(documentsPath());
    GalleryDetailViewController *detail = openDetail(fill(store, 1).at(0));
    ASSERT_TRUE(detail);
    QSignalSpy ended(detail, &GalleryDetailViewController::photoLibrarySaveEnded);
    holdSaves();
    detail->saveToPhotoLibrary();
    detail->saveToPhotoLibrary();
    gate.release();
    ASSERT_TRUE(ended.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(saving()) << "the sign stays for the save behind";
    releaseSaves();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 10000));
    EXPECT_FALSE(saving());
    EXPECT_EQ(filesIn(photos()).size(), 2);
    EXPECT_FALSE(detail->view()->findChild<ActionSheet *>()) << "no message on success";

    LockedFolder lock(photos());
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    detail->saveToPhotoLibrary();
    EXPECT_FALSE(detail->view()->findChild<ActionSheet *>()) << "nothing said before the end";
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(ended.last().first().toBool());
    auto *message = detail->view()->findChild<ActionSheet *>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title(), PhotoLibrary::SaveFailedMessage);
    EXPECT_FALSE(saving());
}

// The app's end waits for a save into the photo library that is still being written.
TEST_F(GalleryBesideTheWindow, TheAppsEndWaitsForAPhotoLibrarySave)
{
    GalleryStore store(documentsPath());
    GalleryDetailViewController *detail = openDetail(fill(store, 1).at(0));
    ASSERT_TRUE(detail);
    holdSaves();
    detail->saveToPhotoLibrary();
    // The worker is let go only once the app has begun to end.
    std::thread release([this] {
        QThread::msleep(300);
        releaseSaves();
    });
    quit();
    release.join();
    EXPECT_EQ(filesIn(photos()).size(), 1);
}
