#include "BackgroundFixture.h"

#include "TestSupport.h"

#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ZoomingScrollView.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QGraphicsRectItem>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <functional>
#include <numbers>

// The background editor: where a photo starts, how fingers, the mouse and the wheel move, zoom and
// turn it, and what accepting and cancelling leave behind.
namespace {

using testsupport::pixelAt;

constexpr double kPi = std::numbers::pi;

class BgEditor : public BackgroundFixture {
protected:
    QPointF boxCentre() const { return editor()->boxFrame().center(); }
    // The box point (in the photo's own points) shown at a point of the screen.
    QPointF photoPointAt(QPointF screen) const { return editor()->boxView()->mapFromScene(screen); }
    void finishWheelGestures() { clock.advance(1000); }
};

} // namespace

// A photo that fits opens at its natural size; a larger one zoomed out until it is seen whole,
// and it can be zoomed out that far again however large it is.
TEST_F(BgEditor, APhotoStartsCentredOn160By240AtItsNaturalSizeOrSeenWholeOnBothScreens)
{
    const struct {
        QSize size;
        qreal zoom;
    } cases[] = {
        {{100, 50}, 1.0},          {{320, 480}, 1.0},       {{7, 3}, 1.0},
        {{1200, 900}, 320.0 / 1200}, {{1000, 4000}, 480.0 / 4000}, {{6000, 4000}, 320.0 / 6000},
        {{321, 100}, 320.0 / 321},
    };
    for (const int height : {480, 568}) {
        build(height);
        for (const auto &photo : cases) {
            const QSize size = photo.size;
            SCOPED_TRACE(testing::Message()
                         << height << " " << size.width() << "x" << size.height());
            BgImageViewController *e = openEditorWith(filled(size, Qt::red));
            ASSERT_TRUE(e);
            EXPECT_EQ(toolkit->modalViewController(), e) << "the editor replaces the picker";
            EXPECT_EQ(e->view()->size(), QSize(320, height));
            const QSizeF shown = QSizeF(size) * photo.zoom;
            const QRectF frame = e->boxFrame();
            EXPECT_NEAR(frame.width(), shown.width(), 1e-6);
            EXPECT_NEAR(frame.height(), shown.height(), 1e-6);
            EXPECT_NEAR(frame.center().x(), 160.0, 1e-6);
            EXPECT_NEAR(frame.center().y(), 240.0, 1e-6);
            EXPECT_TRUE(QRectF(0, 0, 320, height).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(frame))
                << "seen whole";
            EXPECT_EQ(e->imageView()->size(), QSizeF(size));
            EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), photo.zoom);
            EXPECT_LE(e->scrollView()->minimumZoomScale(), std::min(photo.zoom, 0.2));
            EXPECT_EQ(e->scrollView()->contentOffset(), QPointF(0, 0));
            EXPECT_FLOAT_EQ(e->currentRotation(), 0.0f);
            // The buttons sit at the bottom of the screen the editor was made for.
            EXPECT_EQ(e->btnOk()->geometry().bottom(), height - 11);
            e->cancelAction();
        }
        quit();
    }
}

TEST_F(BgEditor, OneFingerOrTheMouseMovesThePhoto)
{
    build();
    BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
    ASSERT_TRUE(e);
    fingerDrag({150, 230}, {200, 260});
    EXPECT_EQ(boxCentre(), QPointF(210, 270));
    EXPECT_EQ(e->lastPoint(), QPointF(200, 260));

    QTest::mousePress(editorViewport(), Qt::LeftButton, {}, QPoint(100, 100));
    for (int i = 1; i <= 5; ++i)
        QTest::mouseMove(editorViewport(), QPoint(100 - 8 * i, 100 - 4 * i));
    QTest::mouseRelease(editorViewport(), Qt::LeftButton, {}, QPoint(60, 80));
    EXPECT_EQ(boxCentre(), QPointF(170, 250));

    // The arrow keys move it too.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Left);
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(boxCentre(), QPointF(170 - BgImageViewController::kKeyStep,
                                   250 + BgImageViewController::kKeyStep));
}

