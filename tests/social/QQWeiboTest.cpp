/*
 * Tests the QQ Weibo share screen against a LoopbackHttpServer whose URLs are written into
 * settings as the token and API addresses, with the authorize URL going to a recording opener. The
 * fixture writes the app key, the app secret and a redirect on a free loopback port, makes a red
 * picture and a blue thumbnail, and shows a host view. present() builds the controller over the
 * settings, a MemoryKeyring and the opener, gives it both images, presents it modally and waits
 * until it has appeared. The tests then play the browser returning to the redirect, read the
 * requests the server got and the keyring's contents, and press buttons with checked clicks or
 * touches.
 */
#include "SocialTestSupport.h"
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ViewController.h"
#include "social/QQWeiboAuthStore.h"
#include "social/QQWeiboViewController.h"
#include "social/SocialSettings.h"
#include "social/WeiboApi.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace socialtest;

namespace {

// The text expected in the message field when the screen opens, and in the content field of the
// upload.
const QString kShareText = QStringLiteral("哈哈 我刚创作了一张图片! 快来看看吧～～～  #沃拉画板#");

// Listens on port 0 so that the system picks a free port, then returns that port once the probe is
// destroyed; if listen fails, serverPort() gives 0.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class QQWeibo : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("prefs.ini")));
        // The redirect goes to a free loopback port, where the screen receives the browser's
        // return with the code.
        redirect = QStringLiteral("http://127.0.0.1:%1/callback").arg(freePort());
        settings->setObject(QStringLiteral("801234567"), SocialSettings::QQWeiboAppKeyKey);
        settings->setObject(QStringLiteral("app-secret"), SocialSettings::QQWeiboAppSecretKey);
        settings->setObject(redirect, SocialSettings::QQWeiboRedirectUriKey);
        // The token and API calls reach the loopback server and are recorded in server.requests;
        // the authorize URL is only handed to the opener, where authorizations() finds it by its
        // path.
        settings->setObject(server.url(QStringLiteral("/authorize")).toString(),
                            SocialSettings::QQWeiboAuthorizeUrlKey);
        settings->setObject(server.url(QStringLiteral("/token")).toString(),
                            SocialSettings::QQWeiboTokenUrlKey);
        settings->setObject(server.url(QStringLiteral("/api/")).toString(),
                            SocialSettings::QQWeiboApiUrlKey);
        // The solid red picture and the blue thumbnail tell the tests which image went where: the
        // thumbnail shows in the attachment view, and the picture is uploaded.
        picture = QImage(320, 480, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        thumb = QImage(72, 108, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(Qt::blue);
        // The host view must be exposed before presenting, so that focus, clicks and touches reach
        // the screen.
        host.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.view()));
    }

    void TearDown() override
    {
        // Dismissed before deletion. screen is a QPointer, so if a test already deleted it, the
        // pointer is null and delete does nothing. Removing the stored login keeps it out of the
        // next test.
        host.dismissModalViewControllerAnimated(false);
        delete screen;
        QQWeiboAuthStore::remove(keyring);
    }

    // Stores a login as JSON under QQWeiboAuthStore::Key, with the expiry as a string, the form
    // the store reads back.
    void storeLogin(const QString &expires)
    {
        keyring.secrets.insert(
            QQWeiboAuthStore::Key,
            QString::fromUtf8(QJsonDocument(QJsonObject{{"accessToken", "tok-stored"},
                                                        {"expires", expires},
                                                        {"openid", "oid-stored"}})
                                  .toJson()));
    }
    void storeValidLogin()
    {
        // Expiry one day (86400 s) ahead, printed with %f: 1700000000 now gives
        // "1700086400.000000".
        storeLogin(QString::asprintf("%f", double(QDateTime::currentSecsSinceEpoch() + 86400)));
    }

    // Builds a new screen on each call and keeps it in screen, so a test that presents twice
    // deletes the previous one first.
    QQWeiboViewController *present()
    {
        screen = new QQWeiboViewController(nullptr, *settings, keyring, opener);
        screen->setThumb(thumb);
        screen->setImage(picture);
        host.presentModalViewController(screen, false);
        // isAppeared becomes true once the view has appeared, which is when the first login may
        // start.
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isAppeared(); }));
        return screen;
    }

    // Only opened URLs whose path is /authorize count as logins.
    QList<QUrl> authorizations() const
    {
        QList<QUrl> found;
        for (const QUrl &url : opener.opened) {
            if (url.path() == QLatin1String("/authorize"))
                found << url;
        }
        return found;
    }

    QWidget *window() { return host.view()->window(); }

    // Clicks at the widget's centre through the window, after childAt shows that the point hits
    // the widget or one of its children; an overlay that covers the control fails the test instead
    // of taking the click.
    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        QCoreApplication::processEvents();
        const QPoint p = widget->mapTo(window(), widget->rect().center());
        QWidget *hit = window()->childAt(p);
        ASSERT_TRUE(hit == widget || widget->isAncestorOf(hit)) << "something covers the control";
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }

    // Like click, but with a touch press and release on the test touch device, and without the
    // cover check.
    void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        const QPoint p = widget->mapTo(window(), widget->rect().center());
        QTest::touchEvent(window()->windowHandle(), testsupport::touchDevice()).press(0, p);
        QTest::touchEvent(window()->windowHandle(), testsupport::touchDevice()).release(0, p);
        QCoreApplication::processEvents();
    }

    // The first ActionSheet under the screen's view; null while no sheet is up or no screen
    // exists.
    ActionSheet *sheet() const
    {
        return screen ? screen->view()->findChild<ActionSheet *>() : nullptr;
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
    std::unique_ptr<UserDefaults> settings;
    QString redirect;
    // A keyring held in memory whose secrets map the tests read and fill directly; broken makes
    // its writes fail.
    MemoryKeyring keyring;
    RecordingUrlOpener opener;
    ViewController host;
    // QPointer becomes null when the screen is deleted, so sheet() and TearDown never touch a
    // deleted object.
    QPointer<QQWeiboViewController> screen;
    QImage picture;
    QImage thumb;
};

} // namespace

