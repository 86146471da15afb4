#include "app/AppDelegate.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NotificationBanner.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "toolkit/BgImageItem.h"
#include "toolkit/BgImageViewController.h"
#include "toolkit/BgToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "HostilePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <functional>

// Pictures dropped onto the window from a file manager or another program. The drag events go to
// the window as the window system hands them over, so Qt picks the widget under the pointer as it
// does for a real drag.
namespace {

using testsupport::encoded;

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

std::unique_ptr<QMimeData> mime(const char *type, const QByteArray &bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(type), bytes);
    return data;
}

std::unique_ptr<QMimeData> files(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString &path : paths)
        list.append(path.contains(u':') ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(list);
    return data;
}

// What the window answered to a drag and what it did with the drop.
struct Dragged {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

class DragDrop : public AppTest {
public:
    void SetUp() override
    {
        phoneScreen = MainScreen({320, 480}, 2.0);
        launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
    }

    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }
    PaintingViewController *painting() const { return app->paintingViewController(); }
    StampViewController *overlay() const { return app->stampViewController(); }
    StampToolViewController *stamps() const { return qobject_cast<StampToolViewController *>(toolkit()->stampToolViewController()); }
    BgToolViewController *bgPanel() const
    {
        return qobject_cast<BgToolViewController *>(toolkit()->bgToolViewController());
    }
    BgImageViewController *editor() const
    {
        return bgPanel() ? bgPanel()->bgImageViewController() : nullptr;
    }
    bool editorOpen() const { return editor() && toolkit()->modalViewController() == editor(); }

    // A drag that enters the window at a point, moves one point and is let go there.
    Dragged drag(const QMimeData &data, QPointF at,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, bool letGo = true)
    {
        QWindow *window = app->window()->windowHandle();
        Dragged result;
        QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        result.enterAccepted = enter.isAccepted();
        QDragMoveEvent move(at.toPoint(), actions, &data, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        result.moveAccepted = move.isAccepted();
        if (letGo) {
            QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &drop);
            result.dropAccepted = drop.isAccepted();
            result.dropAction = drop.dropAction();
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
        }
        QCoreApplication::processEvents();
        return result;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString banner() const
    {
        const QList<NotificationBanner *> banners =
            app->window()->findChildren<NotificationBanner *>();
        return banners.isEmpty() ? QString() : banners.last()->text();
    }
    void clearBanners() { qDeleteAll(app->window()->findChildren<NotificationBanner *>()); }

    bool placing() const { return overlay()->isPlacing() && overlay()->view()->isVisible(); }
    QSizeF placedSize() const
    {
        const QPixmap pixmap = overlay()->imageView()->pixmap();
        return QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    }
    QPointF centreOf(QWidget *widget) const
    {
        return widget->mapTo(app->window(), QRectF(widget->rect()).center().toPoint());
    }
};

// A picture dropped on the board opens the stamp placement centred where it was let go, as a
// copy; it is then fixed as one undoable stamp like a pasted one.
TEST_F(DragDrop, APictureDroppedOnTheBoardIsPlacedWhereItWasLetGo)
{
    const QString png =
        writeFile(QStringLiteral("leaf.png"), encoded(filled({40, 30}, Qt::green), "png"));
    const QString bmp =
        writeFile(QStringLiteral("sun.bmp"), encoded(filled({60, 20}, Qt::yellow), "bmp"));
    const QString notes = writeFile(QStringLiteral("notes.txt"), "just words");
    const struct {
        const char *name;
        std::function<std::unique_ptr<QMimeData>()> data;
        QSizeF placed;
    } cases[] = {
        {"a picture file", [&] { return files({png}); }, {20, 15}},
        {"picture data",
         [] {
             return mime("image/png", encoded(filled({8, 6}, Qt::red), "png"));
         },
         {4, 3}},
        {"several files: the first picture among them",
         [&] {
             return files({QStringLiteral("https://example.org/a.png"), notes, bmp, png});
         },
         {30, 10}},
        {"larger than the screen, scaled down",
         [] {
             return mime("image/jpeg", encoded(filled({1600, 400}, Qt::red), "jpeg"));
         },
         {320, 80}},
    };
    const QPointF at(100, 150);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearBanners();
        const std::unique_ptr<QMimeData> data = c.data();
        const Dragged dragged = drag(*data, at);
        EXPECT_TRUE(dragged.enterAccepted);
        EXPECT_TRUE(dragged.moveAccepted);
        EXPECT_TRUE(dragged.dropAccepted);
        EXPECT_EQ(dragged.dropAction, Qt::CopyAction) << "the dropped file stays where it was";
        ASSERT_TRUE(placing());
        EXPECT_EQ(toolkit()->toolState(), ToolkitViewController::ToolStateStamp);
        EXPECT_TRUE(stamps()->btnOk()->isVisible());
        EXPECT_EQ(placedSize(), c.placed);
        EXPECT_EQ(overlay()->boxFrame().center(), at);
        EXPECT_EQ(banner(), QString());
        stamps()->btnCancel()->click();
    }
    EXPECT_TRUE(QFile::exists(png));

