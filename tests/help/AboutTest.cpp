/*
 * Drives AboutViewController end to end against loopback HTTP servers and checks what the user
 * sees: the loaded page, the failure notice with its picture, and the activity spinner while
 * loading. The fixture builds each screen on a 320-wide layout with a per-test cache folder, shows
 * it, waits for loadFinished and keeps the screen alive until TearDown. The tests cover a cached
 * page shown once the server is gone, each way a load ends in the notice, a body that never ends,
 * links that go to the system handler or load inside, leaving during a load, and which pictures
 * the page document may fetch.
 */
#include "help/AboutPageDocument.h"
#include "help/AboutViewController.h"
#include "platform/ui/ActivityView.h"

#include "platform/MainScreen.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

namespace {

// Receives the addresses the app hands to the system to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL given to the handler, in arrival order; its size tells a test whether a link left
    // the app.
    QList<QUrl> opened;
public slots:
    // Its name must match the slot string given to QDesktopServices::setUrlHandler, which calls it
    // by name.
    void open(const QUrl &url) { opened << url; }
};

// Where the link to href sits in the browser's viewport.
QPoint anchorPoint(QTextBrowser *browser, const QString &href)
{
    // Returns a point for the first fragment whose character format links to href, in viewport
    // coordinates, ready for mouse or touch events on browser->viewport().
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            // One character past the fragment start puts the cursor between the link's first and
            // second characters, so the rect's centre lies over link text.
            cursor.setPosition(fragment.position() + 1);
            return browser->cursorRect(cursor).center();
        }
    }
    // A point outside the viewport when no fragment links to href, so an event sent there reaches
    // no link.
    return {-1, -1};
}

