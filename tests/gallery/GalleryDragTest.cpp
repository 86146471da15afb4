#include "app/AppDelegate.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryImageView.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "platform/DraggedPicture.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PictureDragSource.h"
#include "session/GalleryStore.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GalleryFixture.h"
#include "ManualGestureClock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

// Paintings dragged out of the gallery's list and detail to other applications, and the taps
// those screens already took.
namespace {

// One entry: a red square painted over a blue background.
QImage paintingWithSquare()
{
    QImage canvas(32, 48, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter(&canvas).fillRect(QRect(8, 8, 10, 10), Qt::red);
    return canvas;
}

class GalleryDrag : public AppTest {
protected:
    // The app's gestures live by a clock that only this test moves.
    GalleryDrag() { clock = &manualClock; }
    void SetUp() override
    {
        launch();
        GalleryStore store(documentsPath());
        QImage bg(32, 48, QImage::Format_ARGB32_Premultiplied);
        bg.fill(Qt::blue);
        for (int i = 0; i < 2; ++i) {
            const Result<QString> name =
                store.addEntry(paintingWithSquare(), bg, gallerytest::picture({8, 12}, Qt::gray));
            ASSERT_TRUE(name);
            names << *name;
        }
        app->openGallery();
        navigation = qobject_cast<NavigationController *>(
            app->toolkitViewController()->modalViewController());
        ASSERT_TRUE(navigation);
        list = qobject_cast<GalleryViewController *>(navigation->topViewController());
        ASSERT_TRUE(list);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return navigation->isAppeared() && list->isAppeared(); }));
        list->dragSource()->setStarter(record());
    }

    // Keeps what a drag would hand the platform, instead of running the platform's drag.
    PictureDragSource::Starter record()
    {
        return [this](QWidget *source, std::unique_ptr<QMimeData> data) {
            sources.push_back(source);
            dragged.push_back(std::move(data));
        };
    }

    QWindow *windowHandle() const { return app->window()->windowHandle(); }
    QPoint centreOf(QWidget *widget) const
    {
        return widget->mapTo(app->window(), widget->rect().center());
    }
    Button *thumbnail(int i) const { return list->cellForRow(0)->buttons().value(i); }
    GalleryDetailViewController *detail() const
    {
        return qobject_cast<GalleryDetailViewController *>(navigation->topViewController());
    }

    // A press, a wait of held milliseconds, a move of dx points to the right and a release,
    // with the mouse or a finger.
    void pressMoveRelease(QWidget *widget, int held, int dx, bool finger)
    {
        QCoreApplication::processEvents();
        const QPoint from = centreOf(widget);
        const QPoint to = from + QPoint(dx, 0);
        if (finger) {
            QTest::touchEvent(windowHandle(), testsupport::touchDevice()).press(0, from);
            manualClock.advance(held);
            QTest::touchEvent(windowHandle(), testsupport::touchDevice()).move(0, to);
            QTest::touchEvent(windowHandle(), testsupport::touchDevice()).release(0, to);
        } else {
            QTest::mousePress(windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
            manualClock.advance(held);
            QTest::mouseMove(windowHandle(), to);
            QTest::mouseRelease(windowHandle(), Qt::LeftButton, Qt::NoModifier, to);
        }
        QCoreApplication::processEvents();
    }

    ManualGestureClock manualClock;
    QStringList names;
    NavigationController *navigation = nullptr;
    GalleryViewController *list = nullptr;
    std::vector<QWidget *> sources;
    std::vector<std::unique_ptr<QMimeData>> dragged;
};

