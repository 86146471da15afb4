/*
 * Tests the app's sharing to WeChat and Sina Weibo from end to end. The fixture writes the social
 * identifiers and the store short link into settings, marks both networks' schemes as installed on
 * the recording URL opener, and launches the app. Each test drives the app's upload, response and
 * openURL calls. It then reads back the URL handed to the opener, its query items, and the alert
 * sheets and banners found under the main window. The later tests start second processes against a
 * shared documents folder, start a scripted build with a URL already given, and point the system
 * opener at a temporary desktop registration of the weixin scheme.
 */
#include "AppProcess.h"
#include "AppTest.h"
#include "SocialTestSupport.h"

#include "app/AppDelegate.h"
#include "platform/SingleInstance.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/NotificationBanner.h"
#include "social/SocialSettings.h"
#include "social/WXApi.h"
#include "social/WeiboSDK.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace socialtest;

namespace {

// Written into settings as the WeChat app id; incoming WeChat URLs use it as their scheme, so the
// tests build them as kAppId followed by "://getreq" and the like, and outgoing ones carry it as
// the appid item.
const QString kAppId = QStringLiteral("wxd0a1b2c3");
// Written as the Weibo app key; incoming Weibo URLs have the scheme "wb" followed by this key, and
// outgoing ones carry it as the appkey item.
const QString kAppKey = QStringLiteral("2045436852");

// Fixture that fills settings and the opener before launch(), so the launched app starts with both
// networks set up and installed.
class AppSharing : public AppTest {
protected:
    void SetUp() override
    {
        prepareSettings();
        settings->setObject(kAppId, SocialSettings::WechatAppIdKey);
        settings->setObject(kAppKey, SocialSettings::WeiboAppKeyKey);
        // The short link is appended to the Weibo share text, as the Sina Weibo test checks at its
        // end.
        settings->setObject(QStringLiteral("https://example.com/vorla"),
                            SocialSettings::AppStoreShortLinkKey);
        // Both schemes count as installed, so uploads reach the opener instead of showing the
        // not-installed alert.
        opener.installed = {WXApi::Scheme, WeiboSDK::Scheme};
        launch();
    }

    // The last URL handed to an application, and its query.
    QUrl lastOpened() const { return opener.opened.isEmpty() ? QUrl() : opener.opened.last(); }
    QString item(const QString &key) const
    {
        // FullyDecoded turns percent escapes back into text, so file paths and Chinese text
        // compare as written; a missing key, or an empty lastOpened(), gives an empty string.
        return QUrlQuery(lastOpened()).queryItemValue(key, QUrl::FullyDecoded);
    }

    // Titles of every ActionSheet under the current app's window, in findChildren order; a sheet
    // that was never removed is still counted.
    QStringList alertTitles() const
    {
        QStringList titles;
        for (ActionSheet *sheet : app->window()->findChildren<ActionSheet *>())
            titles << sheet->title();
        return titles;
    }

    // Texts of the banners under the window; a test that needs a fresh count deletes the old
    // banners itself.
    QStringList bannerTexts() const
    {
        QStringList texts;
        for (NotificationBanner *banner : app->window()->findChildren<NotificationBanner *>())
            texts << banner->text();
        return texts;
    }

    // A reference, not a copy: it names the base class's urlOpener, the one the app uses, so
    // setting installed here changes what the app sees, and opened shows what it opened.
    RecordingUrlOpener &opener = urlOpener;
};

} // namespace