TEST_F(QQWeibo, TheScreenShowsTheShareTextAndThumbnailAndCutsTheTextAt140Characters)
{
    storeValidLogin();
    present();
    EXPECT_EQ(screen->messageTextField()->toPlainText(), kShareText);
    EXPECT_EQ(screen->imgAttachment()->pixmap().toImage().pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_TRUE(screen->btnSend()->isEnabled());
    EXPECT_TRUE(screen->messageTextField()->hasFocus()) << "the keyboard is up for the text";
    EXPECT_TRUE(authorizations().isEmpty()) << "a valid login needs no other";
    // Send, cancel and the text field each carry an accessible name.
    for (QWidget *w : std::initializer_list<QWidget *>{screen->btnSend(), screen->btnCancel(),
                                                       screen->messageTextField()})
        EXPECT_FALSE(w->accessibleName().isEmpty());

    // Typing past the limit leaves exactly the first 140 characters.
    QPlainTextEdit *text = screen->messageTextField();
    text->selectAll();
    // After selecting all, 150 typed letters: the first replaces the selection, and the last ten
    // are dropped at the limit.
    QTest::keyClicks(text, QString(150, QLatin1Char('a')));
    EXPECT_EQ(text->toPlainText(), QString(140, QLatin1Char('a')));
    // A character outside the basic plane counts as one and is never split.
    QString faces;
    // 141 emoji, each two UTF-16 units long. The cut keeps 140 code points, which are the first
    // 280 units, so no surrogate pair is split.
    for (int i = 0; i < 141; ++i)
        faces += QString::fromUtf8("😀");
    text->setPlainText(faces);
    EXPECT_EQ(text->toPlainText().toUcs4().size(), 140);
    EXPECT_EQ(text->toPlainText(), faces.left(280));

    // Deleting everything disables send, a letter enables it again.
    text->selectAll();
    // Backspace over the whole selection empties the field.
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_FALSE(screen->btnSend()->isEnabled());
    // Tapping the disabled button sends nothing and shows no sending view.
    tap(screen->btnSend());
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(screen->sendingView()->isVisible());
    QTest::keyClicks(text, QStringLiteral("x"));
    EXPECT_TRUE(screen->btnSend()->isEnabled());
}

TEST_F(QQWeibo, AStoredLoginIsRestoredWithTheWholeSecondsOfItsExpiry)
{
    // The fraction is dropped on restore: "1400000000.500000" becomes 1400000000.0.
    storeLogin(QStringLiteral("1400000000.500000"));
    present();
    EXPECT_EQ(screen->wbapi()->expires(), 1400000000.0);
    EXPECT_EQ(screen->wbapi()->accessToken(), QStringLiteral("tok-stored"));
    EXPECT_EQ(screen->wbapi()->openid(), QStringLiteral("oid-stored"));
    EXPECT_FALSE(screen->wbapi()->isAuthValid()) << "2014 is past";
    host.dismissModalViewControllerAnimated(false);
    delete screen;

    // A login without all three values is not restored.
    keyring.secrets.insert(QQWeiboAuthStore::Key,
                           QStringLiteral(R"({"accessToken":"t","expires":"9999999999.0"})"));
    present();
    EXPECT_TRUE(screen->wbapi()->accessToken().isEmpty());
}

TEST_F(QQWeibo, TheLoginStartsOnceOnFirstAppearanceAgainOnSendAndEndsInTheKeyring)
{
    // With no stored login, the first appearance opens one authorization URL, and firstLoad is
    // false from then on.
    present();
    ASSERT_EQ(authorizations().size(), 1);
    EXPECT_EQ(screen->firstLoad(), false);
    // Appearing again does not start another.
    screen->view()->hide();
    screen->view()->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(authorizations().size(), 1);
    click(screen->btnSend());
    ASSERT_EQ(authorizations().size(), 2) << "send without a login logs in";
    EXPECT_FALSE(screen->sendingView()->isVisible());

    // The browser: the user agrees, and the service sends it back to our loopback address.
    const QUrlQuery asked(authorizations().last());
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("client_id")), QStringLiteral("801234567"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), redirect);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    // The token answer is set before the browser comes back, because the code exchange follows the
    // redirect.
    server.respond(200, R"({"access_token":"tok-new","expires_in":3600,"openid":"oid-new",)"
                        R"("token_type":"bearer"})");
    QUrl back(redirect);
    // The state from the authorize URL goes back unchanged, together with the code "the-code".
    back.setQuery(QStringLiteral("code=the-code&state=") +
                  asked.queryItemValue(QStringLiteral("state")));
    QNetworkAccessManager browser;
    // This GET plays the browser landing on the redirect address; the reply is kept alive while
    // the test waits.
    std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(back)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return keyring.secrets.contains(QQWeiboAuthStore::Key); }, 10000))
        << "the login was not kept";
    // The single server request is the token exchange, a form body that carries the code and the
    // client secret.
    ASSERT_EQ(server.requests.size(), 1);
    const QUrlQuery exchange(QString::fromUtf8(server.requests.at(0).body));
    EXPECT_EQ(exchange.queryItemValue(QStringLiteral("code")), QStringLiteral("the-code"));
    EXPECT_EQ(exchange.queryItemValue(QStringLiteral("client_secret")),
              QStringLiteral("app-secret"));

    const QJsonObject kept =
        QJsonDocument::fromJson(keyring.secrets.value(QQWeiboAuthStore::Key).toUtf8()).object();
    EXPECT_EQ(kept.value("accessToken").toString(), QStringLiteral("tok-new"));
    EXPECT_EQ(kept.value("openid").toString(), QStringLiteral("oid-new"));
    const double expires = kept.value("expires").toString().toDouble();
    // expires_in 3600 becomes now plus 3600 seconds, within a minute, stored with a ".000000"
    // fraction, so whole seconds only.
    EXPECT_NEAR(expires, double(QDateTime::currentSecsSinceEpoch() + 3600), 60.0);
    EXPECT_TRUE(kept.value("expires").toString().endsWith(QStringLiteral(".000000")));
    EXPECT_TRUE(screen->wbapi()->isAuthValid());
    // Nothing of it in the clear.
    settings->synchronize();
    QFile prefs(settings->filePath());
    if (prefs.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(prefs.readAll().contains("tok-new"));
    }
}

