#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "gallery/GalleryDetailViewController.h"
#include "gallery/GalleryImageView.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NotificationBanner.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GallerySaveWait.h"
#include "HostilePictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

// Pictures through the clipboard: Ctrl+C puts the painting on it, Ctrl+V places its picture as a
// stamp. Keys go in through the window system and the pictures through the application's real
// clipboard, as another program would leave them.
namespace {

using testsupport::encoded;
using testsupport::pixelAt;

QImage filled(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QMimeData *mime(const char *type, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(type), bytes);
    return data;
}

QMimeData *urls(const QList<QUrl> &list)
{
    auto *data = new QMimeData;
    data->setUrls(list);
    return data;
}

bool sameColor(const QImage &image, QPoint at, QColor color, int tolerance = 2)
{
    const QColor c = image.pixelColor(at);
    return std::abs(c.red() - color.red()) <= tolerance &&
           std::abs(c.green() - color.green()) <= tolerance &&
           std::abs(c.blue() - color.blue()) <= tolerance;
}

class Clipboard : public AppTest {
public:
    void SetUp() override
    {
        // Scale 2: the copied painting has twice the screen's points in pixels.
        phoneScreen = MainScreen({320, 480}, 2.0);
        launch();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->window()));
        QGuiApplication::clipboard()->clear();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        AppTest::TearDown();
        QGuiApplication::clipboard()->clear();
    }

    ToolkitViewController *toolkit() const { return app->toolkitViewController(); }
    PaintingViewController *painting() const { return app->paintingViewController(); }
    StampViewController *overlay() const { return app->stampViewController(); }
    StampToolViewController *stamps() const { return qobject_cast<StampToolViewController *>(toolkit()->stampToolViewController()); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app->window()->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void copy() { key(Qt::Key_C, Qt::ControlModifier); }
    void paste() { key(Qt::Key_V, Qt::ControlModifier); }

    // The text of the newest banner; empty when none showed.
    QString banner() const
    {
        const QList<NotificationBanner *> banners =
            app->window()->findChildren<NotificationBanner *>();
        return banners.isEmpty() ? QString() : banners.last()->text();
    }
    void clearBanners()
    {
        qDeleteAll(app->window()->findChildren<NotificationBanner *>());
    }

    // The picture on the clipboard as another program reads it: its PNG bytes.
    static QImage clipboardPng()
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data ? QImage::fromData(data->data(QStringLiteral("image/png")), "PNG") : QImage();
    }

    bool placing() const { return overlay()->isPlacing() && overlay()->view()->isVisible(); }

    // The size in points of the picture being placed.
    QSizeF placedSize() const
    {
        const QPixmap pixmap = overlay()->imageView()->pixmap();
        return QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    }
};

// Ctrl+C copies the painting as the board shows it, pixel for pixel, at whatever zoom, and leaves
// the zoom alone; a hidden background is not copied.
TEST_F(Clipboard, CopyTakesThePaintingAsShownAtItsOwnPixelSize)
{
    painting()->resetBgImageWithImage(filled({32, 48}, Qt::blue));
    painting()->zoomBy(1.25);
    QCoreApplication::processEvents();
    const float zoom = painting()->mScale();
    ASSERT_GT(zoom, 1.0f);

    copy();
    QImage copied = clipboardPng();
    ASSERT_EQ(copied.size(), QSize(640, 960));
    EXPECT_TRUE(sameColor(copied, {5, 5}, Qt::blue));
    EXPECT_TRUE(sameColor(copied, {635, 955}, Qt::blue));
    EXPECT_EQ(painting()->mScale(), zoom) << "copying does not move the board";
    EXPECT_EQ(banner(), QStringLiteral("已复制这幅画，可以粘贴到其他程序里。"));

    painting()->hideBgImage(true);
    copy();
    copied = clipboardPng();
    ASSERT_EQ(copied.size(), QSize(640, 960));
    EXPECT_TRUE(sameColor(copied, {320, 480}, Qt::white));
}