TEST_F(AppSharing, APendingWechatRequestIsAnsweredAndANewShareFollowsTheReturnToTheForeground)
{
    EXPECT_FALSE(app->wechatReq()) << "no request at launch";
    app->uploadToWechat();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(lastOpened().scheme(), QStringLiteral("weixin"));
    EXPECT_EQ(lastOpened().host(), QStringLiteral("sendreq"));
    EXPECT_EQ(item(QStringLiteral("appid")), kAppId);
    EXPECT_EQ(item(QStringLiteral("scene")), QStringLiteral("0"));
    EXPECT_EQ(item(QStringLiteral("text")), QStringLiteral("0"));

    // The picture and the thumbnail wait as files of this user's alone.
    const QString imagePath = item(QStringLiteral("image"));
    // The picture is read back as JPEG from its path, so it must already be on disk at 320 by 480
    // when the URL is handed over.
    const QImage picture(imagePath, "JPEG");
    EXPECT_EQ(picture.size(), QSize(320, 480));
    EXPECT_FALSE(QImage(item(QStringLiteral("thumb"))).isNull());
    const QFileInfo folder(QFileInfo(imagePath).absolutePath());
    // Masks out group read, other read and other execute; any of these bits set on the enclosing
    // folder fails the check.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    // WeChat asks for content: the row's call answers it.
    EXPECT_TRUE(
        app->openURL(QUrl(kAppId + QStringLiteral("://getreq")), NetworkSharing::WechatSource));
    // openURL returned true and stored the request, so respToWechat has something to answer.
    EXPECT_TRUE(app->wechatReq());
    app->respToWechat();
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(lastOpened().host(), QStringLiteral("sendresp"));
    EXPECT_FALSE(item(QStringLiteral("image")).isEmpty());
    // Unlike the send request, the answer carries no scene item.
    EXPECT_FALSE(QUrlQuery(lastOpened()).hasQueryItem(QStringLiteral("scene")));

    // Away and back: the request is over.
    app->window()->showMinimized();
    app->window()->showNormal();
    // Lets the minimize and the restore reach the app before the request flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->wechatReq());

    // A show request and WeChat's answers change nothing.
    EXPECT_TRUE(app->openURL(QUrl(kAppId + QStringLiteral("://showreq?title=x")),
                             NetworkSharing::WechatSource));
    // A resp URL from WeChat is taken (true), yet it stores no request and shows no banner, unlike
    // Weibo's responses in the status test.
    EXPECT_TRUE(app->openURL(QUrl(kAppId + QStringLiteral("://resp?errcode=-2")),
                             NetworkSharing::WechatSource));
    EXPECT_FALSE(app->wechatReq());
    EXPECT_TRUE(bannerTexts().isEmpty());
}

// The source and the scheme must both match: WeChat's scheme from the Weibo source, the same URL
// from an unknown source, and a wx scheme carrying another id are all refused.
TEST_F(AppSharing, IncomingUrlsGoByTheirSourceApplication)
{
    // WeChat's URL from any other source, or a URL for another app, is not taken.
    EXPECT_FALSE(
        app->openURL(QUrl(kAppId + QStringLiteral("://getreq")), NetworkSharing::WeiboSource));
    EXPECT_FALSE(app->openURL(QUrl(kAppId + QStringLiteral("://getreq")),
                              QStringLiteral("com.example.other")));
    EXPECT_FALSE(app->openURL(QUrl(QStringLiteral("wxother://getreq")), NetworkSharing::WechatSource));
    EXPECT_FALSE(app->wechatReq());

    EXPECT_FALSE(app->weiboReq());
    // Weibo's provide request sets only weiboReq; the two pending flags are kept apart.
    EXPECT_TRUE(app->openURL(
        QUrl(QStringLiteral("wb") + kAppKey + QStringLiteral("://request?type=provide")),
        NetworkSharing::WeiboSource));
    EXPECT_TRUE(app->weiboReq());
    EXPECT_FALSE(app->wechatReq());
}

TEST_F(AppSharing, SinaWeiboSendsTheShareTextWithThePictureAndAnswersARequest)
{
    app->uploadToWeibo();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(lastOpened().scheme(), QStringLiteral("sinaweibo"));
    EXPECT_EQ(lastOpened().host(), QStringLiteral("sendrequest"));
    EXPECT_EQ(item(QStringLiteral("appkey")), kAppKey);
    EXPECT_EQ(item(QStringLiteral("text")),
              QStringLiteral("哈哈 我刚创作了一张图片! 快来看看吧～～～  #沃拉画板# "
                             "https://example.com/vorla"));
    EXPECT_EQ(QImage(item(QStringLiteral("image")), "JPEG").size(), QSize(320, 480));

    // A provide request from the Weibo source must come before respToWeibo, which then answers
    // with sendresponse carrying an image.
    app->openURL(QUrl(QStringLiteral("wb") + kAppKey + QStringLiteral("://request?type=provide")),
                 NetworkSharing::WeiboSource);
    app->respToWeibo();
    EXPECT_EQ(lastOpened().host(), QStringLiteral("sendresponse"));
    EXPECT_FALSE(item(QStringLiteral("image")).isEmpty());
}

