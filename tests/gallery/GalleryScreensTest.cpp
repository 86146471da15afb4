/*
 * Drives the whole app through its window to check the gallery screens: the thumbnail list, the
 * detail pager, deleting, editing, saving into the gallery and saving to the photo folder. Each
 * test starts from the GalleryScreens fixture, which sends photo saves into a folder under the
 * test's temporary dir and launches the app. Entries are written straight to disk through a
 * GalleryStore on the documents path before the gallery is opened, and the gallery then reads
 * them. openGallery records the navigation stack and list that the other helpers depend on, so it,
 * or a test setting those fields itself, comes first. Clicks and taps go to the window at a
 * widget's centre, with events pumped before and after so layouts and slides settle.
 */
#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryImageView.h"
#include "session/GalleryStore.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "painting/PaintingViewController.h"
#include "platform/PhotoLibrary.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "sharing/ImageCell.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GalleryFixture.h"
#include "GallerySaveWait.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace gallerytest;

namespace {

// Each of the four channels is compared on its own, so a colour passes only if all of them lie
// within tolerance. For example, with the default 3, (0,0,253,255) is near blue and (0,0,251,255)
// is not. The tests use it where a picture has been through JPEG.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The whole app in its window, its documents in a temporary folder, with the gallery open
// over the toolkit.
class GalleryScreens : public AppTest {
protected:
    void SetUp() override
    {
        // Set before launch so that the app sees it when it starts. Photo-library saves then land
        // under dir and are removed along with it.
        qputenv("VORLA_PHOTOS", dir.filePath(QStringLiteral("Photos")).toLocal8Bit());
        launch();
        // Lets the events queued during launch run before a test acts.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The base teardown runs while the variable is still set. The variable is cleared
        // afterwards so it cannot reach later tests in the same process.
        AppTest::TearDown();
        qunsetenv("VORLA_PHOTOS");
    }

    QStringList addEntries(int count)
    {
        // A separate store on the same documents path writes the entries to disk, so it must be
        // called before the gallery is opened or reopened.
        GalleryStore store(documentsPath());
        return fill(store, count);
    }

    void openGallery()
    {
        app->openGallery();
        // The gallery shows as the toolkit's modal navigation stack with the list on top. Both are
        // kept in fields for detail(), openEntry() and the tests.
        navigation = qobject_cast<NavigationController *>(
            app->toolkitViewController()->modalViewController());
        ASSERT_TRUE(navigation);
        list = qobject_cast<GalleryViewController *>(navigation->topViewController());
        ASSERT_TRUE(list);
        // Gives the list the fixture's own settings and keyring, so any mail route it opens uses
        // them.
        list->setMailSettings(settings.get(), &keyring);
        // Waits until both the stack and the list have finished appearing, because input sent
        // during the slide-in can land elsewhere.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigation->isAppeared() && list->isAppeared(); }));
    }

    QWidget *window() const { return app->window(); }
    QPoint centreOf(QWidget *widget) const
    {
        // The events go to the window handle, not to the widget, so the point must be in window
        // coordinates.
        return widget->mapTo(window(), widget->rect().center());
    }
    void clickOn(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        QCoreApplication::processEvents(); // pending layouts first
        // This is a real mouse click at that point, so whatever is topmost there receives it, as
        // it would for a user.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          centreOf(widget));
        QCoreApplication::processEvents();
    }
    void tapOn(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        QCoreApplication::processEvents(); // pending layouts first
        const QPoint p = centreOf(widget);
        // A press and a release with the same touch id 0 at the same point make up one tap.
        QTest::touchEvent(window()->windowHandle(), testsupport::touchDevice()).press(0, p);
        QTest::touchEvent(window()->windowHandle(), testsupport::touchDevice()).release(0, p);
        QCoreApplication::processEvents();
    }