// A picture pasted is placed like a stamp and fixed as one undoable step, by Return or OK.
TEST_F(Clipboard, PastedPictureIsFixedAsOneUndoableStamp)
{
    const struct {
        const char *name;
        std::function<void(Clipboard &)> fix;
    } ways[] = {
        {"Return", [](Clipboard &t) { t.key(Qt::Key_Return); }},
        {"OK", [](Clipboard &t) { t.stamps()->btnOk()->click(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        const QImage before = painting()->paintingAsShown();
        QGuiApplication::clipboard()->setMimeData(
            mime("image/png", encoded(filled({40, 30}, Qt::green), "png")));
        paste();
        ASSERT_TRUE(placing());
        EXPECT_EQ(toolkit()->toolState(), ToolkitViewController::ToolStateStamp);
        EXPECT_TRUE(stamps()->btnOk()->isVisible());
        EXPECT_EQ(placedSize(), QSizeF(20, 15)) << "a pixel of the picture is a screen pixel";
        const QPointF centre = overlay()->boxFrame().center();

        way.fix(*this);
        EXPECT_FALSE(placing());
        EXPECT_FALSE(stamps()->btnOk()->isVisible());
        const QImage after = painting()->paintingAsShown();
        EXPECT_TRUE(sameColor(after, (centre * 2).toPoint(), Qt::green));

        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(painting()->paintingAsShown(), before) << "one undo takes the whole stamp";
    }
}

// Escape, Cancel and a change of tab discard the pasted picture without a trace.
TEST_F(Clipboard, PastedPictureIsDiscardedByEscapeCancelOrATabChange)
{
    const struct {
        const char *name;
        std::function<void(Clipboard &)> discard;
    } ways[] = {
        {"Escape", [](Clipboard &t) { t.key(Qt::Key_Escape); }},
        {"Cancel", [](Clipboard &t) { t.stamps()->btnCancel()->click(); }},
        {"tab change", [](Clipboard &t) { t.toolkit()->paintBtn()->click(); }},
    };
    const QImage before = painting()->paintingAsShown();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QGuiApplication::clipboard()->setMimeData(
            mime("image/jpeg", encoded(filled({40, 30}, Qt::red), "jpeg")));
        paste();
        ASSERT_TRUE(placing());
        way.discard(*this);
        QCoreApplication::processEvents();
        EXPECT_FALSE(placing());
        EXPECT_EQ(painting()->paintingAsShown(), before);
    }
    // Nothing was recorded: an undo has nothing to take back.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(painting()->paintingAsShown(), before);
}

// What the clipboard holds decides what Ctrl+V does: a picture in any form opens the placement
// (scaled down only when larger than the screen), anything else says there is nothing to paste.
TEST_F(Clipboard, PasteTakesPictureDataOrAPictureFileAndNothingElse)
{
    const QString file = dir.filePath(QStringLiteral("photo.bmp"));
    ASSERT_TRUE(filled({60, 20}, Qt::yellow).save(file));
    const QString noPicture = QStringLiteral("剪贴板里没有可以粘贴的图片。");
    const struct {
        const char *name;
        std::function<QMimeData *()> data;
        QSizeF placed; // empty: nothing placed
        QString message;
    } cases[] = {
        {"PNG bytes", [] { return mime("image/png", encoded(filled({40, 30}, Qt::red), "png")); },
         {20, 15}, {}},
        {"BMP bytes", [] { return mime("image/bmp", encoded(filled({8, 6}, Qt::red), "bmp")); },
         {4, 3}, {}},
        {"URL of a picture file", [file] { return urls({QUrl::fromLocalFile(file)}); }, {30, 10},
         {}},
        {"a web address first, then the file",
         [file] {
             return urls({QUrl(QStringLiteral("https://example.org/a.png")),
                          QUrl::fromLocalFile(file)});
         },
         {30, 10},
         {}},
        {"larger than the screen, kept in proportion",
         [] { return mime("image/png", encoded(filled({1600, 400}, Qt::red), "png")); },
         {320, 80},
         {}},
        {"the screen's own size, kept",
         [] { return mime("image/png", encoded(filled({640, 960}, Qt::red), "png")); },
         {320, 480},
         {}},
        {"text",
         [] {
             auto *data = new QMimeData;
             data->setText(QStringLiteral("hello"));
             return data;
         },
         {}, noPicture},
        {"empty clipboard", [] { return new QMimeData; }, {}, noPicture},
        {"a web address only",
         [] { return urls({QUrl(QStringLiteral("https://example.org/a.png"))}); }, {}, noPicture},
        {"a picture type the decoder does not read",
         [] { return mime("image/tiff", encoded(filled({4, 4}, Qt::red), "tiff")); }, {},
         ImagePickerController::messageForFailure(ImageDecoder::Failure::NotAPicture)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearBanners();
        QGuiApplication::clipboard()->setMimeData(c.data());
        paste();
        if (c.placed.isEmpty()) {
            EXPECT_FALSE(placing());
            EXPECT_EQ(banner(), c.message);
        } else {
            ASSERT_TRUE(placing());
            EXPECT_EQ(placedSize(), c.placed);
            EXPECT_EQ(overlay()->boxFrame().center(), QPointF(160, 240)) << "in the middle";
            EXPECT_EQ(banner(), QString());
            key(Qt::Key_Escape);
        }
    }
}

// A hostile picture, as bytes on the clipboard or as a file it names, is refused with the photo
// picker's message for it and changes nothing.
TEST_F(Clipboard, HostilePicturesAreRefusedWithThePickersMessages)
{
    const QImage before = painting()->paintingAsShown();
    QTemporaryDir files;
    for (const testsupport::HostilePicture &c : testsupport::hostilePictures()) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(files.path());
        std::vector<std::pair<const char *, QMimeData *>> forms = {
            {"file", urls({QUrl::fromLocalFile(path)})}};
        // The same bytes as another program's picture data, where there are bytes to read.
        if (QFileInfo(path).isFile()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            forms.push_back({"bytes", mime("image/png", file.readAll())});
        }
        for (const auto &[form, data] : forms) {
            SCOPED_TRACE(form);
            clearBanners();
            QGuiApplication::clipboard()->setMimeData(data);
            paste();
            EXPECT_FALSE(placing());
            EXPECT_EQ(banner(), ImagePickerController::messageForFailure(c.failure));
        }
    }
    EXPECT_EQ(painting()->paintingAsShown(), before);
}

// A large picture decodes beside the window under the activity sign: meanwhile the keyboard
// still works; the placement follows, shrunk to the screen as a small picture is. A large
// picture that turns out to be cut short is refused with the picker's message once decoded.
TEST_F(Clipboard, ALargePictureDecodesBesideTheWindow)
{
    QSemaphore gate;
    app->setPictureGate([&gate] { gate.acquire(); });
    const auto signShown = [this] { return visibleActivitySigns(app->window()) > 0; };
    const QImage before = painting()->paintingAsShown();
    painting()->canvasView()->drawDotWithUserAction(0, QPointF(50, 50));
    ASSERT_NE(painting()->paintingAsShown(), before);

    // More pixels than are decoded at once, in shades that show how it was shrunk.
    QImage large(2400, 1200, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&large);
        QLinearGradient shades(0, 0, 2400, 1200);
        shades.setColorAt(0, Qt::green);
        shades.setColorAt(0.5, Qt::magenta);
        shades.setColorAt(1, Qt::blue);
        painter.fillRect(large.rect(), shades);
    }
    const QByteArray largePng = encoded(large, "png");
    QGuiApplication::clipboard()->setMimeData(mime("image/png", largePng));
    paste();
    EXPECT_TRUE(app->isDecodingPicture());
    EXPECT_TRUE(signShown());
    EXPECT_FALSE(placing());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(painting()->paintingAsShown(), before) << "an undo while the picture decodes";
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->isDecodingPicture(); }, 10000));
    ASSERT_TRUE(placing());
    EXPECT_EQ(placedSize(), QSizeF(320, 160));
    // Shrunk beside the window exactly as the placement shrinks a picture itself.
    const QImage fitted = stamps()->fitToScreen(ImageDecoder::read(largePng).value());
    EXPECT_EQ(overlay()->imageView()->pixmap().toImage().convertToFormat(fitted.format()), fitted);
    EXPECT_EQ(overlay()->boxFrame().center(), QPointF(160, 240)) << "in the middle";
    EXPECT_FALSE(signShown());
    EXPECT_EQ(banner(), QString());
    key(Qt::Key_Escape);

    clearBanners();
    const QByteArray png = encoded(filled({3000, 2000}, Qt::red), "png");
    QGuiApplication::clipboard()->setMimeData(mime("image/png", png.left(png.size() / 2)));
    paste();
    EXPECT_TRUE(signShown());
    EXPECT_EQ(banner(), QString()) << "nothing is said before the picture has decoded";
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->isDecodingPicture(); }, 10000));
    EXPECT_EQ(banner(), ImagePickerController::messageForFailure(ImageDecoder::Failure::Incomplete));
    EXPECT_FALSE(placing());
    EXPECT_FALSE(signShown());
    EXPECT_EQ(painting()->paintingAsShown(), before);
}

