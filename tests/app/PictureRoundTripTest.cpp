// Every picture the app keeps and reads back covers the same points of the screen as the picture
// the user saw, at scale 1 and at scale 2: the backup's three pictures and its records, the
// gallery's entry files, and the pictures that leave the app by mail or into the photo library.

#include "app/AppDelegate.h"
#include "engine/CanvasEditor.h"
#include "gallery/GalleryDetailViewController.h"
#include "session/GalleryStore.h"
#include "painting/PaintingViewController.h"
#include "platform/MainScreen.h"
#include "platform/PhotoLibrary.h"
#include "platform/UserDefaults.h"
#include "platform/mail/MailComposeViewController.h"
#include "sharing/MoreToolViewController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GallerySaveWait.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Marks laid into the painting, in screen points. Each has a twin at half its coordinates,
// where a picture that lost its scale would show it instead.
enum class Look { Stroke, Background };
struct Mark {
    const char *name;
    QPointF at;
    Look look;
};
const Mark kBackground{"background mark", {250, 150}, Look::Background};
const Mark kOldStroke{"stroke in the history layer", {240, 300}, Look::Stroke};
const Mark kNewStroke{"newest stroke", {240, 400}, Look::Stroke};

bool looks(const QImage &image, QPoint pixel, Look look)
{
    if (!QRect(QPoint(0, 0), image.size()).contains(pixel))
        return false;
    const QColor c = image.pixelColor(pixel);
    if (c.alpha() < 200)
        return false;
    if (look == Look::Stroke)
        return c.red() > 190 && c.green() < 80 && c.blue() < 80;
    return c.blue() > 190 && c.red() < 80 && c.green() < 80;
}

// A picture as read back, and where a screen point lies in its pixels.
struct ReadBack {
    QImage image;
    std::function<QPointF(QPointF)> pixelOf;
};

// For pictures that cover the whole screen, whatever their pixel size.
ReadBack wholeScreen(const QImage &image, const MainScreen &screen)
{
    const qreal sx = image.width() / screen.width();
    const qreal sy = image.height() / screen.height();
    return {image, [sx, sy](QPointF p) { return QPointF(p.x() * sx, p.y() * sy); }};
}

class PictureRoundTrip : public AppFixture<::testing::TestWithParam<std::pair<qreal, qreal>>> {
public:
    void SetUp() override
    {
        const auto [height, scale] = GetParam();
        phoneScreen = MainScreen({320, height}, scale);
        qputenv("VORLA_PHOTOS", dir.filePath(QStringLiteral("Photos")).toLocal8Bit());
        // An account to mail through, so that the composer can be made; nothing is sent.
        prepareSettings().setObject(QStringLiteral("smtp.invalid"),
                                    QStringLiteral("MailSmtpServer"));
        settings->setObject(QStringLiteral("painter@example.com"), QStringLiteral("MailFrom"));
        launch();
    }

    void TearDown() override
    {
        AppFixture::TearDown();
        qunsetenv("VORLA_PHOTOS");
    }