// Encodes a solid-colour image of the given size as PNG bytes, used as the picture bodies the test
// servers send.
QByteArray png(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// A relative link that should load inside the screen, and an absolute link on the host that open()
// sets as the store host.
const QByteArray kAboutPage =
    "<html><body><h1>沃拉工作室</h1><p><a href=\"/second\">更多作品</a></p>"
    "<p><a href=\"https://store.example.net/app/42\">去商店</a></p></body></html>";

// The width 320 is what the notice's centring checks compute with.
const MainScreen kTallScreen({320, 568}, 1.0);

class About : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A page as a static web server sends it: no lifetime, only its date.
        server.setPage(QStringLiteral("/about"),
                       {kAboutPage, "Last-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\n"});
        server.setPage(QStringLiteral("/second"), {"<html><body><p>第二页</p></body></html>"});
        // The body is the 12 bytes of "<html><body>" plus MaxPageBytes letters, so it is 12 bytes
        // over the controller's bound.
        server.setPage(QStringLiteral("/huge"),
                       {"<html><body>" + QByteArray(AboutViewController::MaxPageBytes, 'a')});
        // Every address a test uses comes from this port, so a test cannot go on without it.
        ASSERT_TRUE(server.listen());
    }
    void TearDown() override
    {
        // Destroys the screens while the server and cache folder they use still exist.
        screens.clear();
        // The handler points at this fixture's catcher, which is destroyed with the fixture, so it
        // is removed after every test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // A new about screen on the address, shown, once it has loaded or failed.
    AboutViewController *open(const QUrl &url)
    {
        auto screen = std::make_unique<AboutViewController>();
        screen->setScreen(kTallScreen);
        // Every screen of one test shares this folder, which is how a later screen can find a page
        // an earlier one fetched.
        screen->setCacheDirectory(cache.path());
        screen->setAboutUrl(url);
        // Links on this host are the ones expected to go to QDesktopServices instead of loading
        // inside.
        screen->setStoreHost(QStringLiteral("store.example.net"));
        QSignalSpy finished(screen.get(), &AboutViewController::loadFinished);
        QWidget *view = screen->view();
        view->show();
        // When show() leaves the screen in any state but Loading there is nothing to wait for; a
        // loading screen must show the spinner label first, then finish within 10 s.
        if (screen->state() == AboutViewController::State::Loading) {
            EXPECT_EQ(ActivityView::currentActivityView(view)->labelText(),
                      QStringLiteral("正在加载网页"));
            EXPECT_TRUE(finished.wait(10000));
        }
        // The fixture owns the screen, so the returned raw pointer stays valid until TearDown.
        screens.push_back(std::move(screen));
        return screens.back().get();
    }

    static void expectPageShown(AboutViewController *screen, const QString &text)
    {
        EXPECT_EQ(screen->state(), AboutViewController::State::Loaded);
        EXPECT_TRUE(screen->webView()->isVisible());
        EXPECT_TRUE(screen->webView()->toPlainText().contains(text));
        EXPECT_EQ(ActivityView::currentActivityView(screen->view()), nullptr);
        EXPECT_EQ(screen->noticeLabel(), nullptr);
    }

    static void expectNotice(AboutViewController *screen)
    {
        EXPECT_EQ(screen->state(), AboutViewController::State::Failed);
        EXPECT_FALSE(screen->webView()->isVisible());
        EXPECT_EQ(ActivityView::currentActivityView(screen->view()), nullptr) << "spinner gone";
        QLabel *label = screen->noticeLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), QStringLiteral("网络连接失败，请稍后再试！"));
        // Centred on the 320-wide screen: x = (320 - 200) / 2 = 60, at y 210, 200 by 30.
        EXPECT_EQ(label->geometry(), QRect((320 - 200) / 2, 210, 200, 30));
        // The text reads on the light gray: its strokes are at least 4.5 times as dark.
        const QImage shot = label->grab().toImage();
        // The darkest pixel of the grabbed label stands for the text strokes.
        int darkest = 255;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        // Turns an 8-bit gray level into relative luminance with the sRGB curve: linear up to
        // 0.03928, a 2.4 power above.
        const auto luminance = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        // luminance(170) is about 0.402, so the ratio reaches 4.5 only when the stroke's luminance
        // is at most about 0.050, a gray of roughly 63 or darker.
        EXPECT_GE((luminance(170) + 0.05) / (luminance(darkest) + 0.05), 4.5) << darkest;
        QLabel *picture = screen->noticeImageView();
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->pixmap().isNull());
        EXPECT_EQ(picture->y(), 80);
        // The picture is 80 pixels from the top and centred horizontally whatever its width.
        EXPECT_EQ(picture->x(), (320 - picture->width()) / 2);
        const QImage background = screen->view()->grab().toImage();
        // (5, 5) lies above both the picture and the label, so it samples the view's own
        // background.
        EXPECT_EQ(background.pixelColor(5, 5), QColor(170, 170, 170)) << "light gray";
    }

    UrlCatcher catcher;
    // Removed with the fixture, so no test sees pages cached by another.
    QTemporaryDir cache;
    LoopbackHttpServer server;
    std::vector<std::unique_ptr<AboutViewController>> screens;
};

} // namespace

// The second screen opens the same URL after the server is closed, so its page can only come from
// the shared cache folder.
TEST_F(About, LoadsThePageThenShowsItFromTheCacheWithTheServerGone)
{
    expectPageShown(open(server.url(QStringLiteral("/about"))), QStringLiteral("沃拉工作室"));
    EXPECT_EQ(server.requests(QStringLiteral("/about")), 1);

    // close() also aborts open connections; the port is kept, so the URL below matches the cached
    // one.
    server.close();
    expectPageShown(open(server.url(QStringLiteral("/about"))), QStringLiteral("沃拉工作室"));
}

