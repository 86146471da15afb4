/*
 * Drives the whole painting screen in a window: touches and mouse drags through the zooming scroll
 * view, the zoom limits and centring, the eye dropper's long press and loupe, pictures and
 * thumbnails, and saving and restoring the backup across restarts. The PaintingScreen fixture owns
 * the clock, the documents folder, a fake toolkit and a recording hub, and open() builds a new
 * controller on top of them, so an open() after a save stands for the app's next start. Gesture
 * timing moves only when ManualGestureClock advances. The last tests damage a saved backup in many
 * ways and check that each start finishes, stays within time and memory limits, and shows whatever
 * could be read.
 */
#include "engine/CanvasEditor.h"
#include "engine/CanvasEditorDelegate.h"
#include "engine/RecordCoder.h"
#include "painting/BoardItem.h"
#include "painting/EyeDropperView.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/PlistDict.h"
#include "platform/PlistUid.h"
#include "platform/PropertyList.h"
#include "platform/ui/ZoomingScrollView.h"
#include "session/AppHub.h"

#include "FakeToolkit.h"
#include "ManualGestureClock.h"
#include "RecordingHub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using testsupport::pixelAt;

namespace {

// One painting screen in a window of the phone's size, its backup in a temporary folder; the
// gestures' time moves only when a test advances it.
class PaintingScreen : public ::testing::Test {
protected:
    // hub.restore forwards to the current screen and records in historyLost whether the restore
    // lost the history; it does nothing while no screen exists.
    PaintingScreen()
    {
        hub.opacityValue = 100;
        hub.brushSizeValue = 10;
        hub.eraserSizeValue = 20;
        hub.eyeDropper = false;
        hub.restore = [this] {
            if (screen)
                screen->restorePainting(&historyLost);
        };
    }

    // 568 selects the tall layout; any other height uses the standard one. Replacing screen
    // destroys the previous controller once the new one has been built.
    void open(qreal height = 480, qreal scale = 1.0)
    {
        screen = std::make_unique<PaintingViewController>(
            &hub,
            height == 568 ? QStringLiteral("PaintingView-568h") : QStringLiteral("PaintingView"),
            documents.path(), clock);
        // The screen, the toolkit delegate and then the hub as canvas delegate are set up around
        // the first view() call. The final assert requires the shown canvas to have layers, which
        // makes a restore that built nothing fail here.
        screen->setScreen(MainScreen({320, height}, scale));
        screen->setToolkitDelegate(&toolkit);
        screen->view();
        screen->canvasView()->setDelegate(&hub);
        screen->view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen->view()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(screen->canvasView()->canvas().hasLayers());
    }

    // Tests that open a screen in a loop call this themselves, so each iteration starts without
    // the previous controller.
    void TearDown() override { screen.reset(); }

    QWidget *viewport() const { return screen->scrollView()->viewport(); }

    // Zooms as a finished pinch would: the scroll view's scale, then the end-of-zoom report.
    void zoomTo(qreal scale)
    {
        screen->scrollView()->setZoomScale(scale);
        screen->scrollViewDidEndZooming(screen->scrollView(), screen->boundView(),
                                        screen->scrollView()->zoomScale());
    }

    // Press, then advance the gesture clock by holdMs so that hold detection sees the time pass,
    // then eight evenly spaced moves and a release.
    void drag(QPoint from, QPoint to, int holdMs = 0)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        clock.advance(holdMs);
        const int steps = 8;
        // From (100, 100) to (160, 100) each step adds about 7.5 points of x, rounded to whole
        // viewport points.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / steps);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

    QImage canvasImage() const { return screen->getCanvasImage(); }

    ManualGestureClock clock;
    QTemporaryDir documents;
    FakeToolkit toolkit;
    RecordingHub hub;
    bool historyLost = false;
    std::unique_ptr<PaintingViewController> screen;
};

// Canvas points are scaled by the image's device pixel ratio: at ratio 2, point (150, 125) reads
// pixel (300, 250). Any alpha above zero counts as painted.
bool painted(const QImage &image, QPointF canvasPoint)
{
    const qreal s = image.devicePixelRatio();
    return pixelAt(image, int(canvasPoint.x() * s), int(canvasPoint.y() * s)).a > 0;
}

} // namespace