TEST_F(AppSharing, SinaWeiboStatusCodesShowTheirBanners)
{
    // Table of statusCode against the expected banner. Code 0 shows the success banner, -1 and -4
    // show none, and the other codes listed, including the non-number "x", show the failure
    // banner.
    const struct {
        const char *statusCode;
        const char *banner; // nullptr: none
    } cases[] = {
        {"0", "图片已分享至新浪微博!"}, {"-1", nullptr},          {"-4", nullptr},
        {"-2", "图片分享失败:("},       {"-3", "图片分享失败:("}, {"-99", "图片分享失败:("},
        {"7", "图片分享失败:("},        {"x", "图片分享失败:("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statusCode);
        // Banners left by the previous case are deleted so that each case counts only its own.
        for (NotificationBanner *banner : app->window()->findChildren<NotificationBanner *>())
            delete banner;
        const QUrl url(QStringLiteral("wb%1://response?type=send&statusCode=%2")
                           .arg(kAppKey, QLatin1String(c.statusCode)));
        EXPECT_TRUE(app->openURL(url, NetworkSharing::WeiboSource));
        if (c.banner)
            EXPECT_EQ(bannerTexts(), QStringList{QString::fromUtf8(c.banner)});
        else
            EXPECT_TRUE(bannerTexts().isEmpty());
    }
    // Answers of other kinds are not shown.
    EXPECT_TRUE(
        app->openURL(QUrl(QStringLiteral("wb%1://response?type=auth&statusCode=-2").arg(kAppKey)),
                     NetworkSharing::WeiboSource));
    // A type=auth response adds no banner, so only the failure banner left by the last case, "x",
    // remains: the count stays at 1.
    EXPECT_EQ(bannerTexts().size(), 1);
}

TEST_F(AppSharing, ANetworkWhoseApplicationIsMissingOrNotSetUpSaysSo)
{
    // With no scheme installed, both uploads open nothing and each shows its own alert, WeChat's
    // first, in the order of the calls.
    opener.installed.clear();
    app->uploadToWechat();
    app->uploadToWeibo();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(alertTitles(),
              (QStringList{
                  QStringLiteral("无法分享至微信：本机没有安装微信。请先安装微信，然后再试一次。"),
                  QStringLiteral("无法分享至新浪微博：本机没有安装新浪微博。"
                                 "请先安装新浪微博，然后再试一次。")}));
    // Nothing was written for an application that is not there.
    for (ActionSheet *sheet : app->window()->findChildren<ActionSheet *>()) {
        // Each sheet has a single OK button at index 0, and pressing it dismisses that sheet.
        ASSERT_TRUE(sheet->buttonAtIndex(0));
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("确定"));
        sheet->dismissWithClickedButtonIndex(0);
    }
    // Lets the dismissed sheets go before the app is torn down.
    QCoreApplication::processEvents();

    // Installed, but this app has no identifiers: the alert says so in words, and the log names
    // the settings.
    opener.installed = {WXApi::Scheme, WeiboSDK::Scheme};
    // reset destroys the running app, so launch() builds a new one with the identifier keys
    // removed from settings.
    app.reset();
    settings->removeObjectForKey(SocialSettings::WechatAppIdKey);
    settings->removeObjectForKey(SocialSettings::WeiboAppKeyKey);
    launch();
    {
        // Scoped in braces, so the capture covers just these two calls.
        const LogCapture log;
        app->uploadToWechat();
        // respToWeibo, and not only the upload, reports the missing key, so both the send path and
        // the answer path check the settings.
        app->respToWeibo();
        EXPECT_TRUE(log.contains(QStringLiteral("WechatAppId")));
        EXPECT_TRUE(log.contains(QStringLiteral("WeiboAppKey")));
    }
    // Still empty: nothing was opened in either half of the test.
    EXPECT_TRUE(opener.opened.isEmpty());
    // alertTitles reads the new app's window, so only the two sheets of this launch are listed.
    EXPECT_EQ(alertTitles(),
              (QStringList{QStringLiteral("无法分享至微信：本机的沃拉画板还没有设置好分享至微信"
                                          "所需的信息。请联系沃拉画板的提供者。"),
                           QStringLiteral("无法分享至新浪微博：本机的沃拉画板还没有设置好分享至"
                                          "新浪微博所需的信息。请联系沃拉画板的提供者。")}));
    // And the app takes no URL in their name.
    EXPECT_FALSE(
        app->openURL(QUrl(QStringLiteral("wb://request?type=provide")), NetworkSharing::WeiboSource));
}

