/*
 * Supplies the background-tool tests with a toolkit wired to a real painting screen, a temporary
 * photo folder and simulated touch and wheel input on the background editor. `SetUp` points
 * `VORLA_PHOTOS` at the test's folder and forgets the picker's last folder. `build` then makes the
 * screen, links toolkit and painting as each other's delegate, and lets the canvas create its
 * layers with `restorer` as its delegate. `panel`, `picker` and `editor` look the pieces up on
 * every call, so they follow whatever the toolkit holds at that moment. `quit` saves, then tears
 * everything down so a later `build` starts over.
 */
#include "BackgroundFixture.h"

#include "engine/CanvasEditor.h"
#include "painting/PaintingViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ZoomingScrollView.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include <QFile>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

void RestoringDelegate::restorePainting()
{
    // Counts each request and passes it on while a painting screen is attached. With none
    // attached, only the count changes.
    ++restores;
    if (painting)
        painting->restorePainting();
}

void BackgroundFixture::SetUp()
{
    ToolkitFixture::SetUp();
    ASSERT_TRUE(photos.isValid());
    ASSERT_TRUE(documents.isValid());
    // Points the photo library variable at this test's temporary folder.
    qputenv("VORLA_PHOTOS", photos.path().toLocal8Bit());
    // Each test starts as a first run: no folder remembered from an earlier pick.
    ImagePickerController::setLastFolder(QString());
}

void BackgroundFixture::TearDown()
{
    ToolkitFixture::TearDown();
    // Unset after the base teardown so the variable does not carry into the next test.
    qunsetenv("VORLA_PHOTOS");
}

void BackgroundFixture::build(int screenHeight)
{
    buildScreen(screenHeight);
    painting->setToolkitDelegate(toolkit.get());
    toolkit->setPaintingDelegate(painting.get());
    // The canvas delegate is set before `initLayers`, so the restore that call asks for is counted
    // and reaches the painting.
    restorer.painting = painting.get();
    painting->canvasView()->setDelegate(&restorer);
    // The canvas's first display: its layers come into being and the backup is read back.
    painting->canvasView()->initLayers();
}

void BackgroundFixture::quit()
{
    // Saving comes first, while the painting still exists. A failed save stops here with
    // everything still open.
    const Result<> saved = painting->saveCurrentPainting();
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    // Toolkit, then painting, then window. The restorer loses its pointer and its count so the
    // next `build` starts from zero.
    toolkit.reset();
    painting.reset();
    window.reset();
    restorer.painting = nullptr;
    restorer.restores = 0;
}

BgToolViewController *BackgroundFixture::panel() const
{
    // Null when the toolkit's background controller is not a `BgToolViewController`, which makes
    // `picker` and `editor` null as well.
    return qobject_cast<BgToolViewController *>(toolkit->bgToolViewController());
}

ImagePickerController *BackgroundFixture::picker() const
{
    return panel() ? panel()->photoPicker() : nullptr;
}

BgImageViewController *BackgroundFixture::editor() const
{
    return panel() ? panel()->bgImageViewController() : nullptr;
}

QWidget *BackgroundFixture::editorViewport() const
{
    return editor()->scrollView()->viewport();
}

void BackgroundFixture::openPanel()
{
    tapAt(centreOf(toolkit->bgBtn()));
    ASSERT_EQ(toolkit->toolState(), ToolkitViewController::ToolStateBackground);
}

ImagePickerController *BackgroundFixture::openPicker()
{
    // Taps the background tab only while another tool is active.
    if (toolkit->toolState() != ToolkitViewController::ToolStateBackground)
        openPanel();
    tapAt(centreOf(panel()->bgBtn()));
    return picker();
}

QString BackgroundFixture::writePhoto(const QString &name, const QImage &image)
{
    const QString path = photos.filePath(name);
    // `QImage::save` picks the file format from the name's suffix.
    EXPECT_TRUE(image.save(path));
    return path;
}

QString BackgroundFixture::writePhotoBytes(const QString &name, const QByteArray &bytes)
{
    // Writes the bytes exactly as given, for files that need not be valid pictures.
    const QString path = photos.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

BgImageViewController *BackgroundFixture::openEditorWith(const QImage &photo)
{
    // Always the same name, so a second call overwrites the earlier photo.
    const QString path = writePhoto(QStringLiteral("photo.png"), photo);
    ImagePickerController *opened = openPicker();
    EXPECT_TRUE(opened);
    // Without a picker there is nothing to pick from, so null is returned.
    if (!opened)
        return nullptr;
    EXPECT_TRUE(opened->pickFile(path));
    return editor();
}

void BackgroundFixture::fingerDrag(QPointF from, QPointF to)
{
    QWidget *viewport = editorViewport();
    QTest::touchEvent(viewport, touchScreen).press(0, from.toPoint());
    // Eight equal steps, each rounded to a whole point.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::touchEvent(viewport, touchScreen)
            .move(0, (from + (to - from) * i / steps).toPoint());
    QTest::touchEvent(viewport, touchScreen).release(0, to.toPoint());
    QCoreApplication::processEvents();
}

bool BackgroundFixture::wheel(QPointF at, int notches, Qt::KeyboardModifiers modifiers)
{
    QWidget *viewport = editorViewport();
    // Each notch is its own event of 120 at the same point. The result is true only if every event
    // was accepted, and zero notches send nothing and return true.
    bool accepted = true;
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(),
                          QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        accepted = accepted && event.isAccepted();
    }
    return accepted;
}

void BackgroundFixture::turnFingers(QPointF centre, double degrees)
{
    QWidget *viewport = editorViewport();
    const double radius = 150.0;
    auto at = [&](double angle) {
        const double a = angle * std::numbers::pi / 180.0;
        return QPoint(int(std::lround(centre.x() + radius * std::cos(a))),
                      int(std::lround(centre.y() + radius * std::sin(a))));
    };
    const QPoint still = centre.toPoint();
    QTest::touchEvent(viewport, touchScreen).press(0, still).press(1, at(0));
    // Turns in steps of at most 10 degrees, e.g. 45 degrees in 5. Positive angles turn clockwise
    // on screen because y grows downwards.
    const int steps = int(std::ceil(std::abs(degrees) / 10.0));
    for (int i = 1; i <= steps; ++i)
        QTest::touchEvent(viewport, touchScreen).stationary(0).move(1, at(degrees * i / steps));
    QTest::touchEvent(viewport, touchScreen).stationary(0).release(1, at(degrees));
    QTest::touchEvent(viewport, touchScreen).release(0, still);
    QCoreApplication::processEvents();
}

QImage BackgroundFixture::filled(QSize size, QColor color)
{
    // No device pixel ratio is set, so each pixel counts as one point.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}