TEST_F(PaintingScreen, TouchesMapToTheCanvasAtZoomTwoWithAnOffset)
{
    open();
    zoomTo(2.0);
    screen->scrollView()->setContentOffset(QPointF(100, 50));
    ASSERT_EQ(screen->scrollView()->contentOffset(), QPointF(100, 50));
    drag(QPoint(200, 200), QPoint(220, 200));
    // Viewport (200, 200) is content (300, 250): canvas (150, 125), the stroke going right.
    const QImage image = canvasImage();
    EXPECT_TRUE(painted(image, {152, 125}));
    EXPECT_TRUE(painted(image, {158, 125}));
    EXPECT_FALSE(painted(image, {150, 140}));
    EXPECT_FALSE(painted(image, {200, 200}));
    // The drag commits exactly one undo record.
    EXPECT_EQ(screen->canvasView()->getUndoStack().size(), 1u);
}

TEST_F(PaintingScreen, ZoomedOutBelowOneTheBoardIsCentred)
{
    open();
    zoomTo(0.8);
    // At 0.8 the board is 256 by 384 inside 320 by 480, so the margins are (320 - 256) / 2 = 32
    // and (480 - 384) / 2 = 48.
    EXPECT_EQ(screen->offset(), QPointF(32, 48));
    // The board slides to the centre in an animation.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return screen->scrollView()->zoomViewFrame() == QRectF(32, 48, 256, 384); }));
    EXPECT_EQ(screen->scrollView()->zoomViewFrame(), QRectF(32, 48, 256, 384));
    // Viewport (32, 48) is the board's top-left corner, so the single click lands as a dot at
    // canvas (0, 0).
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(32, 48));
    const auto &undo = screen->canvasView()->getUndoStack();
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_EQ(undo.back()->type(), RecordTypeBrushDot);
    EXPECT_EQ(undo.back()->location(), QPointF(0, 0));
}

TEST_F(PaintingScreen, ZoomStaysWithinItsLimits)
{
    open();
    // Scales beyond the limits are clamped to 16 above and 0.8 below.
    screen->scrollView()->setZoomScale(40.0);
    EXPECT_EQ(screen->scrollView()->zoomScale(), 16.0);
    screen->scrollView()->setZoomScale(0.1);
    EXPECT_EQ(screen->scrollView()->zoomScale(), 0.8);
}

TEST_F(PaintingScreen, HoldingStillThenDraggingPaintsWhenTheEyeDropperIsOff)
{
    open();
    hub.eyeDropper = false;
    // A 1200 ms hold passes the one-second long press, but with the eye dropper off the drag still
    // paints one stroke and asks for no colour.
    drag(QPoint(100, 100), QPoint(160, 100), 1200);
    EXPECT_TRUE(painted(canvasImage(), {130, 100}));
    ASSERT_EQ(screen->canvasView()->getUndoStack().size(), 1u);
    EXPECT_EQ(screen->canvasView()->getUndoStack().back()->type(), RecordTypeBrushStroke);
    EXPECT_TRUE(hub.colorCalls.empty());
}