// What a drag carries: the painting over its background as PNG data and as image data, and a
// PNG file of it, named after the entry, in a folder of this user's own.
TEST_F(GalleryDrag, ADragCarriesThePaintingAsPngDataAndAsAReadableFile)
{
    pressMoveRelease(thumbnail(1), 0, 20, false);
    ASSERT_EQ(dragged.size(), 1u);
    const QMimeData &data = *dragged.front();
    const QImage expected = GalleryDetailViewController::createPaintingWithBgImage(
        GalleryStore(documentsPath()).background(names[1]),
        GalleryStore(documentsPath()).painting(names[1], phoneScreen.scale()));

    const QImage png = QImage::fromData(data.data(QStringLiteral("image/png")), "PNG");
    ASSERT_EQ(png.size(), QSize(32, 48));
    EXPECT_EQ(png.convertToFormat(expected.format()), expected);
    // The square over the background, where it was painted (the stored background may round).
    EXPECT_EQ(png.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_GE(png.pixelColor(25, 40).blue(), 250);
    EXPECT_EQ(png.pixelColor(25, 40).red(), 0);
    EXPECT_EQ(qvariant_cast<QImage>(data.imageData()).convertToFormat(expected.format()), expected);

    ASSERT_EQ(data.urls().size(), 1);
    const QString file = data.urls().first().toLocalFile();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("沃拉画-%1.png").arg(names[1]));
    QImage fromFile(file, "PNG");
    EXPECT_EQ(fromFile.convertToFormat(expected.format()), expected);
    const QFileInfo folder(QFileInfo(file).absolutePath());
    EXPECT_TRUE(folder.fileName().startsWith(DraggedPicture::NamePrefix));
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                      QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());

    // Dragged again, the same file is written over rather than another one added.
    pressMoveRelease(thumbnail(1), 0, 20, false);
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(dragged.back()->urls(), data.urls());
    EXPECT_EQ(QDir(folder.absoluteFilePath()).entryList(QDir::Files).size(), 1);
}

// A thumbnail is dragged by the mouse once it moves, by a finger only after a hold; a finger
// that moves at once starts nothing (the list scrolls), and neither opens the detail. A tap or a
// click without a move still opens it.
TEST_F(GalleryDrag, ThumbnailsDragAfterAMoveOrAHoldAndStillOpenOnATap)
{
    const int hold = PictureDragSource::holdTime();
    const int far = QApplication::startDragDistance() + 4;
    const struct {
        const char *name;
        bool finger;
        int held;
        int dx;
        bool drags;
    } cases[] = {
        {"mouse moved", false, 0, far, true},
        {"mouse moved too little", false, 0, 1, false},
        {"finger moved at once", true, 0, far, false},
        {"finger held, then moved", true, hold + 10, far, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = dragged.size();
        pressMoveRelease(thumbnail(0), c.held, c.dx, c.finger);
        EXPECT_EQ(dragged.size(), before + (c.drags ? 1 : 0));
        if (c.drags) {
            EXPECT_EQ(sources.back(), thumbnail(0));
            EXPECT_EQ(navigation->topViewController(), list) << "a drag opens no detail";
            EXPECT_FALSE(thumbnail(0)->isDown());
        }
        if (navigation->topViewController() != list) {
            navigation->popViewControllerAnimated(false);
            QCoreApplication::processEvents();
        }
    }

    for (const bool finger : {false, true}) {
        SCOPED_TRACE(finger ? "tap" : "click");
        pressMoveRelease(thumbnail(1), 0, 0, finger);
        ASSERT_TRUE(detail());
        EXPECT_EQ(detail()->filename(), names[1]);
        navigation->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
    }
}

// The detail's painting is dragged out as it is shown; paging by its arrows still works.
TEST_F(GalleryDrag, TheDetailsPaintingIsDraggedAsShown)
{
    pressMoveRelease(thumbnail(0), 0, 0, true);
    ASSERT_TRUE(detail());
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail()->isAppeared(); }));
    detail()->dragSource()->setStarter(record());
    const int far = QApplication::startDragDistance() + 4;

    pressMoveRelease(detail()->paintingView(), 0, far, true);
    EXPECT_TRUE(dragged.empty()) << "a finger moving at once is no drag";
    pressMoveRelease(detail()->paintingView(), PictureDragSource::holdTime() + 10, far, true);
    ASSERT_EQ(dragged.size(), 1u);
    const QImage png = QImage::fromData(dragged[0]->data(QStringLiteral("image/png")), "PNG");
    const QImage shown = detail()->paintingView()->image();
    EXPECT_EQ(png.convertToFormat(shown.format()), shown);
    EXPECT_EQ(QFileInfo(dragged[0]->urls().value(0).toLocalFile()).fileName(),
              QStringLiteral("沃拉画-%1.png").arg(names[0]));

    pressMoveRelease(detail()->nextItem(), 0, 0, true);
    EXPECT_EQ(detail()->filename(), names[1]);
    pressMoveRelease(detail()->paintingView(), 0, far, false);
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(QFileInfo(dragged[1]->urls().value(0).toLocalFile()).fileName(),
              QStringLiteral("沃拉画-%1.png").arg(names[1]));
}

} // namespace