    GalleryDetailViewController *detail() const
    {
        return qobject_cast<GalleryDetailViewController *>(navigation->topViewController());
    }
    // Opens the entry at index position i by its thumbnail, with the mouse or a finger.
    void openEntry(int i, bool finger = false)
    {
        // Each row holds list->columns() thumbnails, so entry i is in row i / columns at column i
        // % columns. For example, with 4 columns i = 5 is row 1, column 1. value() gives null for
        // a missing column, and the click helper's assertion catches that.
        PaintingCell *cell = list->cellForRow(i / list->columns());
        ASSERT_TRUE(cell);
        if (finger)
            tapOn(cell->buttons().value(i % list->columns()));
        else
            clickOn(cell->buttons().value(i % list->columns()));
        ASSERT_TRUE(detail());
        // The detail slides in from the right; it takes touches where it is drawn once in place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return detail()->isAppeared(); }));
    }
    // Answers the action sheet showing in the detail with the button of that title.
    void answerSheet(const QString &title)
    {
        // Only the detail view's children are searched. If more than one sheet shows, the first
        // one found is answered.
        auto *sheet = detail()->view()->findChild<ActionSheet *>();
        ASSERT_TRUE(sheet);
        // Titles must match exactly. If no button has the title, the test fails and names it.
        for (int i = 0; i < sheet->numberOfButtons(); ++i) {
            if (sheet->buttonTitleAtIndex(i) == title) {
                clickOn(sheet->buttonAtIndex(i));
                return;
            }
        }
        FAIL() << "no button " << title.toStdString();
    }

    NavigationController *navigation = nullptr;
    GalleryViewController *list = nullptr;
};

} // namespace

TEST_F(GalleryScreens, ListShowsRowsAndCountInBothOrientations)
{
    openGallery();
    EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("沃拉画库"));
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_EQ(list->lbPaintingCount()->text(), QStringLiteral("0 个沃拉"));
    // Closed without animation, so that the entries added next are read when the gallery opens
    // again.
    app->toolkitViewController()->dismissModalViewControllerAnimated(false);

    const QStringList names = addEntries(5);
    openGallery();
    // Five entries at 4 per portrait row give 2 rows: 4 thumbnails, then 1. The lone one's tag is
    // the fifth name as a number.
    EXPECT_EQ(list->numberOfRows(), 2);
    EXPECT_EQ(list->cellForRow(0)->buttons().size(), 4);
    EXPECT_EQ(list->cellForRow(1)->buttons().size(), 1);
    EXPECT_EQ(list->cellForRow(1)->buttons().at(0)->tag(), names.at(4).toInt());
    EXPECT_EQ(list->cellForRow(0)->buttons().at(1)->geometry(), QRect(85, 5, 72, 108));
    EXPECT_FALSE(list->cellForRow(0)->buttons().at(0)->backgroundImage().isNull());
    EXPECT_EQ(list->lbPaintingCount()->text(), QStringLiteral("5 个沃拉"));
    // A 90-point label at x 115 is centred in the 320-point portrait width: (320 − 90) / 2 = 115.
    EXPECT_EQ(list->lbPaintingCount()->geometry(), QRect(115, 5, 90, 30));

    app->rotateTo(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(window()->size(), QSize(480, 320));
    // The 480-point landscape width takes 6 columns, so all 5 entries fit in one row.
    EXPECT_EQ(list->columns(), 6);
    EXPECT_EQ(list->numberOfRows(), 1);
    EXPECT_EQ(list->cellForRow(0)->buttons().size(), 5);
    // Centred again in the landscape width: (480 − 90) / 2 = 195.
    EXPECT_EQ(list->lbPaintingCount()->geometry(), QRect(195, 5, 90, 30));
    EXPECT_TRUE(list->cellForRow(0)->buttons().at(4)->isVisible()) << "the row is wide enough";

    app->rotateTo(InterfaceOrientation::PortraitUpsideDown);
    EXPECT_EQ(list->numberOfRows(), 2);
    // Upside down is portrait again: back to 2 rows and the centred x of 115.
    EXPECT_EQ(list->lbPaintingCount()->geometry().x(), 115);

    // Closing the gallery gives the painting screen its portrait window back.
    app->rotateTo(InterfaceOrientation::LandscapeRight);
    // These two bar buttons close the gallery while the device is still turned. The window only
    // gets back to 320×480 once the close has finished, hence the wait.
    clickOn(navigation->backButton());
    clickOn(navigation->leftButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window()->size() == QSize(320, 480); }));
}