    // With the toolkit hidden, the board reaches down to the bottom: a drop where the tool bar
    // stood is placed there, and the toolkit comes back for OK and Cancel.
    toolkit()->toggleView();
    QCoreApplication::processEvents();
    ASSERT_FALSE(toolkit()->toolView()->isVisible());
    const QPointF low(160, 465);
    const std::unique_ptr<QMimeData> lowData = files({png});
    EXPECT_TRUE(drag(*lowData, low).dropAccepted);
    ASSERT_TRUE(placing());
    EXPECT_EQ(overlay()->boxFrame().center(), low);
    EXPECT_TRUE(stamps()->btnOk()->isVisible());
    stamps()->btnCancel()->click();

    // Fixed with Return, it is one step: one undo takes it back.
    const QImage before = painting()->paintingAsShown();
    const std::unique_ptr<QMimeData> data = files({png});
    drag(*data, at);
    ASSERT_TRUE(placing());
    QTest::keyClick(app->window()->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(placing());
    const QImage after = painting()->paintingAsShown();
    EXPECT_EQ(after.pixelColor((at * 2).toPoint()), QColor(Qt::green));
    QTest::keyClick(app->window()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(painting()->paintingAsShown(), before);
}

// A large picture dropped decodes beside the window under the activity sign; it is placed where
// it was let go once decoded, shrunk to the screen, and the background editor takes it whole.
TEST_F(DragDrop, ALargePictureDecodesBesideTheWindow)
{
    QSemaphore gate;
    app->setPictureGate([&gate] { gate.acquire(); });
    const auto signShown = [this] { return visibleActivitySigns(app->window()) > 0; };
    // More pixels than are decoded at once, in a small file.
    const QString png =
        writeFile(QStringLiteral("wide.png"), encoded(filled({2400, 1200}, Qt::green), "png"));
    const std::unique_ptr<QMimeData> data = files({png});
    const QPointF at(100, 150);
    EXPECT_TRUE(drag(*data, at).dropAccepted);
    EXPECT_TRUE(app->isDecodingPicture());
    EXPECT_TRUE(signShown());
    EXPECT_FALSE(placing());
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->isDecodingPicture(); }, 10000));
    ASSERT_TRUE(placing());
    EXPECT_EQ(placedSize(), QSizeF(320, 160));
    EXPECT_EQ(overlay()->boxFrame().center(), at);
    EXPECT_FALSE(signShown());
    stamps()->btnCancel()->click();

    EXPECT_TRUE(drag(*data, centreOf(toolkit()->bgBtn())).dropAccepted);
    EXPECT_FALSE(editorOpen());
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->isDecodingPicture(); }, 10000));
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(editor()->imageView()->image().size(), QSize(2400, 1200));
    EXPECT_FALSE(placing());
    editor()->btnCancel()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toolkit()->modalViewController(); }));
}