TEST_F(BgEditor, ZoomStaysBetweenAFifthAndTwiceAndIsBackAtOneAfterReopening)
{
    build();
    BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
    ASSERT_TRUE(e);
    const QPointF pointer(160, 240);
    EXPECT_TRUE(wheel(pointer, 12, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 2.0);
    EXPECT_EQ(e->boxFrame().size(), QSizeF(400, 200));
    EXPECT_EQ(boxCentre(), pointer) << "the wheel zooms about the pointer";
    EXPECT_TRUE(wheel(pointer, -30, Qt::ControlModifier));
    EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 0.2);
    EXPECT_NEAR(e->boxFrame().width(), 40.0, 1e-9);
    EXPECT_EQ(e->scrollView()->contentOffset(), QPointF(0, 0)) << "the photo moves, not the view";
    finishWheelGestures();

    e->cancelAction();
    ASSERT_EQ(openEditorWith(filled({200, 100}, Qt::blue)), e);
    EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 1.0);
    EXPECT_EQ(e->boxFrame(), QRectF(60, 190, 200, 100));
}

TEST_F(BgEditor, TwoFingersZoomAboutThePointTheyHold)
{
    build();
    BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
    ASSERT_TRUE(e);
    fingerDrag({160, 240}, {100, 200}); // the photo's centre is now at (100, 200)
    const QPointF held = photoPointAt({120, 210});
    QWidget *viewport = editorViewport();
    QTest::touchEvent(viewport, touchScreen).press(0, {100, 210}).press(1, {140, 210});
    for (int step = 1; step <= 10; ++step)
        QTest::touchEvent(viewport, touchScreen)
            .move(0, {100 - 6 * step, 210})
            .move(1, {140 + 6 * step, 210});
    // Spread to three times the distance: held at twice.
    EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 2.0);
    const QPointF still = photoPointAt({120, 210});
    EXPECT_NEAR(still.x(), held.x(), 0.01);
    EXPECT_NEAR(still.y(), held.y(), 0.01);
    QTest::touchEvent(viewport, touchScreen).release(0, {40, 210}).release(1, {200, 210});
    EXPECT_EQ(e->boxFrame().size(), QSizeF(400, 200));
}

TEST_F(BgEditor, RotationSumsTakeOffOneFullTurnOnlyUpwards)
{
    build();
    const struct {
        const char *name;
        std::vector<double> gestures; // degrees, one two-finger turn each
        double expected;              // radians after the last one
    } cases[] = {
        {"370 degrees", {370.0}, 10.0 * kPi / 180.0},
        {"minus 30 degrees", {-30.0}, -30.0 * kPi / 180.0},
        {"two of 200 degrees", {200.0, 200.0}, 40.0 * kPi / 180.0},
        {"minus 400 degrees stays below zero", {-400.0}, -400.0 * kPi / 180.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
        ASSERT_TRUE(e);
        for (double degrees : c.gestures)
            turnFingers({160, 240}, degrees);
        EXPECT_NEAR(e->currentRotation(), c.expected, 0.005);
        EXPECT_NEAR(e->imageView()->rotation(), c.expected * 180.0 / kPi, 0.3);
        EXPECT_EQ(e->boxView()->rotation(), 0.0) << "the box itself is never turned";
        EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 1.0) << "turning is not zooming";
        e->cancelAction();
        EXPECT_FLOAT_EQ(e->currentRotation(), 0.0f);
        EXPECT_EQ(e->imageView()->rotation(), 0.0);
    }

    // Shift+wheel: a notch up turns clockwise, counted once the wheel rests.
    BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
    EXPECT_TRUE(wheel({160, 240}, 2, Qt::ShiftModifier));
    EXPECT_NEAR(e->imageView()->rotation(), 30.0, 1e-6);
    EXPECT_FLOAT_EQ(e->currentRotation(), 0.0f);
    finishWheelGestures();
    EXPECT_NEAR(e->currentRotation(), 2 * RotationGestureRecognizer::kWheelStepAngle, 1e-6);
}