TEST_F(About, ShowsTheNoticeWhenNothingCanBeLoaded)
{
    const struct {
        const char *name;
        QUrl url;
        bool closeServer;
    } cases[] = {
        {"server gone, nothing cached", server.url(QStringLiteral("/about")), true},
        {"page missing", server.url(QStringLiteral("/nothing")), false},
        {"no address set", QUrl(), false},
        {"not a web address", QUrl(QStringLiteral("file:///etc/hostname")), false},
        {"a page larger than the bound", server.url(QStringLiteral("/huge")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The page was never fetched in this fixture, so neither the server nor the cache can
        // supply it.
        if (c.closeServer)
            server.close();
        expectNotice(open(c.url));
        // Listens again on the same port so the later cases reach the server.
        if (c.closeServer) {
            ASSERT_TRUE(server.listen());
        }
    }
}

TEST_F(About, APageThatNeverEndsStopsAtTheBoundWithTheNotice)
{
    // No length announced: the body streams on until the reader stops it.
    QTcpServer endless;
    ASSERT_TRUE(endless.listen(QHostAddress::LocalHost));
    QObject::connect(&endless, &QTcpServer::newConnection, &endless, [&endless] {
        QTcpSocket *socket = endless.nextPendingConnection();
        // No Content-Length with Connection: close means the body only ends when the connection
        // does.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'a');
        // Parented to the socket, so the timer goes with it; the lambda's context is the socket
        // too.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, chunk] {
            // Adds 64 KiB every millisecond while under 1 MiB is queued, keeping the stream
            // endless without a queue that grows without limit.
            if (socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesToWrite() < 1024 * 1024)
                socket->write(chunk);
        });
        timer->start(1);
    });
    AboutViewController *screen =
        open(QUrl(QStringLiteral("http://127.0.0.1:%1/about").arg(endless.serverPort())));
    expectNotice(screen);
}

TEST_F(About, AStoreLinkLeavesTheAppAndOtherLinksOpenInside)
{
    // Sends https URLs given to QDesktopServices::openUrl to catcher.open, so the test sees what
    // leaves the app.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    AboutViewController *screen = open(server.url(QStringLiteral("/about")));
    QTextBrowser *browser = screen->webView();
    screen->view()->resize(320, 524);

    const QPoint store = anchorPoint(browser, QStringLiteral("https://store.example.net/app/42"));
    // The store link must reach the handler exactly once and leave the current page in place.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, store);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.at(0), QUrl(QStringLiteral("https://store.example.net/app/42")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("沃拉工作室")));

    // A finger taps the other link, as the mouse would.
    QSignalSpy finished(screen, &AboutViewController::loadFinished);
    const QPoint other = anchorPoint(browser, QStringLiteral("/second"));
    QPointingDevice *device = testsupport::touchDevice();
    // A press and release at one point make a tap; the relative link resolves against the page's
    // address to the server's /second.
    QTest::touchEvent(browser->viewport(), device).press(0, other);
    QTest::touchEvent(browser->viewport(), device).release(0, other);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(server.requests(QStringLiteral("/second")), 1);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("第二页")));
    // The count staying at 1 shows the tapped link did not leave the app.
    EXPECT_EQ(catcher.opened.size(), 1);
}