// On the background tab, or on the background panel while it shows, a dropped picture opens the
// background editor with it; other controls of the toolkit take no drop, and nothing happens.
TEST_F(DragDrop, APictureDroppedOnTheBackgroundTabOrPanelOpensTheEditor)
{
    const QString png =
        writeFile(QStringLiteral("sky.png"), encoded(filled({30, 20}, Qt::cyan), "png"));
    const std::unique_ptr<QMimeData> data = files({png});

    const Dragged onTab = drag(*data, centreOf(toolkit()->bgBtn()));
    EXPECT_TRUE(onTab.dropAccepted);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(editor()->imageView()->image().size(), QSize(30, 20));
    EXPECT_FALSE(placing());
    editor()->btnCancel()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toolkit()->modalViewController(); }));

    toolkit()->bgAction();
    QCoreApplication::processEvents();
    ASSERT_TRUE(toolkit()->subToolView()->isVisible());
    const std::unique_ptr<QMimeData> data2 =
        mime("image/bmp", encoded(filled({12, 10}, Qt::blue), "bmp"));
    const Dragged onPanel = drag(*data2, centreOf(toolkit()->subToolView()));
    EXPECT_TRUE(onPanel.dropAccepted);
    ASSERT_TRUE(editorOpen());
    EXPECT_EQ(editor()->imageView()->image().size(), QSize(12, 10));
    // A screen in front takes no drops of pictures: the editor keeps its picture.
    const Dragged overEditor = drag(*data, QPointF(160, 240));
    EXPECT_FALSE(overEditor.dropAccepted);
    EXPECT_EQ(editor()->imageView()->image().size(), QSize(12, 10));
    editor()->btnCancel()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toolkit()->modalViewController(); }));

    // The brush tab and the panel of another tab are no place to drop on.
    toolkit()->paintAction();
    QCoreApplication::processEvents();
    for (QWidget *control :
         {static_cast<QWidget *>(toolkit()->paintBtn()), toolkit()->subToolView()}) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isVisible());
        const Dragged dragged = drag(*data, centreOf(control));
        EXPECT_TRUE(dragged.enterAccepted) << "the drag may still move on to the board";
        EXPECT_FALSE(dragged.moveAccepted);
        EXPECT_FALSE(dragged.dropAccepted);
        EXPECT_FALSE(placing());
        EXPECT_FALSE(editorOpen());
    }
}

// Drags the window cannot use are refused as they enter: no picture at all, or a source that
// only lets the file be moved (taking it would delete the user's file).
TEST_F(DragDrop, DragsWithoutAPictureOrThatOnlyMoveAreRefused)
{
    const QString png =
        writeFile(QStringLiteral("leaf.png"), encoded(filled({40, 30}, Qt::green), "png"));
    const struct {
        const char *name;
        std::function<std::unique_ptr<QMimeData>()> data;
        Qt::DropActions actions;
    } cases[] = {
        {"text",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setText(QStringLiteral("hello"));
             return data;
         },
         Qt::CopyAction},
        {"a web address", [] { return files({QStringLiteral("https://example.org/a.png")}); },
         Qt::CopyAction},
        {"a file that may only be moved", [&] { return files({png}); }, Qt::MoveAction},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMimeData> data = c.data();
        const Dragged dragged = drag(*data, QPointF(100, 150), c.actions);
        EXPECT_FALSE(dragged.enterAccepted);
        EXPECT_FALSE(dragged.dropAccepted);
        EXPECT_FALSE(placing());
        EXPECT_EQ(banner(), QString());
    }
    EXPECT_TRUE(QFile::exists(png));

    // A drag that leaves again changes nothing.
    const std::unique_ptr<QMimeData> data = files({png});
    const Dragged passing = drag(*data, QPointF(100, 150), Qt::CopyAction, false);
    EXPECT_TRUE(passing.moveAccepted);
    EXPECT_FALSE(placing());
}

// A hostile picture dropped as a file or as data, on the board or the background tab, is refused
// with the photo picker's message for it and changes nothing; among several files, the first
// one's reason is told when none is a picture.
TEST_F(DragDrop, HostilePicturesAreRefusedWithThePickersMessages)
{
    const QImage before = painting()->paintingAsShown();
    std::vector<QString> paths;
    for (const testsupport::HostilePicture &c : testsupport::hostilePictures()) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(dir.path());
        paths.push_back(path);
        std::vector<std::pair<const char *, std::unique_ptr<QMimeData>>> forms;
        forms.emplace_back("file", files({path}));
        // The same bytes as another program's picture data, where there are bytes to read.
        if (QFileInfo(path).isFile()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            forms.emplace_back("bytes", mime("image/png", file.readAll()));
        }
        for (const auto &[form, data] : forms) {
            SCOPED_TRACE(form);
            for (const QPointF at : {QPointF(100, 150), centreOf(toolkit()->bgBtn())}) {
                clearBanners();
                const Dragged dragged = drag(*data, at);
                EXPECT_TRUE(dragged.dropAccepted);
                EXPECT_FALSE(placing());
                EXPECT_FALSE(editorOpen());
                EXPECT_EQ(banner(), ImagePickerController::messageForFailure(c.failure));
            }
        }
    }
    ASSERT_GE(paths.size(), 2u);
    clearBanners();
    const std::unique_ptr<QMimeData> several = files({paths[0], paths[1]});
    drag(*several, QPointF(100, 150));
    EXPECT_FALSE(placing());
    EXPECT_EQ(banner(),
              ImagePickerController::messageForFailure(testsupport::hostilePictures()[0].failure));
    EXPECT_EQ(painting()->paintingAsShown(), before);
}

} // namespace