// Every way of accepting takes the same picture: the editor's screen without its buttons.
TEST_F(BgEditor, AcceptingMakesTheScreenWithoutButtonsTheBackground)
{
    const struct {
        const char *name;
        std::function<void()> accept;
    } ways[] = {
        {"finger on OK", [this] { tapAt(centreOf(editor()->btnOk())); }},
        {"mouse on OK", [this] { clickAt(centreOf(editor()->btnOk())); }},
        {"double tap",
         [this] {
             QWidget *viewport = editorViewport();
             for (int i = 0; i < 2; ++i) {
                 QTest::touchEvent(viewport, touchScreen).press(0, {30, 30});
                 QTest::touchEvent(viewport, touchScreen).release(0, {30, 30});
             }
         }},
        {"Return", [this] { QTest::keyClick(window.get(), Qt::Key_Return); }},
        {"Space on the focused OK",
         [this] {
             editor()->btnOk()->setFocus();
             QTest::keyClick(editor()->btnOk(), Qt::Key_Space);
         }},
    };
    build();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        painting->resetBgImageWithImage(QImage());
        // A strip of red across the screen, moved down under both buttons.
        BgImageViewController *e = openEditorWith(filled({320, 100}, Qt::red));
        ASSERT_TRUE(e);
        fingerDrag({160, 240}, {160, 440}); // the strip now covers y 390 to 490
        const QRect okFrame = e->btnOk()->geometry();
        const QRect cancelFrame = e->btnCancel()->geometry();

        way.accept();
        QCoreApplication::processEvents();

        const QImage background = painting->bgImage();
        ASSERT_FALSE(background.isNull());
        EXPECT_EQ(background.size(), QSize(320, 480));
        EXPECT_EQ(background.devicePixelRatio(), 1.0);
        for (const QRect &button : {okFrame, cancelFrame})
            for (int y = button.top(); y <= std::min(button.bottom(), 479); y += 3)
                for (int x = button.left(); x <= button.right(); x += 3)
                    ASSERT_EQ(pixelAt(background, x, y), (testsupport::Argb{255, 255, 0, 0}))
                        << "a button in the picture at " << x << "," << y;
        EXPECT_EQ(pixelAt(background, 160, 200), (testsupport::Argb{255, 255, 255, 255}))
            << "the editor's white where the photo does not reach";
        EXPECT_EQ(toolkit->modalViewController(), nullptr) << "the editor closed";
        EXPECT_TRUE(e->btnOk()->isVisibleTo(e->view()));
        EXPECT_TRUE(e->btnCancel()->isVisibleTo(e->view()));
        EXPECT_TRUE(panel()->noBgBtn()->isEnabled());
    }
}

TEST_F(BgEditor, TheSnapshotHasTheScreensScale)
{
    build();
    BgImageViewController *e = openEditorWith(filled({100, 100}, Qt::red));
    ASSERT_TRUE(e);
    e->setScreen(MainScreen(QSizeF(320, 480), 2.0));
    e->acceptAction();
    const QImage background = painting->bgImage();
    EXPECT_EQ(background.size(), QSize(640, 960));
    EXPECT_EQ(background.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixelAt(background, 320, 480), (testsupport::Argb{255, 255, 0, 0}));
    EXPECT_EQ(pixelAt(background, 40, 40), (testsupport::Argb{255, 255, 255, 255}));
}

TEST_F(BgEditor, CancellingLeavesTheBackgroundAsItWas)
{
    const struct {
        const char *name;
        std::function<void()> cancel;
    } ways[] = {
        {"finger on Cancel", [this] { tapAt(centreOf(editor()->btnCancel())); }},
        {"mouse on Cancel", [this] { clickAt(centreOf(editor()->btnCancel())); }},
        {"Escape", [this] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
    };
    build();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QImage before = filled({320, 480}, Qt::blue);
    painting->resetBgImageWithImage(before);
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        BgImageViewController *e = openEditorWith(filled({200, 100}, Qt::red));
        ASSERT_TRUE(e);
        const bool removeEnabled = panel()->noBgBtn()->isEnabled();
        fingerDrag({160, 240}, {100, 100});
        turnFingers({160, 240}, 45);
        wheel({160, 240}, 2, Qt::ControlModifier);
        clock.advance(1000);

        way.cancel();
        QCoreApplication::processEvents();
        EXPECT_EQ(toolkit->modalViewController(), nullptr);
        EXPECT_EQ(painting->bgImage(), before);
        EXPECT_EQ(panel()->noBgBtn()->isEnabled(), removeEnabled);
        EXPECT_FLOAT_EQ(e->currentRotation(), 0.0f);
        EXPECT_DOUBLE_EQ(e->scrollView()->zoomScale(), 1.0);
    }
}