// The fixture's app is the primary instance and holds the documents folder through SingleInstance.
// Each second process started with the same --documents hands its URL to it and exits with a
// status and a message on stderr, which the test checks.
TEST_F(AppSharing, AUrlGivenToASecondStartReachesTheRunningAppAndIsRoutedBySource)
{
    // This test's app is the running one: it holds the documents folder.
    const QString documents = dir.filePath(QStringLiteral("Running"));
    QDir().mkpath(documents);
    SingleInstance instance(documents);
    // Starting with the activate command must report Primary; otherwise another instance already
    // holds the folder, and the test stops.
    const Result<SingleInstance::Start, SingleInstance::Failure> started =
        instance.start({{SingleInstance::CommandKey, SingleInstance::ActivateCommand}});
    ASSERT_TRUE(started.ok()) << qPrintable(started.error());
    ASSERT_EQ(*started, SingleInstance::Start::Primary);
    // Messages that arrive at this instance are passed to the app's handleInstanceMessage.
    instance.setHandler(
        [this](const QJsonObject &message) { return app->handleInstanceMessage(message); });

    // Runs the executable with the shared folder plus the given arguments, and returns its exit
    // code and stderr text. qWaitFor keeps this process's events flowing while it waits, whereas a
    // blocking waitForFinished would leave the running app unable to answer.
    const auto start = [&](const QStringList &arguments) {
        QProcess second;
        second.start(QStringLiteral(VORLA_EXECUTABLE),
                     QStringList{QStringLiteral("--documents"), documents} + arguments);
        EXPECT_TRUE(second.waitForStarted(10000));
        // The running app answers from its event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
        return std::make_pair(second.exitCode(),
                              QString::fromLocal8Bit(second.readAllStandardError()));
    };

    // Minimized first, so the later check shows that the handled URL brings the window back up.
    app->window()->showMinimized();
    QCoreApplication::processEvents();
    const auto [status, message] =
        start({QStringLiteral("--open-url"), kAppId + QStringLiteral("://getreq"),
               QStringLiteral("--source"), NetworkSharing::WechatSource});
    EXPECT_EQ(status, 0) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("it took the URL"))) << message.toStdString();
    EXPECT_TRUE(app->wechatReq()) << "the request survives the window coming up";
    EXPECT_FALSE(app->window()->isMinimized());

    // Sina Weibo's request from Sina Weibo; WeChat's URL from another source changes nothing.
    start({QStringLiteral("--open-url"),
           QStringLiteral("wb") + kAppKey + QStringLiteral("://request?type=provide"),
           QStringLiteral("--source"), NetworkSharing::WeiboSource});
    EXPECT_TRUE(app->weiboReq());
    // applicationWillEnterForeground clears both pending requests, the WeChat one and the Weibo
    // one.
    app->applicationWillEnterForeground();
    EXPECT_FALSE(app->wechatReq());
    EXPECT_FALSE(app->weiboReq());
    // What is not taken is said so, with a status that is not success: a source the app takes
    // no URLs from, a URL its source's library does not take, and a URL far too long, which is
    // said at once, not after waiting for an answer.
    const struct {
        const char *name;
        QString url;
        QString source;
        int status;
        const char *said;
    } ignored[] = {
        {"unknown source", kAppId + QStringLiteral("://getreq"),
         QStringLiteral("com.example.other"), 2, "the URL was ignored"},
        {"URL not for the app", QStringLiteral("https://example.com/"), NetworkSharing::WechatSource,
         1, "did not take the URL"},
        {"100 KB URL", kAppId + QStringLiteral("://getreq?x=") + QString(100 * 1024, u'a'),
         NetworkSharing::WechatSource, 2, "too long"},
    };
    // 100 * 1024 = 102400 letters after x= make the third URL; its status must still come back
    // quickly.
    for (const auto &c : ignored) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const auto [status, said] =
            start({QStringLiteral("--open-url"), c.url, QStringLiteral("--source"), c.source});
        EXPECT_EQ(status, c.status) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("does not answer"))) << said.toStdString();
        // A 4000 ms bound: an answer that came only after a time-out would exceed it.
        EXPECT_LT(clock.elapsed(), 4000) << "answered without waiting for a time-out";
        // None of the refused URLs leaves a WeChat request behind.
        EXPECT_FALSE(app->wechatReq());
    }

    // The two options go together, and the URL must be one.
    const auto [alone, aloneMessage] =
        start({QStringLiteral("--open-url"), kAppId + QStringLiteral("://getreq")});
    // --open-url without --source exits with 2 and a message that names the missing option.
    EXPECT_EQ(alone, 2);
    EXPECT_TRUE(aloneMessage.contains(QStringLiteral("--source"))) << aloneMessage.toStdString();
    const auto [bad, badMessage] = start({QStringLiteral("--open-url"), QStringLiteral("no url"),
                                          QStringLiteral("--source"), NetworkSharing::WechatSource});
    // "no url" does not parse as a URL, so it is refused with status 2 as well.
    EXPECT_EQ(bad, 2);
}