// A full gallery shows its count whole in the count's 90 points, and the scroll bar of the long
// list lies clear of every thumbnail, upright and turned.
TEST_F(GalleryScreens, AFullListShowsItsCountWholeAndNoThumbnailUnderTheScrollBar)
{
    // Adds 100 entries, the count the capacity test further down treats as a full gallery.
    ASSERT_EQ(addEntries(100).size(), 100);
    openGallery();
    QLabel *count = list->lbPaintingCount();
    EXPECT_EQ(count->text(), QStringLiteral("100 个沃拉"));
    EXPECT_EQ(count->geometry(), QRect(115, 5, 90, 30));
    // The text's width in the label's own font must fit the label's width, so the count is not cut
    // off.
    EXPECT_LE(count->fontMetrics().horizontalAdvance(count->text()), count->width());
    EXPECT_GE(count->font().pixelSize(), 14) << "still large enough to read";

    for (InterfaceOrientation turn :
         {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft}) {
        // Names the orientation by its number in any failure.
        SCOPED_TRACE(int(turn));
        app->rotateTo(turn);
        QCoreApplication::processEvents();
        QWidget *viewport = list->tableView()->viewport();
        QScrollBar *bar = list->tableView()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << "the list is long enough to scroll";
        // Takes the x of the scroll bar's left edge in table coordinates. Every thumbnail in the
        // first two rows must end left of it and inside the viewport.
        const int shown = bar->mapTo(list->tableView(), QPoint(0, 0)).x();
        for (int row = 0; row < 2; ++row)
            for (QWidget *thumb : list->cellForRow(row)->buttons()) {
                const QRect inTable(thumb->mapTo(list->tableView(), QPoint(0, 0)), thumb->size());
                EXPECT_LT(inTable.right(), shown) << "column at " << thumb->x();
                EXPECT_LT(inTable.right(),
                          viewport->mapTo(list->tableView(), QPoint(0, 0)).x() + viewport->width());
            }
    }
}

TEST_F(GalleryScreens, DetailPagesWithTitleAndEnabledArrows)
{
    addEntries(3);
    openGallery();
    // Opening index 1 of 3 by touch gives the title "2 / 3", the one-based position over the
    // count. Both arrows are enabled in the middle; the next arrow is disabled on the last entry
    // and the previous arrow on the first.
    openEntry(1, true);
    EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("2 / 3"));
    EXPECT_TRUE(detail()->previousItem()->isEnabled());
    EXPECT_TRUE(detail()->nextItem()->isEnabled());
    tapOn(detail()->nextItem());
    EXPECT_EQ(detail()->title(), QStringLiteral("3 / 3"));
    EXPECT_FALSE(detail()->nextItem()->isEnabled());
    tapOn(detail()->previousItem());
    tapOn(detail()->previousItem());
    EXPECT_EQ(detail()->title(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(detail()->previousItem()->isEnabled());
    // Back to the list with the bar's back button.
    tapOn(navigation->backButton());
    EXPECT_EQ(navigation->topViewController(), list);
}

TEST_F(GalleryScreens, DetailComposesThePaintingOverItsBackgroundAndTurnsWithTheDevice)
{
    GalleryStore store(documentsPath());
    // Fixes the random numbers the store draws to 1, then 2, then zeros.
    store.setRandomSource(sequence({1, 2}));
    // A transparent painting with one red pixel at (10, 10). The first entry gets a blue
    // background and the second none.
    QImage painting(320, 480, QImage::Format_ARGB32_Premultiplied);
    painting.fill(Qt::transparent);
    painting.setPixelColor(10, 10, Qt::red);
    ASSERT_TRUE(
        store.addEntry(painting, picture({320, 480}, Qt::blue), picture({72, 108}, Qt::gray)));
    ASSERT_TRUE(store.addEntry(painting, QImage(), picture({72, 108}, Qt::gray)));
    openGallery();
    openEntry(0);
    const QImage withBg = detail()->paintingView()->image();
    EXPECT_EQ(withBg.size(), QSize(320, 480));
    // The painting's pixel survives the composing exactly. The background is only checked within
    // tolerance because it is stored as JPEG.
    EXPECT_EQ(withBg.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_TRUE(near(withBg.pixelColor(200, 300), Qt::blue)) << "the background is a JPEG";
    tapOn(detail()->nextItem());
    const QImage plain = detail()->paintingView()->image();
    EXPECT_EQ(plain.pixelColor(10, 10), QColor(Qt::red));
    // Without a background, the transparent parts of the painting show white.
    EXPECT_EQ(plain.pixelColor(200, 300), QColor(Qt::white)) << "no background: the white board";

    app->rotateTo(InterfaceOrientation::LandscapeLeft);
    // The painting view turns π/2 for landscape left, back to 0 for upside down and 3π/2 for
    // landscape right, while the toolbar spans the 480-point landscape width.
    EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), M_PI / 2);
    EXPECT_EQ(detail()->toolbar()->width(), 480);
    app->rotateTo(InterfaceOrientation::PortraitUpsideDown);
    EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), 0.0);
    app->rotateTo(InterfaceOrientation::LandscapeRight);
    EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), 3 * M_PI / 2);
}