TEST_F(PaintingScreen, TwoAndThreeFingerTapsToggleTheToolkitAndPaintNothing)
{
    open();
    // A right-button click toggles the toolkit once, the first of the three toggles counted.
    QTest::mouseClick(viewport(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(toolkit.toggles, 1);

    QPointingDevice *device = testsupport::touchDevice();
    QTest::touchEvent(viewport(), device)
        .press(0, {100, 100})
        .press(1, {140, 100})
        .press(2, {180, 100});
    QTest::touchEvent(viewport(), device)
        .release(0, {100, 100})
        .release(1, {140, 100})
        .release(2, {180, 100});
    EXPECT_EQ(toolkit.toggles, 2);

    QTest::touchEvent(viewport(), device).press(0, {100, 100}).press(1, {140, 100});
    QTest::touchEvent(viewport(), device).release(0, {100, 100}).release(1, {140, 100});
    EXPECT_EQ(toolkit.toggles, 3);
    // None of the taps left a record or a mark.
    EXPECT_TRUE(screen->canvasView()->getUndoStack().empty());
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
}

TEST_F(PaintingScreen, PicturesAreAlwaysTakenAtZoomOne)
{
    open(480, 2.0);
    // At scale 2 the dot at point (10, 10) lands on picture pixel (20, 20).
    screen->canvasView()->brushPoint({10, 10});
    // A null background leaves the board white in the picture.
    screen->resetBgImageWithImage(QImage());
    zoomTo(3.0);
    const QImage picture = screen->getCanvasImageWithBg();
    // Taking the picture leaves zoom at 1 afterwards, both in the scroll view and in mScale.
    EXPECT_EQ(screen->scrollView()->zoomScale(), 1.0);
    EXPECT_EQ(screen->mScale(), 1.0f);
    ASSERT_EQ(picture.size(), QSize(640, 960));
    // White board, the dot at its place in the painting.
    EXPECT_EQ(pixelAt(picture, 600, 900), (testsupport::Argb{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(picture, 20, 20), (testsupport::Argb{255, 0, 0, 0}));
}

TEST_F(PaintingScreen, ThumbnailsCropTheTallScreen)
{
    for (const qreal height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        open(height, 2.0);
        // A black band over the top 40 points of the painting.
        screen->canvasView()->setBrushSize(20.0f);
        // With brush size 20, strokes at y 5, 15, 25 and 35 overlap from y 0 down to about 45.
        for (int y = 5; y <= 35; y += 10)
            screen->canvasView()->brushFrom({0, double(y)}, {320, double(y)});
        screen->canvasView()->handlePanEnd(UserActionBrush);
        const QImage thumb = screen->getThumbImage();
        EXPECT_EQ(thumb.size(), QSize(144, 216));
        EXPECT_EQ(thumb.devicePixelRatio(), 2.0);
        // 3 points down: 3 / 108 of 480 is canvas y 13 (black); on the tall screen the picture
        // is drawn from 10 points above the top, so it is canvas y 58 (white).
        const testsupport::Argb inside = pixelAt(thumb, 72, 6);
        if (height == 480.0)
            EXPECT_LT(inside.r, 40);
        else
            EXPECT_GT(inside.r, 215);
        // Drops this screen before the next height opens a new one.
        TearDown();
    }
}

TEST_F(PaintingScreen, TheEyeDropperHandsOverTheColourUnderTheFinger)
{
    open();
    hub.eyeDropper = true;
    screen->canvasView()->setBrushColor(Color(1, 0, 0, 1));
    screen->canvasView()->setBrushSize(40.0f);
    screen->canvasView()->brushFrom({50, 50}, {100, 50});
    screen->canvasView()->handlePanEnd(UserActionBrush);
    QCoreApplication::processEvents();

    const struct {
        QPoint at;
        Color expected;
    } cases[] = {{{75, 50}, Color(1, 0, 0, 1)}, {{200, 300}, Color(1, 1, 1, 1)}};
    for (const auto &c : cases) {
        hub.colorCalls.clear();
        QTest::mousePress(viewport(), Qt::LeftButton, {}, c.at);
        // 999 ms is not yet a long press; one more millisecond makes it one.
        clock.advance(999);
        EXPECT_FALSE(screen->eyeDropperView()->isVisible());
        clock.advance(1); // the long press's full second
        EXPECT_TRUE(screen->eyeDropperView()->isVisible());
        ASSERT_TRUE(screen->eyeDropperView()->dropperColor().has_value());
        EXPECT_EQ(*screen->eyeDropperView()->dropperColor(), c.expected);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, c.at);
        // Releasing hands over exactly one colour, the one under the finger.
        ASSERT_EQ(hub.colorCalls.size(), 1);
        EXPECT_EQ(hub.colorCalls[0], c.expected);
        EXPECT_FALSE(screen->eyeDropperView()->isVisible());
        // Snapshot data is dropped once the dropper closes.
        EXPECT_FALSE(screen->hasSnapshotData());
    }
    EXPECT_EQ(screen->canvasView()->getUndoStack().size(), 1u) << "the eye dropper paints nothing";
}

TEST_F(PaintingScreen, TheEyeDropperReadOutClampsToTheSnapshot)
{
    open();
    // Before initUIViewData no snapshot exists, so there is no colour to read.
    EXPECT_FALSE(screen->getPixelColorAtLocation({10, 10}).has_value());
    screen->initUIViewData();
    ASSERT_TRUE(screen->hasSnapshotData());
    // Points before the top-left corner, past the bottom-right, and just inside the edge all clamp
    // into the 320 by 480 snapshot and read the white board.
    for (const QPointF p : {QPointF(-50, -50), QPointF(400, 700), QPointF(319.6, 479.6)})
        EXPECT_EQ(screen->getPixelColorAtLocation(p), Color(1, 1, 1, 1)) << p.x() << "," << p.y();
}

// --- backup through the painting screen ---

namespace {

// A horizontal line from x 20 to 300, committed by the pan's end as one undo record.
void stroke(CanvasEditor *view, double y)
{
    view->brushFrom({20, y}, {300, y});
    view->handlePanEnd(UserActionBrush);
}

} // namespace

TEST_F(PaintingScreen, ThreeStrokesUndoOneSaveAndStartAgain)
{
    open();
    CanvasEditor *view = screen->canvasView();
    for (double y : {100.0, 200.0, 300.0})
        stroke(view, y);
    view->undo();
    // Two strokes stay on the undo stack and the undone one on the redo stack.
    ASSERT_TRUE(screen->saveCurrentPainting());

    open(); // the next start
    view = screen->canvasView();
    const QImage restored = canvasImage();
    EXPECT_TRUE(painted(restored, {150, 100}));
    EXPECT_TRUE(painted(restored, {150, 200}));
    EXPECT_FALSE(painted(restored, {150, 300}));
    EXPECT_EQ(view->getUndoStack().size(), 2u);
    EXPECT_EQ(view->getRedoStack().size(), 1u);
    // The restored redo record still draws the third stroke.
    view->redo();
    EXPECT_TRUE(painted(canvasImage(), {150, 300}));
    EXPECT_TRUE(toolkit.bgButtonReports.empty()) << "no background: the button is left alone";
}

TEST_F(PaintingScreen, MoreThanTenActionsRestoreTheNewestTenOverTheHistoryLayer)
{
    open();
    // Strokes at y 20, 50, 80 and so on up to 350.
    for (int i = 0; i < 12; ++i)
        stroke(screen->canvasView(), 20 + i * 30);
    ASSERT_TRUE(screen->saveCurrentPainting());

    open();
    CanvasEditor *view = screen->canvasView();
    // Only the newest ten come back as records; the two oldest, at y 20 and 50, stay in the
    // history layer.
    EXPECT_EQ(view->getUndoStack().size(), 10u);
    for (int i = 0; i < 10; ++i)
        view->undo();
    EXPECT_TRUE(view->getUndoStack().empty());
    const QImage image = canvasImage();
    EXPECT_TRUE(painted(image, {150, 20}));
    EXPECT_TRUE(painted(image, {150, 50}));
    // y 80 was the oldest restored record, so undoing all ten removes it, while the flattened
    // strokes at y 20 and 50 remain.
    EXPECT_FALSE(painted(image, {150, 80}));
}

TEST_F(PaintingScreen, BackgroundIsRestoredAndReported)
{
    open();
    QImage background(320, 480, QImage::Format_RGB32);
    background.fill(QColor(0, 0, 200));
    screen->resetBgImageWithImage(background);
    ASSERT_TRUE(screen->saveCurrentPainting());
    open();
    EXPECT_FALSE(screen->bgImage().isNull());
    // The toolkit is told exactly once that a background exists.
    EXPECT_EQ(toolkit.bgButtonReports, std::vector<bool>{true});
}

TEST_F(PaintingScreen, ANewPaintingSavesATransparentCanvasAndEmptyStacks)
{
    open();
    stroke(screen->canvasView(), 100);
    // A new painting clears the stroke and both stacks before the save.
    screen->newVorla();
    ASSERT_TRUE(screen->saveCurrentPainting());
    QFile index(documents.filePath(QStringLiteral("Vorla_Backup.plist")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QVariantMap map = PropertyList::fromData(index.readAll())->toMap();
    // The index holds the canvas's whole path, so QImage can load it directly.
    const QImage canvas(map.value(QStringLiteral("Canvas")).toString());
    ASSERT_FALSE(canvas.isNull());
    EXPECT_TRUE(testsupport::isTransparent(canvas));
    for (const char *key : {"UndoStack", "RedoStack"}) {
        const auto stack = RecordCoder::unarchiveStack(map.value(QLatin1String(key)).toByteArray());
        ASSERT_TRUE(stack.ok()) << key;
        EXPECT_TRUE(stack->empty()) << key;
    }
}

TEST_F(PaintingScreen, NoBackupStartsEmptyAndAnUndisplayedCanvasNeverOverwritesTheBackup)
{
    open();
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
    stroke(screen->canvasView(), 100);
    ASSERT_TRUE(screen->saveCurrentPainting());
    const QByteArray before = [&] {
        QFile f(documents.filePath(QStringLiteral("Vorla_Backup.plist")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A screen whose canvas was never shown has not read the backup: it must not save over it.
    PaintingViewController unshown(&hub, QStringLiteral("PaintingView"), documents.path(), clock);
    unshown.view();
    // The save reports success but leaves the index byte for byte as it was.
    EXPECT_TRUE(unshown.saveCurrentPainting());
    QFile f(documents.filePath(QStringLiteral("Vorla_Backup.plist")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// --- review fixes ---

TEST_F(PaintingScreen, ACancelledEraserPanIsRecordedWhenItIsCancelled)
{
    open();
    CanvasEditor *view = screen->canvasView();
    stroke(view, 100);
    stroke(view, 200);
    view->undo();
    // The first value reports undo and the second redo: both are possible after two strokes and
    // one undo.
    ASSERT_EQ(hub.buttons, std::make_pair(true, true));

    screen->updateUserAction(UserActionEraser);
    QPointingDevice *device = testsupport::touchDevice();
    QTest::touchEvent(viewport(), device).press(0, {60, 100});
    for (int x = 70; x <= 160; x += 10)
        QTest::touchEvent(viewport(), device).move(0, {x, 100});
    ASSERT_FALSE(painted(canvasImage(), {120, 100})) << "the erasure shows at once";
    QTouchEvent cancel(QEvent::TouchCancel, device);
    QCoreApplication::sendEvent(viewport(), &cancel);
    QCoreApplication::processEvents();

    // The erasure is an action of its own now, so the buttons already say that nothing can be
    // redone: a Redo press is never silently swallowed.
    ASSERT_EQ(view->getUndoStack().size(), 2u);
    EXPECT_EQ(view->getUndoStack().back()->type(), RecordTypeEraserStroke);
    EXPECT_TRUE(view->getRedoStack().empty());
    EXPECT_EQ(hub.buttons, std::make_pair(true, false));
    view->undo();
    EXPECT_TRUE(painted(canvasImage(), {120, 100})) << "undo brings the erased pixels back";

    // A cancelled brush pan still commits nothing.
    screen->updateUserAction(UserActionBrush);
    const size_t before = view->getUndoStack().size();
    QTest::touchEvent(viewport(), device).press(0, {60, 300});
    for (int x = 70; x <= 160; x += 10)
        QTest::touchEvent(viewport(), device).move(0, {x, 300});
    QCoreApplication::sendEvent(viewport(), &cancel);
    QCoreApplication::processEvents();
    // The cancelled brush pan added no record.
    EXPECT_EQ(view->getUndoStack().size(), before);
}

TEST_F(PaintingScreen, TheLoupeFollowsAFingerThatMovesWhileItGrows)
{
    open();
    hub.eyeDropper = true;
    QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    // One full second of hold opens the loupe at the press point.
    clock.advance(1000); // the long press's full second
    ASSERT_TRUE(screen->eyeDropperView()->isVisible());
    // Within the loupe's 0.2 s grow, the finger moves on.
    QTest::mouseMove(viewport(), QPoint(200, 300));
    // The 150 by 150 loupe is centred on the finger: (200 - 75, 300 - 75) = (125, 225).
    EXPECT_EQ(screen->eyeDropperView()->geometry(), QRect(125, 225, 150, 150));
    // and no grow still running would pull it back towards where the finger went down.
    for (const QAbstractAnimation *animation :
         screen->eyeDropperView()->findChildren<QAbstractAnimation *>())
        EXPECT_NE(animation->state(), QAbstractAnimation::Running);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(200, 300));
}

TEST_F(PaintingScreen, TheThumbnailBorderShowsOnEveryEdge)
{
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        open(480, scale);
        const QImage thumb = screen->getThumbImage();
        const int w = thumb.width(), h = thumb.height();
        // The border's grey (0.3) on all four outermost rows and columns, the white board inside.
        for (const QPoint p : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2),
                               QPoint(w - 1, h / 2), QPoint(w - 1, h - 1)}) {
            const testsupport::Argb pixel = pixelAt(thumb, p.x(), p.y());
            EXPECT_EQ(pixel.a, 255) << p.x() << "," << p.y();
            // The border grey of 0.3 is about 0.3 × 255 = 76.5, so 77 with a tolerance of 2.
            EXPECT_NEAR(pixel.r, 77, 2) << p.x() << "," << p.y();
        }
        EXPECT_EQ(pixelAt(thumb, w / 2, h / 2), (testsupport::Argb{255, 255, 255, 255}));
        TearDown();
    }
}

TEST(PaintingScreenHelpers, ExistInArrayMatchesWholeNames)
{
    const QStringList names{QStringLiteral("00001"), QStringLiteral("00042")};
    EXPECT_TRUE(PaintingViewController::existInArray(names, QStringLiteral("00042")));
    // A prefix of a name does not match, and an empty list matches nothing.
    EXPECT_FALSE(PaintingViewController::existInArray(names, QStringLiteral("0004")));
    EXPECT_FALSE(PaintingViewController::existInArray({}, QStringLiteral("00001")));
}

// --- damaged backups ---

namespace {

QVariantMap readIndexMap(const QString &folder)
{
    QFile f(folder + QStringLiteral("/Vorla_Backup.plist"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = PropertyList::fromData(f.readAll());
    if (!parsed)
        return {};
    // The top of the index may parse as a PlistDict or as a plain map, and both come back as a
    // QVariantMap.
    return parsed->metaType() == QMetaType::fromType<PlistDict>()
               ? parsed->value<PlistDict>().toVariantMap()
               : parsed->toMap();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Removing first puts a new regular file at the path even when a link or a FIFO is there,
    // instead of writing through it.
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeIndexMap(const QString &folder, const QVariantMap &index)
{
    writeBytes(folder + QStringLiteral("/Vorla_Backup.plist"), *PropertyList::toXml(index));
}

QString indexedFile(const QString &folder, const char *key)
{
    // Only the file name is taken from the indexed path and joined to folder, so the helpers act
    // on the folder under test.
    return folder + QLatin1Char('/') +
           QFileInfo(readIndexMap(folder).value(QLatin1String(key)).toString()).fileName();
}

// Changes the undo archive's property list: edit gets its top dictionary and its objects.
void editUndoArchive(const QString &folder,
                     const std::function<void(PlistDict &, QVariantList &)> &edit)
{
    QVariantMap index = readIndexMap(folder);
    const auto parsed =
        PropertyList::fromData(index.value(QStringLiteral("UndoStack")).toByteArray());
    ASSERT_TRUE(parsed.ok());
    PlistDict archive = parsed->value<PlistDict>();
    // The archive keeps its root references under $top and every object in the $objects list. Both
    // are written back after edit, and the undo archive is stored again as binary.
    PlistDict top = archive.value(QStringLiteral("$top")).value<PlistDict>();
    QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    edit(top, objects);
    archive.insert(QStringLiteral("$top"), QVariant::fromValue(top));
    archive.insert(QStringLiteral("$objects"), objects);
    index.insert(QStringLiteral("UndoStack"),
                 *PropertyList::toBinary(QVariant::fromValue(archive)));
    writeIndexMap(folder, index);
}

// A history of other records, on a history layer that holds the whole picture (as if its strokes
// had been flattened), so that the backup is coherent.
void setUndoStack(const QString &folder, const RecordStack &stack)
{
    // The history layer is overwritten with the canvas's bytes, so undoing the new records cannot
    // remove strokes that the canvas shows.
    writeBytes(indexedFile(folder, "HistoryLayer"), readBytes(indexedFile(folder, "Canvas")));
    QVariantMap index = readIndexMap(folder);
    index.insert(QStringLiteral("UndoStack"), RecordCoder::archiveStack(stack));
    writeIndexMap(folder, index);
}

RecordPtr dot(QPointF at, float size)
{
    auto record = std::make_shared<Record>(RecordTypeBrushDot);
    record->setColor(Color::black());
    record->setSize(size);
    record->setOpacity(100);
    record->setLocation(at);
    return record;
}

RecordPtr strokeRecord(QSize pictureSize, QPointF at)
{
    // A transparent picture with one black row at y 5, at most 300 pixels wide.
    QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    for (int x = 0; x < std::min(pictureSize.width(), 300); ++x)
        picture.setPixel(x, 5, qRgba(0, 0, 0, 255));
    auto record = std::make_shared<Record>(RecordTypeBrushStroke);
    record->setImage(picture);
    record->setOpacity(100);
    record->setLocation(at);
    return record;
}

long maxRssKb()
{
    // The peak resident size of this process; the peak only grows, so a difference measures how
    // far one start raised it.
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// A good backup of three strokes, damaged in one way per row: every start finishes, shows the
// painting that could still be read, never lets one undo blank it, and the save at quit deletes
// nothing that could be read.
TEST_F(PaintingScreen, EveryDamagedBackupStartsWithWhatCouldBeRead)
{
    struct Row {
        const char *name;
        std::function<void(const QString &)> damage;
        bool historyLost; // the start must say that the history could not be read
    };
    // Only the damaged-index rows expect a set-aside folder.
    const std::set<std::string> setAside{"truncated index", "empty index", "binary index"};
    const std::vector<Row> rows{
        {"truncated index",
         [](const QString &d) {
             const QByteArray index = readBytes(d + QStringLiteral("/Vorla_Backup.plist"));
             writeBytes(d + QStringLiteral("/Vorla_Backup.plist"), index.left(index.size() / 2));
         },
         true},
        {"empty index",
         [](const QString &d) { writeBytes(d + QStringLiteral("/Vorla_Backup.plist"), {}); }, true},
        {"binary index",
         [](const QString &d) {
             QByteArray noise(5000, '\0');
             // Bytes that follow no plist format, the same on every run.
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 7919) ^ (i >> 3));
             writeBytes(d + QStringLiteral("/Vorla_Backup.plist"), noise);
         },
         true},
        {"canvas path outside the folder",
         [](const QString &d) {
             QVariantMap index = readIndexMap(d);
             index.insert(QStringLiteral("Canvas"), QStringLiteral("/etc/passwd"));
             writeIndexMap(d, index);
         },
         false},
        {"canvas truncated",
         [](const QString &d) {
             const QString canvas = indexedFile(d, "Canvas");
             writeBytes(canvas, readBytes(canvas).left(200));
         },
         false},
        {"canvas missing", [](const QString &d) { QFile::remove(indexedFile(d, "Canvas")); },
         false},
        {"canvas with an oversized header",
         [](const QString &d) {
             const QString canvas = indexedFile(d, "Canvas");
             QByteArray png = readBytes(canvas);
             // Claims a picture of 200000 by 200000 through two header fields, while the data
             // stays small; decoding it must not try to allocate that size.
             qToBigEndian<quint32>(200000, png.data() + 16);
             qToBigEndian<quint32>(200000, png.data() + 20);
             writeBytes(canvas, png);
         },
         false},
        {"canvas is a FIFO",
         [](const QString &d) {
             const QString canvas = indexedFile(d, "Canvas");
             QFile::remove(canvas);
             // A FIFO with no writer would block a plain read, which the 10 s limit on the start
             // catches.
             ASSERT_EQ(::mkfifo(canvas.toLocal8Bit().constData(), 0644), 0);
         },
         false},
        {"canvas is a link to /dev/zero",
         [](const QString &d) {
             const QString canvas = indexedFile(d, "Canvas");
             QFile::remove(canvas);
             // A link to an endless source of bytes, which a read with no size limit would never
             // finish.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), canvas));
         },
         false},
        {"undo archive of random bytes",
         [](const QString &d) {
             QVariantMap index = readIndexMap(d);
             index.insert(QStringLiteral("UndoStack"), QByteArray(3000, '\x5a'));
             writeIndexMap(d, index);
         },
         true},
        {"undo archive with a cycle",
         [](const QString &d) {
             editUndoArchive(d, [](PlistDict &, QVariantList &objects) {
                 // The first record's colour is the record itself.
                 for (int i = 0; i < objects.size(); ++i) {
                     if (objects[i].metaType() != QMetaType::fromType<PlistDict>())
                         continue;
                     PlistDict object = objects[i].value<PlistDict>();
                     if (!object.contains(QStringLiteral("color")))
                         continue;
                     // The uid is the object's own index in $objects, so following the colour
                     // leads back to the record.
                     object.insert(QStringLiteral("color"),
                                   QVariant::fromValue(PlistUid{quint64(i)}));
                     objects[i] = QVariant::fromValue(object);
                     break;
                 }
             });
         },
         true},
        {"undo archive nested 100,000 deep",
         [](const QString &d) {
             // 100,000 nested arrays, which a decoder that recurses once per level would have to
             // follow to the bottom.
             QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
             xml += QByteArray("<array>").repeated(100000) +
                    QByteArray("</array>").repeated(100000) + "</plist>";
             QVariantMap index = readIndexMap(d);
             index.insert(QStringLiteral("UndoStack"), xml);
             writeIndexMap(d, index);
         },
         true},
        {"undo archive whose $top points at $null",
         [](const QString &d) {
             editUndoArchive(d, [](PlistDict &top, QVariantList &) {
                 // Uid 0 is the archive's first object, the $null that the row's name refers to.
                 top.insert(QStringLiteral("root"), QVariant::fromValue(PlistUid{0}));
             });
         },
         true},
        {"history layer missing",
         [](const QString &d) { QFile::remove(indexedFile(d, "HistoryLayer")); }, true},
        {"11 undo records",
         [](const QString &d) {
             RecordStack stack;
             for (int i = 0; i < 11; ++i)
                 stack.push_back(dot({20.0 + i * 25, 450}, 8));
             setUndoStack(d, stack);
         },
         false},
        {"1,000 undo records",
         [](const QString &d) {
             RecordStack stack;
             for (int i = 0; i < 1000; ++i)
                 stack.push_back(dot({10.0 + i % 300, 450}, 4));
             setUndoStack(d, stack);
         },
         false},
        {"stroke pictures far larger than the painting",
         [](const QString &d) {
             // Three records share one 4000 by 3000 picture, far larger than the 320 by 480
             // painting.
             const RecordPtr huge = strokeRecord({4000, 3000}, {0, 0});
             setUndoStack(d, {huge, huge, huge, dot({50, 450}, 8)});
         },
         true},
        {"records with numbers that cannot be a mark",
         [](const QString &d) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             const float inf = std::numeric_limits<float>::infinity();
             // Coordinates far out of range, a negative size, NaN and infinity; the dot at (60,
             // 450) is the only record that could be a mark.
             setUndoStack(d, {strokeRecord({320, 480}, {2147483520.0, 2147483520.0}),
                              dot({50, 50}, -1000), dot({nan, 10}, 8), dot({10, 10}, inf),
                              dot({1e30f, 1e30f}, 8), strokeRecord({320, 480}, {-1e9, 0}),
                              dot({60, 450}, 8)});
         },
         true},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder with a good backup of three strokes.
        QDir(documents.path()).removeRecursively();
        QDir().mkpath(documents.path());
        open();
        for (double y : {100.0, 200.0, 300.0})
            stroke(screen->canvasView(), y);
        ASSERT_TRUE(screen->saveCurrentPainting());
        row.damage(documents.path());

        const long rssBefore = maxRssKb();
        QElapsedTimer startTime;
        startTime.start();
        open(); // the next start
        EXPECT_LT(startTime.elapsed(), 10000) << "the start must not hang";
        // 400 * 1024 KB is a limit of 400 MB on the growth of the peak.
        EXPECT_LT(maxRssKb() - rssBefore, 400 * 1024) << "the start must not balloon";
        EXPECT_EQ(historyLost, row.historyLost);
        CanvasEditor *view = screen->canvasView();
        // However many records the backup held, a start keeps at most ten.
        EXPECT_LE(view->getUndoStack().size(), 10u);
        auto expectThreeStrokes = [&](const char *when) {
            const QImage image = canvasImage();
            for (double y : {100.0, 200.0, 300.0})
                EXPECT_TRUE(painted(image, {150, y})) << when << ": stroke at " << y;
        };
        expectThreeStrokes("restored");

        // Paint, then one Ctrl+Z: back to the restored painting, never below it.
        stroke(view, 400);
        // One undo removes only the new stroke; the three restored strokes stay, whatever of the
        // history was read.
        screen->undo();
        expectThreeStrokes("after one undo");
        EXPECT_FALSE(painted(canvasImage(), {150, 400}));

        // Quit: the save keeps everything, and the next start shows the painting again.
        ASSERT_TRUE(screen->saveCurrentPainting());
        open();
        expectThreeStrokes("after quitting and starting again");
        EXPECT_FALSE(historyLost) << "a sound backup after the save";
        // An unreadable index and the pictures it may name are kept, out of the clean-up's way.
        const QStringList kept =
            QDir(documents.path()).entryList({QStringLiteral("Damaged backup*")}, QDir::Dirs);
        // Exactly one set-aside folder for the rows in setAside, and none for the others.
        EXPECT_EQ(kept.size(), setAside.count(row.name) ? 1 : 0);
        if (!kept.isEmpty()) {
            const QDir aside(documents.filePath(kept.first()));
            const QStringList canvases =
                aside.entryList({QStringLiteral("Backup_Canvas*.png")}, QDir::Files);
            ASSERT_EQ(canvases.size(), 1);
            // The set-aside canvas must still decode, so the painting can be recovered from it.
            EXPECT_FALSE(QImage(aside.filePath(canvases.first())).isNull());
            EXPECT_TRUE(aside.exists(QStringLiteral("Vorla_Backup.plist")));
        }
    }
}

// While the board covers the whole screen, painting on it repaints the board alone, not the
// paper under it; zoomed out, the margins round the board show the paper as they always did.
TEST_F(PaintingScreen, ThePaperUnderACoveringBoardIsNotRepaintedAndShowsOnceZoomedOut)
{
    open();
    const QList<QLabel *> labels =
        screen->view()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());
    // The paper is taken to be the first QLabel directly under the view.
    QLabel *paper = labels.first();
    int paperPaints = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            // Returns false so the label still paints; the filter only counts.
            return false;
        }
    } counter(&paperPaints);
    paper->installEventFilter(&counter);

    drag(QPoint(100, 100), QPoint(200, 100));
    QTest::qWait(50); // the window's repaint comes on its next frame
    EXPECT_EQ(paperPaints, 0);
    // The painted area shows fully opaque, so the board covers what is under it.
    EXPECT_EQ(screen->view()->grab().toImage().pixelColor(150, 100).alpha(), 255);

    zoomTo(0.8);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return screen->scrollView()->zoomViewFrame() == QRectF(32, 48, 256, 384); }));
    QCoreApplication::processEvents();
    const QImage shown = screen->view()->grab().toImage();
    const QImage paperPicture = paper->pixmap().toImage();
    // Both points lie in the margins around the board frame (32, 48, 256, 384), whose right and
    // bottom edges are at 288 and 432, so they show the paper.
    EXPECT_EQ(shown.pixelColor(5, 5), paperPicture.pixelColor(5, 5));
    EXPECT_EQ(shown.pixelColor(300, 460), paperPicture.pixelColor(300, 460));
    EXPECT_GT(paperPaints, 0);
}