// A URL given at the first start is held until launch has finished: the scripted build waits,
// prints its sharing state and quits, and its output must show a WeChat request only.
TEST(OpenUrlAtStart, AUrlThatStartsTheAppIsOpenedOnceItHasLaunched)
{
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("settings.ini"));
    {
        // The settings are written and synchronized inside this scope, so the file is complete
        // before the process reads it through --settings.
        UserDefaults settings(settingsPath);
        settings.setObject(kAppId, SocialSettings::WechatAppIdKey);
        ASSERT_TRUE(settings.synchronize());
    }
    AppProcess app(
        QStringLiteral(VORLA_SCRIPTED_EXECUTABLE),
        {.documents = dir.filePath(QStringLiteral("Documents")),
         .script = QStringLiteral("wait 100\nprint-sharing\nquit\n"),
         .arguments = {QStringLiteral("--settings"), settingsPath, QStringLiteral("--open-url"),
                       kAppId + QStringLiteral("://getreq"), QStringLiteral("--source"),
                       NetworkSharing::WechatSource}});
    ASSERT_TRUE(app.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(app.readAllStandardOutput());
    // The scripted build prints both flags, so the expected output shows the WeChat request taken
    // and no Weibo request.
    EXPECT_TRUE(output.contains(QStringLiteral("wechatReq=1 weiboReq=0"))) << output.toStdString();
}

TEST(SystemUrlOpener, AnApplicationIsThereWhenTheDesktopRegistersItForTheScheme)
{
    // With no xdg-mime the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime (Debian's xdg-utils, installed by scripts/setup) is missing";
    QTemporaryDir home;
    const QDir root(home.path());
    // Builds a data tree holding a desktop entry for the weixin scheme, and a config tree whose
    // mimeapps.list makes that entry the default handler.
    root.mkpath(QStringLiteral("data/applications"));
    root.mkpath(QStringLiteral("config"));
    QFile desktop(root.filePath(QStringLiteral("data/applications/fake-weixin.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Fake\nExec=/bin/true %u\n"
                  "MimeType=x-scheme-handler/weixin;\n");
    desktop.close();
    QFile list(root.filePath(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/weixin=fake-weixin.desktop\n");
    list.close();

    // Keeps the old values so they can be put back; an empty old value is treated as unset and
    // removed.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toLocal8Bit());
    // The opener is made after the variables point at the temporary tree, so only the fake weixin
    // registration exists for it.
    SystemUrlOpener opener;
    EXPECT_TRUE(opener.canOpenURL(QUrl(QStringLiteral("weixin://sendreq"))));
    EXPECT_FALSE(opener.canOpenURL(QUrl(QStringLiteral("sinaweibo://sendrequest"))));
    // A string with no scheme cannot be opened.
    EXPECT_FALSE(opener.canOpenURL(QUrl(QStringLiteral("no-scheme"))));
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_CONFIG_HOME", oldConfig);
    restore("XDG_DATA_HOME", oldData);
}