// The More row and the shortcut open one gallery: the same stack under the same bar, whose
// detail turns its painting with the device (when pushed onto a turned stack, and on every later
// turn), and which Escape closes from any depth.
TEST_F(GalleryScreens, OneGalleryWhetherOpenedByTheMoreRowOrTheShortcut)
{
    addEntries(2);
    ToolkitViewController *toolkit = app->toolkitViewController();
    auto *more = qobject_cast<MoreToolViewController *>(toolkit->moreToolViewController());
    ASSERT_TRUE(more);
    // Each route pairs a name for the trace with the action that opens the gallery. The loop runs
    // both routes in order, and each pass ends by closing the gallery with Escape, so the next one
    // starts from a closed gallery.
    const struct {
        const char *route;
        std::function<void()> open;
    } routes[] = {
        {"shortcut",
         [&] {
             // The key only reaches the app if its window is active.
             window()->activateWindow();
             QTest::keyClick(window()->windowHandle(), Qt::Key_G, Qt::ControlModifier);
         }},
        {"More row",
         [&] {
             // Opens the More stack and waits for it and its list to finish appearing before
             // touching a row.
             toolkit->otherAction();
             ASSERT_TRUE(QTest::qWaitFor([&] {
                 return toolkit->moreNavigationController()->isAppeared() && more->isAppeared();
             }));
             // The row at index 2 of the save section is the one this route opens the gallery by.
             // It is scrolled into view first, because tapOn touches whatever lies at its centre.
             ImageCell *row = more->cellForRowAtIndexPath(MoreToolViewController::SectionSave, 2);
             ASSERT_TRUE(row);
             more->tableView()->ensureWidgetVisible(row);
             tapOn(row);
         }},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.route);
        r.open();
        // Both routes show the gallery in the toolkit's More navigation controller as its modal,
        // so the fixture's fields are pointed at that stack.
        navigation = toolkit->moreNavigationController();
        ASSERT_TRUE(navigation);
        ASSERT_EQ(toolkit->modalViewController(), navigation);
        list = qobject_cast<GalleryViewController *>(navigation->topViewController());
        ASSERT_TRUE(list) << navigation->topViewController()->metaObject()->className();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isAppeared(); }));
        EXPECT_EQ(navigation->barStyle(), NavigationController::BarStyleBlack);
        EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("沃拉画库"));
        ASSERT_TRUE(navigation->backButton());
        // The list's back button names the screen below it in the stack.
        EXPECT_EQ(navigation->backButton()->text(), QStringLiteral("更多"));

        app->rotateTo(InterfaceOrientation::LandscapeLeft);
        EXPECT_EQ(window()->size(), QSize(480, 320));
        EXPECT_EQ(list->columns(), 6);
        // A detail pushed while the device is already landscape must come up turned, not only turn
        // on the next rotation.
        openEntry(0);
        EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("1 / 2"));
        EXPECT_EQ(navigation->backButton()->text(), QStringLiteral("沃拉画库"));
        EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), M_PI / 2);
        app->rotateTo(InterfaceOrientation::LandscapeRight);
        EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), 3 * M_PI / 2);
        EXPECT_EQ(detail()->toolbar()->width(), 480);
        app->rotateTo(InterfaceOrientation::Portrait);
        EXPECT_FLOAT_EQ(detail()->paintingView()->rotation(), 0.0);
        EXPECT_EQ(detail()->toolbar()->width(), 320);

        // One Escape from the detail's depth closes the whole modal stack. The test waits both for
        // the modal to be cleared and for its view to be hidden.
        QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return toolkit->modalViewController() == nullptr; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->view()->isVisible(); }));
    }
}