// What is copied pastes back at the same size; in the gallery's detail Ctrl+C copies the painting
// shown there, and Ctrl+V pastes nothing under another screen.
TEST_F(Clipboard, GalleryDetailCopiesItsPaintingAndPastesNothing)
{
    painting()->resetBgImageWithImage(filled({640, 960}, Qt::magenta));
    copy();
    paste();
    ASSERT_TRUE(placing());
    EXPECT_EQ(placedSize(), QSizeF(320, 480));
    key(Qt::Key_Escape);

    testsupport::saveToGalleryAndWait(*app);
    painting()->resetBgImageWithImage(QImage());
    app->openGallery();
    auto *stack = qobject_cast<NavigationController *>(toolkit()->modalViewController());
    ASSERT_TRUE(stack);
    ASSERT_TRUE(QTest::qWaitFor([stack] { return stack->isAppeared(); }));
    auto *list = qobject_cast<GalleryViewController *>(stack->topViewController());
    ASSERT_TRUE(list && list->cellForRow(0));
    list->cellForRow(0)->buttons().value(0)->click();
    QCoreApplication::processEvents();
    auto *detail = qobject_cast<GalleryDetailViewController *>(stack->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(QTest::qWaitFor([detail] { return detail->isAppeared(); }));

    QGuiApplication::clipboard()->clear();
    copy();
    const QImage copied = clipboardPng();
    const QImage shown = detail->paintingView()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), shown.size());
    EXPECT_LE(testsupport::maxChannelDifference(copied.convertToFormat(shown.format()), shown), 1);
    EXPECT_TRUE(sameColor(copied, {copied.width() / 2, copied.height() / 2}, Qt::magenta));
    EXPECT_EQ(banner(), QStringLiteral("已复制这幅画，可以粘贴到其他程序里。"));

    paste();
    EXPECT_FALSE(placing());
}

} // namespace

// A text field in focus (the mail composer's, say) keeps Ctrl+C and Ctrl+V for its own text: the
// painting is neither copied over the text nor is a picture placed.
TEST_F(Clipboard, AFocusedTextFieldKeepsCopyAndPasteForItsText)
{
    auto *field = new QLineEdit(app->window());
    field->setText(QStringLiteral("朋友的地址"));
    field->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    field->selectAll();

    copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("朋友的地址"));
    EXPECT_TRUE(clipboardPng().isNull());
    EXPECT_TRUE(banner().isEmpty());

    QGuiApplication::clipboard()->setMimeData(
        mime("image/png", encoded(filled({40, 30}, Qt::green), "png")));
    field->setText(QStringLiteral("a"));
    field->end(false);
    paste();
    EXPECT_FALSE(placing());
    delete field;
}