TEST_F(QQWeibo, TheUploadCarriesTextPictureAndLoginAndEndsWithTheSuccessSheet)
{
    storeValidLogin();
    // The answer is set before sending, since the only request of this test is the upload.
    server.respond(200, R"({"ret":0,"msg":"ok"})");
    present();
    tap(screen->btnSend());
    // While the upload runs, the sending view shows and send is disabled, so the picture cannot go
    // twice.
    EXPECT_TRUE(screen->sendingView()->isVisible());
    EXPECT_FALSE(screen->btnSend()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
    EXPECT_FALSE(screen->sendingView()->isVisible());

    ASSERT_EQ(server.requests.size(), 1);
    const HttpRequest &request = server.requests.at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/t/add_pic");
    // formFields splits the multipart body into its fields by name.
    const QMap<QString, FormField> fields = formFields(request);
    EXPECT_EQ(fields.value("format").body, "json");
    EXPECT_EQ(QString::fromUtf8(fields.value("content").body), kShareText);
    EXPECT_EQ(fields.value("access_token").body, "tok-stored");
    EXPECT_EQ(fields.value("openid").body, "oid-stored");
    EXPECT_EQ(fields.value("oauth_consumer_key").body, "801234567");
    ASSERT_TRUE(fields.contains("pic"));
    EXPECT_EQ(fields.value("pic").contentType, "image/jpeg");
    EXPECT_FALSE(fields.value("pic").fileName.isEmpty());
    const QImage sent = QImage::fromData(fields.value("pic").body, "JPEG");
    ASSERT_EQ(sent.size(), QSize(320, 480));
    // JPEG is lossy, so the centre of the red picture is checked with margins: red above 240,
    // green below 15.
    const QColor centre = sent.pixelColor(160, 240);
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green(), 15);
    EXPECT_FALSE(fields.contains("client_secret")) << "the secret stays out of API calls";

    ASSERT_EQ(sheet()->title(), QStringLiteral("图片已成功分享到腾讯微博!"));
    EXPECT_EQ(sheet()->buttonTitleAtIndex(0), QStringLiteral("确定"));
    // The success sheet has tag 1, and pressing its button dismisses the whole screen.
    EXPECT_EQ(sheet()->tag(), 1);
    click(sheet()->buttonAtIndex(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.modalViewController(); }));
}