TEST_F(GalleryScreens, DeletingMovesToTheNextOrPreviousAndTheOnlyOneReturnsToTheList)
{
    const QStringList names = addEntries(3);
    openGallery();
    openEntry(1);
    // The first answer deletes the middle entry, so its successor moves up to position 2 of 2 and
    // its painting file is gone.
    clickOn(detail()->deleteItem());
    answerSheet(QStringLiteral("删除"));
    EXPECT_EQ(detail()->filename(), names[2]) << "a deleted middle entry shows the one after it";
    EXPECT_EQ(detail()->title(), QStringLiteral("2 / 2"));
    EXPECT_FALSE(QFile::exists(GalleryStore(documentsPath()).paintingPath(names[1])));

    // Now the last entry is deleted, so the one before it shows at 1 of 1.
    clickOn(detail()->deleteItem());
    answerSheet(QStringLiteral("删除"));
    EXPECT_EQ(detail()->filename(), names[0]) << "the last one gone, the one before it shows";
    EXPECT_EQ(detail()->title(), QStringLiteral("1 / 1"));

    clickOn(detail()->deleteItem());
    // Cancelling keeps the only entry. Deleting it next, by touch this time, returns to an empty
    // list.
    answerSheet(QStringLiteral("取消"));
    EXPECT_EQ(GalleryStore(documentsPath()).entries(), QStringList{names[0]});
    tapOn(detail()->deleteItem());
    answerSheet(QStringLiteral("删除"));
    EXPECT_EQ(navigation->topViewController(), list);
    EXPECT_EQ(list->lbPaintingCount()->text(), QStringLiteral("0 个沃拉"));
    EXPECT_EQ(list->numberOfRows(), 0);
    // Even with no names left, the index file still exists and reads as an empty list.
    EXPECT_TRUE(GalleryStore(documentsPath()).readIndex()->has_value())
        << "an index of no names stays";
}

TEST_F(GalleryScreens, EditHandsThePicturesBackToThePaintingScreenUnlessCancelled)
{
    GalleryStore store(documentsPath());
    QImage painting(320, 480, QImage::Format_ARGB32_Premultiplied);
    painting.fill(Qt::transparent);
    // A single green pixel at (100, 100) identifies this painting once it has been handed to the
    // canvas.
    painting.setPixelColor(100, 100, Qt::green);
    ASSERT_TRUE(
        store.addEntry(painting, picture({320, 480}, Qt::blue), picture({72, 108}, Qt::gray)));
    PaintingViewController *screen = app->paintingViewController();
    const QImage before = screen->getCanvasImage();

    openGallery();
    openEntry(0);
    clickOn(detail()->editItem());
    // Cancelling the confirmation leaves the canvas as it was and sets no background.
    answerSheet(QStringLiteral("取消"));
    EXPECT_EQ(screen->getCanvasImage(), before);
    EXPECT_TRUE(screen->bgImage().isNull());

    tapOn(detail()->editItem());
    auto *sheet = detail()->view()->findChild<ActionSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), QStringLiteral("你确定要放弃当前的沃拉画?"));
    // Confirming loads both pictures into the painting screen. The background is checked within
    // tolerance because it was stored as JPEG.
    answerSheet(QStringLiteral("编辑"));
    EXPECT_EQ(screen->getCanvasImage().pixelColor(100, 100), QColor(Qt::green));
    EXPECT_TRUE(near(screen->bgImage().pixelColor(5, 5), Qt::blue));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->view()->isVisible(); }))
        << "the gallery closes onto the painting screen";
    EXPECT_FALSE(app->toolkitViewController()->modalViewController());
    EXPECT_EQ(GalleryStore(documentsPath()).entries().size(), 1)
        << "the entry stays in the gallery";
}