    void launch()
    {
        TestApp::launch(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(canvas()->canvas().hasLayers());
    }

    PaintingViewController *painting() const { return app->paintingViewController(); }
    CanvasEditor *canvas() const { return painting()->canvasView(); }

    // A background as the background editor hands it over (the screen at its scale), then a
    // stroke that ends up in the history layer, nine dots and the newest stroke.
    void paintMarks()
    {
        const qreal scale = phoneScreen.scale();
        QImage bg((phoneScreen.bounds() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        bg.setDevicePixelRatio(scale);
        bg.fill(QColor(200, 200, 200));
        {
            QPainter p(&bg);
            p.fillRect(QRectF(200, 100, 100, 100), QColor(0, 0, 255));
        }
        painting()->resetBgImageWithImage(bg);

        app->resetBrushWithColor(Color(1, 0, 0, 1));
        app->resetBrushWithOpacity(100);
        app->resetBrushWithSize(int(20 * scale));
        auto stroke = [this](QPointF from, QPointF to) {
            canvas()->brushFrom(from, to);
            canvas()->handlePanEnd(0);
        };
        stroke({180, 300}, {300, 300});
        for (int i = 0; i < 9; ++i)
            stroke({20, 20.0 + i}, {21, 20.0 + i});
        stroke({180, 400}, {300, 400});
    }

    QImage newestFile(const QString &folder, const QString &pattern) const
    {
        const QFileInfoList files =
            QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QImage() : QImage(files.first().filePath());
    }
};

// Pictures kept in memory after a restart must also say the right size in points.
ReadBack inPoints(const QImage &image, const MainScreen &screen)
{
    EXPECT_EQ(QSizeF(image.size()) / image.devicePixelRatio(), screen.bounds())
        << "the picture's size in points";
    return wholeScreen(image, screen);
}

struct Row {
    const char *name;
    std::function<ReadBack(PictureRoundTrip &)> readBack;
    std::vector<Mark> shown;
    std::vector<Mark> notShown;
};

} // namespace

TEST_P(PictureRoundTrip, EveryKeptPictureComesBackOverTheSamePoints)
{
    paintMarks();
    ASSERT_TRUE(testsupport::saveToGalleryAndWait(*app));
    ASSERT_TRUE(painting()->saveToCameraRoll());
    ASSERT_TRUE(app->saveCurrentPainting());
    const QString entry = GalleryStore(documentsPath()).entries().value(0);
    ASSERT_FALSE(entry.isEmpty());

    // The mail from the painting screen's More panel, made before the restart.
    auto *more = qobject_cast<MoreToolViewController *>(
        app->toolkitViewController()->moreToolViewController());
    ASSERT_TRUE(more);
    more->displayComposerSheet();
    auto *composer = qobject_cast<MailComposeViewController *>(more->modalViewController());
    ASSERT_TRUE(composer) << "a composer for the SMTP account";
    ASSERT_EQ(composer->message().attachments.size(), 1);
    const QImage mailed = QImage::fromData(composer->message().attachments.first().data, "JPEG");
    more->dismissModalViewControllerAnimated(false);

    // Everything below is read after a restart, once the history has followed the picture.
    launch();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !painting()->isRestoringHistory(); }));
    using R = PictureRoundTrip;
    const GalleryStore gallery(documentsPath());
    const Row rows[] = {
        {"backup: painting",
         [](R &t) { return inPoints(t.canvas()->getCanvasImage(), t.phoneScreen); },
         {kOldStroke, kNewStroke},
         {}},
        {"backup: history layer",
         [](R &t) { return wholeScreen(t.canvas()->getHistoryLayerImg(), t.phoneScreen); },
         {kOldStroke},
         {kNewStroke}},
        {"backup: background",
         [](R &t) { return inPoints(t.painting()->bgImage(), t.phoneScreen); },
         {kBackground},
         {}},
        {"backup: painting over its background, as shown",
         [](R &t) { return inPoints(t.painting()->getCanvasImageWithBg(), t.phoneScreen); },
         {kBackground, kOldStroke, kNewStroke},
         {}},
        {"backup: undo record",
         [](R &t) {
             t.canvas()->undo();
             return inPoints(t.canvas()->getCanvasImage(), t.phoneScreen);
         },
         {kOldStroke},
         {kNewStroke}},
        {"backup: redo record",
         [](R &t) {
             t.canvas()->redo();
             return inPoints(t.canvas()->getCanvasImage(), t.phoneScreen);
         },
         {kOldStroke, kNewStroke},
         {}},
        {"gallery: entry painting",
         [&](R &) {
             return wholeScreen(gallery.painting(entry, phoneScreen.scale()), phoneScreen);
         },
         {kOldStroke, kNewStroke},
         {}},
        {"gallery: entry background",
         [&](R &) { return wholeScreen(gallery.background(entry), phoneScreen); },
         {kBackground},
         {}},
        {"gallery: thumbnail",
         [&](R &) {
             // The thumbnail shows 72 x 108 points of the screen's width; the tall screen is
             // cropped by 10 points at the top.
             const QImage thumb = gallery.thumbnail(entry, phoneScreen.scale());
             const qreal s = thumb.width() / 72.0;
             const qreal height = phoneScreen.height();
             const qreal h = height == 568 ? 128.0 : 108.0;
             const qreal top = height == 568 ? -10.0 : 0.0;
             return ReadBack{thumb, [=](QPointF p) {
                                 return QPointF(p.x() * 72.0 / 320.0 * s,
                                                (p.y() * h / height + top) * s);
                             }};
         },
         {kBackground, kNewStroke},
         {}},
        {"gallery: detail picture, mailed and saved from the detail",
         [&](R &) {
             return wholeScreen(
                 GalleryDetailViewController::createPaintingWithBgImage(
                     gallery.background(entry), gallery.painting(entry, phoneScreen.scale())),
                 phoneScreen);
         },
         {kBackground, kOldStroke, kNewStroke},
         {}},
        {"mailed JPEG",
         [&](R &) { return wholeScreen(mailed, phoneScreen); },
         {kBackground, kOldStroke, kNewStroke},
         {}},
        {"photo library",
         [](R &t) {
             return wholeScreen(t.newestFile(PhotoLibrary::folder(), QStringLiteral("*.png")),
                                t.phoneScreen);
         },
         {kBackground, kOldStroke, kNewStroke},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ReadBack back = row.readBack(*this);
        ASSERT_FALSE(back.image.isNull());
        for (const Mark &mark : row.shown) {
            const QPoint at = back.pixelOf(mark.at).toPoint();
            const QPoint twin = back.pixelOf(mark.at / 2).toPoint();
            EXPECT_TRUE(looks(back.image, at, mark.look)) << mark.name << " missing at " << at.x()
                                                         << "," << at.y();
            EXPECT_FALSE(looks(back.image, twin, mark.look))
                << mark.name << " shrunk to " << twin.x() << "," << twin.y();
        }
        for (const Mark &mark : row.notShown)
            EXPECT_FALSE(looks(back.image, back.pixelOf(mark.at).toPoint(), mark.look))
                << mark.name << " should not be in this picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PictureRoundTrip,
                         ::testing::Values(std::pair<qreal, qreal>{480, 1},
                                           std::pair<qreal, qreal>{568, 2}),
                         [](const auto &info) {
                             return QStringLiteral("Scale%1").arg(info.param.second).toStdString();
                         });