TEST_F(QQWeibo, AFailedUploadShowsTheAlertAndA401ForgetsTheLogin)
{
    storeValidLogin();
    server.respond(500, "{}");
    present();
    click(screen->btnSend());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 10000));
    EXPECT_EQ(sheet()->title(), QStringLiteral("错误\n图片上传失败!"));
    EXPECT_EQ(sheet()->buttonTitleAtIndex(0), QStringLiteral("确定"));
    EXPECT_FALSE(screen->sendingView()->isVisible());
    EXPECT_TRUE(screen->btnSend()->isEnabled());
    EXPECT_TRUE(keyring.secrets.contains(QQWeiboAuthStore::Key)) << "a failure is not a logout";
    click(sheet()->buttonAtIndex(0));
    EXPECT_EQ(host.modalViewController(), screen.data()) << "the screen stays for another try";
    QCoreApplication::processEvents();

    // A 401 answer deletes the stored login and invalidates the session, unlike the 500 above.
    server.respond(401, R"({"ret":3,"errcode":36})");
    click(screen->btnSend());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 2 && sheet(); }, 10000));
    EXPECT_EQ(sheet()->title(), QStringLiteral("错误\n图片上传失败!"));
    EXPECT_FALSE(keyring.secrets.contains(QQWeiboAuthStore::Key));
    EXPECT_FALSE(screen->wbapi()->isAuthValid());
    click(sheet()->buttonAtIndex(0));
    QCoreApplication::processEvents();
    click(screen->btnSend());
    // The count is 1 because the valid stored login needed no authorization when the screen first
    // appeared.
    EXPECT_EQ(authorizations().size(), 1) << "the next send logs in again";
}

TEST_F(QQWeibo, WithoutItsSettingsTheScreenSaysSoAndTheLogNamesWhatIsMissing)
{
    const QString notSetUp = QStringLiteral("无法登录腾讯微博\n本机的沃拉画板还没有设置好分享至"
                                            "腾讯微博所需的信息。请联系沃拉画板的提供者。");
    {
        const LogCapture log;
        // With the secret and the redirect removed, the screen shows the not-set-up sheet on
        // appearing, names both keys in the log and opens no login.
        settings->removeObjectForKey(SocialSettings::QQWeiboAppSecretKey);
        settings->removeObjectForKey(SocialSettings::QQWeiboRedirectUriKey);
        present();
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->title(), notSetUp);
        EXPECT_TRUE(log.contains(QStringLiteral("QQWeiboAppSecret")));
        EXPECT_TRUE(log.contains(QStringLiteral("QQWeiboRedirectUri")));
        EXPECT_TRUE(opener.opened.isEmpty());
    }
    host.dismissModalViewControllerAnimated(false);
    delete screen;

    // An API address that would carry the token in the clear is refused.
    const LogCapture log;
    settings->setObject(QStringLiteral("app-secret"), SocialSettings::QQWeiboAppSecretKey);
    settings->setObject(redirect, SocialSettings::QQWeiboRedirectUriKey);
    // A plain http API address on another host is refused even with the secret and the redirect
    // restored.
    settings->setObject(QStringLiteral("http://example.com/api/"),
                        SocialSettings::QQWeiboApiUrlKey);
    present();
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), notSetUp);
    EXPECT_TRUE(log.contains(QStringLiteral("QQWeiboApiUrl")));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(QQWeibo, AFailedTokenExchangeIsShownAndTheNextSendLogsInAgain)
{
    const QString notFinished = QStringLiteral(
        "无法登录腾讯微博\n登录没有完成。请检查网络连接和浏览器，然后再点一次“发送”重试。");
    const QString tokenUrl = server.url(QStringLiteral("/token")).toString();
    // A freshly probed loopback port with nothing listening, so the token request cannot connect.
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/token").arg(freePort());
    const struct {
        const char *name;
        QString tokenUrl;
        int status;
        QByteArray body;
    } cases[] = {
        {"the service cannot be reached", unreachable, 200, "{}"},
        {"the service answers with an error status", tokenUrl, 500, "{}"},
        {"the answer carries no token", tokenUrl, 200, R"({"openid":"oid"})"},
    };
    // Each case clears the opened URLs, sets the token address and the answer, presents a new
    // screen, plays the browser's return, and expects the login-not-finished sheet; after that
    // sheet is dismissed, send opens a second authorization.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        opener.opened.clear();
        settings->setObject(c.tokenUrl, SocialSettings::QQWeiboTokenUrlKey);
        server.respond(c.status, c.body);
        present();
        ASSERT_EQ(authorizations().size(), 1);
        // The user agrees in the browser, which comes back to our loopback address.
        const QUrlQuery asked(authorizations().last());
        QUrl back(redirect);
        back.setQuery(QStringLiteral("code=the-code&state=") +
                      asked.queryItemValue(QStringLiteral("state")));
        QNetworkAccessManager browser;
        std::unique_ptr<QNetworkReply> page(browser.get(QNetworkRequest(back)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet() != nullptr; }, 15000))
            << "the failure reaches the screen";
        EXPECT_EQ(sheet()->title(), notFinished);
        EXPECT_FALSE(keyring.secrets.contains(QQWeiboAuthStore::Key));
        EXPECT_FALSE(screen->wbapi()->isAuthValid());
        click(sheet()->buttonAtIndex(0));
        QCoreApplication::processEvents();
        // Trying again is one tap away.
        EXPECT_TRUE(screen->btnSend()->isEnabled());
        click(screen->btnSend());
        EXPECT_EQ(authorizations().size(), 2) << "send starts a new login";
        // Each round removes its screen so that present() can build the next one.
        host.dismissModalViewControllerAnimated(false);
        delete screen;
    }
}