TEST_F(About, LeavingWhileThePageLoadsEndsTheLoadQuietly)
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // No cache folder here, and the silent server never replies, so the load stays open.
    auto screen = std::make_unique<AboutViewController>();
    screen->setScreen(kTallScreen);
    screen->setAboutUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/about").arg(silent.serverPort())));
    screen->view()->show();
    // Waits for the connection so the request is surely in flight before the checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }));
    EXPECT_EQ(screen->state(), AboutViewController::State::Loading);
    EXPECT_NE(ActivityView::currentActivityView(screen->view()), nullptr);
    // The pending reply is a child of the screen's network manager; its request carries a 30 s
    // transfer timeout and a preference for cached data.
    auto *reply = screen->networkAccessManager()->findChild<QNetworkReply *>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->request().transferTimeout(), 30000);
    EXPECT_EQ(reply->request().attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
              int(QNetworkRequest::PreferCache));
    QSignalSpy finished(screen.get(), &AboutViewController::loadFinished);
    // Destroying the screen mid-load must not emit loadFinished; processEvents lets any posted
    // event run before counting.
    screen.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(About, ThePagesPicturesComeOnlyFromItsOwnSiteAndWithinBounds)
{
    // Another port counts as another site; its picture must never be requested.
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    other.setPage(QStringLiteral("/pic.png"), {png({40, 40}, Qt::blue), {}, "image/png"});
    QTemporaryDir local;
    const QString localPicture = local.filePath(QStringLiteral("red.png"));
    QFile file(localPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png({40, 40}, Qt::red));
    file.close();
    server.setPage(QStringLiteral("/pic.png"), {png({60, 60}, Qt::red), {}, "image/png"});
    // 1024 bytes more than AboutPageDocument::MaxResourceBytes.
    server.setPage(QStringLiteral("/huge.png"),
                   {QByteArray(AboutPageDocument::MaxResourceBytes + 1024, 'x'), {}, "image/png"});
    // 2500 × 2000 = 5,000,000 pixels, which the test expects to be refused.
    server.setPage(QStringLiteral("/wide.png"), {png({2500, 2000}, Qt::green), {}, "image/png"});

    const struct {
        const char *name;
        QString src;
        QUrl url;
        bool shown;
    } pictures[] = {
        {"the page's own picture", QStringLiteral("pic.png"),
         server.url(QStringLiteral("/pic.png")), true},
        {"more bytes than a picture may have", QStringLiteral("/huge.png"),
         server.url(QStringLiteral("/huge.png")), false},
        {"more pixels than a picture may have", QStringLiteral("wide.png"),
         server.url(QStringLiteral("/wide.png")), false},
        {"another site's picture", other.url(QStringLiteral("/pic.png")).toString(),
         other.url(QStringLiteral("/pic.png")), false},
        {"a local file", QUrl::fromLocalFile(localPicture).toString(),
         QUrl::fromLocalFile(localPicture), false},
        {"a device", QStringLiteral("file:///dev/zero"), QUrl(QStringLiteral("file:///dev/zero")),
         false},
    };
    // Sources resolve against /pictures/index.html: pic.png and wide.png become /pictures/pic.png
    // and /pictures/wide.png, while /huge.png stays at the root, so the pages set just below serve
    // those paths.
    QByteArray html = "<html><body><h1>沃拉工作室</h1>";
    for (const auto &p : pictures)
        html += "<p><img src=\"" + p.src.toUtf8() + "\"></p>";
    server.setPage(QStringLiteral("/pictures/index.html"), {html + "</body></html>"});
    server.setPage(QStringLiteral("/pictures/pic.png"), {png({60, 60}, Qt::red), {}, "image/png"});
    server.setPage(QStringLiteral("/pictures/wide.png"),
                   {png({2500, 2000}, Qt::green), {}, "image/png"});

    AboutViewController *screen = open(server.url(QStringLiteral("/pictures/index.html")));
    expectPageShown(screen, QStringLiteral("沃拉工作室"));
    AboutPageDocument *document = screen->document();
    // Waits until each same-site picture was requested once and no fetch is left, so the checks
    // see final results.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server.requests(QStringLiteral("/pictures/pic.png")) == 1 &&
                   server.requests(QStringLiteral("/huge.png")) == 1 &&
                   server.requests(QStringLiteral("/pictures/wide.png")) == 1 &&
                   document->pendingFetches() == 0;
        },
        10000));
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.name);
        // Resolves src against the document's base, giving the key the picture is looked up by.
        const QUrl url = document->baseUrl().resolved(QUrl(p.src));
        const QVariant resource = document->resource(QTextDocument::ImageResource, url);
        EXPECT_EQ(!resource.value<QImage>().isNull(), p.shown);
    }
    EXPECT_EQ(other.requests(QStringLiteral("/pic.png")), 0) << "another site is never asked";

    // The picture is on screen.
    QCoreApplication::processEvents();
    const QImage shot = screen->webView()->viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    // The allowed red picture has 60 × 60 = 3600 pixels; the 40 × 40 local red file could give at
    // most 1600, so 2500 red pixels show the page's own picture is drawn.
    EXPECT_GE(red, 50 * 50) << "the page's own picture is shown";
}

#include "AboutTest.moc"