TEST_F(BgEditor, EveryControlHasAChineseName)
{
    build();
    openPanel();
    BgImageViewController *e = openEditorWith(filled({10, 10}, Qt::red));
    ASSERT_TRUE(e);
    const QList<QWidget *> controls = {panel()->bgBtn(), panel()->noBgBtn(), e->btnOk(),
                                       e->btnCancel(), e->scrollView()};
    for (QWidget *control : controls) {
        const QString name = control->accessibleName();
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(std::any_of(name.begin(), name.end(), [](QChar c) {
            return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff;
        })) << name.toStdString();
    }
    for (QWidget *button : {panel()->bgBtn(), panel()->noBgBtn(), e->btnOk(), e->btnCancel()})
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << "reachable from the keyboard";
}

// A move shifts the pixels already on the screen and paints only what it uncovers: after moves
// by whole points, fractions, and beyond the picture the photo keeps, the screen must show what
// painting it afresh shows, and what the editor showed before it shifted anything (the photo
// drawn straight from its pixels on white), both upright at zoom 1 and zoomed out and turned.
TEST_F(BgEditor, AfterMovesTheScreenShowsWhatAFreshPaintingOfThePhotoOnWhiteShows)
{
    // Noise, so that a pixel off by one or a stale strip shows.
    QImage photo(900, 700, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 7 ^ y * 13) % 256,
                                      (x * y + 5 * x) % 256));
    const struct {
        const char *name;
        int zoomNotches; // Ctrl+wheel notches: zoom
        int turnNotches; // Shift+wheel notches: turn
    } states[] = {{"upright at zoom 1", 0, 0}, {"zoomed out and turned", -8, 3}};
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        build(568);
        BgImageViewController *e = openEditorWith(photo);
        ASSERT_TRUE(e);
        e->scrollView()->setZoomScale(1.0);
        if (state.zoomNotches != 0) {
            EXPECT_TRUE(wheel({160, 240}, state.zoomNotches, Qt::ControlModifier));
            finishWheelGestures();
        }
        if (state.turnNotches != 0) {
            EXPECT_TRUE(wheel({160, 240}, state.turnNotches, Qt::ShiftModifier));
            finishWheelGestures();
        }
        QTest::qWait(20);

        QWidget *viewport = editorViewport();
        QWindow *handle = window->windowHandle();
        const auto shown = [&] {
            QTest::qWait(20);
            return handle->screen()->grabWindow(handle->winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        };
        // Each step paints before the next, so that every shift builds on the last screen.
        QPoint at(100, 100);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        for (const QPoint to : {QPoint(104, 97), QPoint(130, 150), QPoint(60, 200), QPoint(300, 20),
                                QPoint(10, 540), QPoint(150, 150), QPoint(151, 149)}) {
            QTest::mouseMove(viewport, to);
            at = to;
            (void)shown();
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // A touch moves by fractions of a point: painted whole, not shifted.
        fingerDrag({150.0, 150.0}, {163.4, 171.7});
        const QImage screen = shown();
        const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(testsupport::maxChannelDifference(screen, fresh), 0);

        // The editor as it looked before: white, and the photo drawn from its own pixels. The
        // buttons lie over the bottom; the part above them is compared.
        QImage before(window->size(), QImage::Format_RGB32);
        before.fill(Qt::white);
        {
            QPainter painter(&before);
            painter.translate(viewport->mapTo(window.get(), QPoint()));
            painter.setTransform(e->imageView()->sceneTransform(), true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(e->imageView()->boundingRect(), e->imageView()->image());
        }
        const int above = e->btnOk()->mapTo(window.get(), QPoint()).y();
        const QRect compared(0, 0, window->width(), above);
        const int difference =
            testsupport::maxChannelDifference(screen.copy(compared), before.copy(compared));
        if (state.turnNotches == 0)
            EXPECT_EQ(difference, 0);
        else
            // Turned, the kept picture may sample a sixteenth of a pixel apart from the photo
            // drawn anew; a misplaced pixel of this noise differs by far more.
            EXPECT_LE(difference, 16);
        e->cancelAction();
    }
}