TEST_F(QQWeibo, WithoutAKeyringTheLoginIsKeptForTheRunOnly)
{
    // With a broken keyring, the store keeps the login in memory for this run: a second screen
    // restores it, and removeAuthData clears it so that load finds nothing.
    keyring.broken = true;
    present();
    screen->wbapi()->setAccessToken(QStringLiteral("tok-run"));
    screen->wbapi()->setOpenid(QStringLiteral("oid-run"));
    screen->wbapi()->setExpires(double(QDateTime::currentSecsSinceEpoch() + 600));
    // storeAuthData falls back to run-only storage and leaves keyring.secrets empty.
    screen->storeAuthData();
    EXPECT_TRUE(QQWeiboAuthStore::isRunOnly());
    EXPECT_TRUE(keyring.secrets.isEmpty());
    host.dismissModalViewControllerAnimated(false);
    delete screen;

    present();
    EXPECT_EQ(screen->wbapi()->accessToken(), QStringLiteral("tok-run"));
    EXPECT_TRUE(screen->wbapi()->isAuthValid());
    screen->removeAuthData();
    EXPECT_FALSE(QQWeiboAuthStore::load(keyring).has_value());
}

TEST(SystemKeyring, TheLoginGoesIntoTheSystemKeyringAndOutAgain)
{
    SystemKeyring keyring;
    // The key includes the process id, so that separate runs don't share an entry.
    const QString key = QStringLiteral("VorlaTest-%1").arg(QCoreApplication::applicationPid());
    // A failed write skips the test instead of failing it.
    if (const Result<> written = keyring.writePassword(key, QStringLiteral("secret-value"));
        !written)
        GTEST_SKIP() << "no system keyring answers here (" << written.error().toStdString()
                     << "); ctest runs this case again in a session bus with gnome-keyring";
    const Result<std::optional<QString>> stored = keyring.readPassword(key);
    // A failed read, or one that finds no value, compares as empty and fails the check.
    EXPECT_EQ(stored ? stored->value_or(QString()) : QString(), QStringLiteral("secret-value"));
    const Result<> deleted = keyring.deletePassword(key);
    EXPECT_TRUE(deleted.ok()) << deleted.error().toStdString();
    const Result<std::optional<QString>> gone = keyring.readPassword(key);
    // Reading a deleted key succeeds, with an empty optional.
    ASSERT_TRUE(gone.ok()) << "nothing stored is an answer: " << gone.error().toStdString();
    EXPECT_FALSE(gone->has_value());
    EXPECT_TRUE(keyring.deletePassword(key).ok()) << "removing what is not there is no failure";
}