TEST_F(GalleryScreens, SavingIntoTheGalleryChecksCapacityAndReportsFailure)
{
    PaintingViewController *screen = app->paintingViewController();
    // A dot is drawn so that the canvas has something to save.
    screen->canvasView()->drawDotWithUserAction(0, QPointF(50, 50));
    QWidget *sheets = app->toolkitViewController()->view();
    // Returns the title of the last sheet that findChildren returns under the toolkit's view, or
    // an empty string when none shows.
    auto lastSheetTitle = [&] {
        const QList<ActionSheet *> shown = sheets->findChildren<ActionSheet *>();
        return shown.isEmpty() ? QString() : shown.last()->title();
    };

    ASSERT_TRUE(testsupport::saveToGalleryAndWait(*app));
    EXPECT_EQ(lastSheetTitle(), QStringLiteral("沃拉已成功保存至沃拉画库!"));
    GalleryStore store(documentsPath());
    const QStringList index = store.entries();
    ASSERT_EQ(index.size(), 1);
    // A saved entry has a 72×108 thumbnail and a 320×480 painting at the screen's scale. It has no
    // background file, since none was set.
    EXPECT_EQ(store.thumbnail(index[0], phoneScreen.scale()).size(), QSize(72, 108));
    EXPECT_EQ(store.painting(index[0], phoneScreen.scale()).size(), QSize(320, 480));
    EXPECT_FALSE(QFile::exists(store.backgroundPath(index[0])));

    // Full: refused, nothing written.
    QStringList hundred;
    // Writing an index of 100 names, 30000 to 30099, makes the gallery full without creating the
    // entries' files.
    for (int i = 0; i < 100; ++i)
        hundred << QString::number(30000 + i);
    ASSERT_TRUE(store.writeIndex(hundred).ok());
    const QStringList filesBefore = filesIn(store.folder());
    EXPECT_FALSE(testsupport::saveToGalleryAndWait(*app));
    EXPECT_EQ(lastSheetTitle(), QStringLiteral("沃拉画库已满!请先删除再保存新的沃拉。"));
    // A refused save must not add, remove or rename anything in the folder.
    EXPECT_EQ(filesIn(store.folder()), filesBefore);

    // A folder that cannot be written: the failure is told, nothing is left, the index stays.
    ASSERT_TRUE(store.writeIndex(index).ok());
    const QStringList before = filesIn(store.folder());
    QFile indexFile(store.indexPath());
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    const QByteArray indexBefore = indexFile.readAll();
    indexFile.close();
    LockedFolder lock(store.folder());
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    EXPECT_FALSE(testsupport::saveToGalleryAndWait(*app));
    // Said in Chinese alone; the system's reason is for the log.
    EXPECT_EQ(lastSheetTitle(), GalleryStore::SaveFailedMessage);
    // The regular expression finds any Latin letter or colon, so a system error text appended to
    // the message would fail this check.
    EXPECT_FALSE(lastSheetTitle().contains(QRegularExpression(QStringLiteral("[A-Za-z:]"))));
    EXPECT_EQ(filesIn(store.folder()), before);
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(indexFile.readAll(), indexBefore);
}

TEST_F(GalleryScreens, PhotoLibrarySavesNeverOverwriteAndAFailureIsTold)
{
    PaintingViewController *screen = app->paintingViewController();
    const QString photos = QString::fromLocal8Bit(qgetenv("VORLA_PHOTOS"));
    ASSERT_TRUE(screen->saveToCameraRoll().ok());
    ASSERT_TRUE(screen->saveToCameraRoll().ok());
    // Two saves in quick succession must give two files, so the names they pick cannot collide.
    EXPECT_EQ(filesIn(photos).size(), 2) << "two saves in one second are two pictures";

    addEntries(1);
    openGallery();
    openEntry(0);
    clickOn(detail()->actionItem());
    answerSheet(QStringLiteral("保存到相簿"));
    // The save from the detail runs in the background, so the test waits up to 10 s for it to
    // finish before counting files.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail()->isSavingToPhotoLibrary(); }, 10000));
    EXPECT_EQ(filesIn(photos).size(), 3);
    EXPECT_FALSE(detail()->view()->findChild<ActionSheet *>()) << "no message on success";

    LockedFolder lock(photos);
    if (!lock.isLocked())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    // A direct save into the locked folder reports an error with a reason in its text.
    const Result<> saved = screen->saveToCameraRoll();
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().isEmpty());
    clickOn(detail()->actionItem());
    answerSheet(QStringLiteral("保存到相簿"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail()->isSavingToPhotoLibrary(); }, 10000));
    auto *message = detail()->view()->findChild<ActionSheet *>();
    ASSERT_TRUE(message);
    // Said in Chinese alone: the reason goes to the log.
    EXPECT_EQ(message->title(), PhotoLibrary::SaveFailedMessage);
    // The reason from the failed save must not appear in the message shown on screen.
    EXPECT_FALSE(message->title().contains(saved.error()));
    EXPECT_EQ(filesIn(photos).size(), 3);
}
