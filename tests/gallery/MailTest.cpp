/*
 * Mails a gallery painting end to end: a Python aiosmtpd server on loopback receives the message,
 * and Python's email package reads it back as JSON for the checks. The Mail fixture launches the
 * app. chooseEmail opens the gallery, clicks the first thumbnail and picks the second button of
 * the detail's action sheet, and TearDown kills the server process if it is still running. The
 * main test walks the composer through a missing recipient, a missing password, a wrong password
 * and then the right one. It then checks where the password is kept and how the received message
 * and its JPEG attachment are built. Another test shows the email choice doing nothing without an
 * account or a mail client, and a plain test checks account parsing and header encoding.
 */
#include "app/AppDelegate.h"
#include "gallery/GalleryDetailViewController.h"
#include "session/GalleryStore.h"
#include "gallery/GalleryViewController.h"
#include "gallery/PaintingCell.h"
#include "platform/UserDefaults.h"
#include "platform/keyring/Keyring.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/mail/SmtpSender.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "toolkit/ToolkitViewController.h"

#include "AppTest.h"
#include "GalleryFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace gallerytest;

namespace {

// A real SMTP server on a free loopback port (aiosmtpd) that takes one message, which must
// log in with the given name and password, writes it to a file and ends; it gives up after
// a minute.
const char *const kServer = R"PY(
import asyncio, sys
from aiosmtpd.smtp import SMTP, AuthResult

out, user, password = sys.argv[1], sys.argv[2], sys.argv[3]

class Handler:
    def __init__(self):
        self.done = asyncio.Event()
    async def handle_DATA(self, server, session, envelope):
        with open(out, "wb") as f:
            f.write(envelope.original_content or envelope.content)
        self.done.set()
        return "250 OK"

def check(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user.encode() and auth_data.password == password.encode()
    # handled=False: the server itself answers a refusal with 535.
    return AuthResult(success=ok, handled=False)

async def main():
    handler = Handler()
    loop = asyncio.get_running_loop()
    srv = await loop.create_server(
        lambda: SMTP(handler, authenticator=check, auth_required=True, auth_require_tls=False),
        "127.0.0.1", 0)
    print("PORT", srv.sockets[0].getsockname()[1], flush=True)
    try:
        await asyncio.wait_for(handler.done.wait(), 60)
    except asyncio.TimeoutError:
        sys.exit(3)
    await asyncio.sleep(0.2)
    srv.close()

asyncio.run(main())
)PY";

// Reads the message back with Python's email package.
const char *const kReader = R"PY(
import json, sys
from email import policy
from email.parser import BytesParser

msg = BytesParser(policy=policy.default).parse(open(sys.argv[1], "rb"))
html = msg.get_body(preferencelist=("html",))
attachments = []
for part in msg.iter_attachments():
    attachments.append({"filename": part.get_filename(), "type": part.get_content_type()})
    open(sys.argv[2], "wb").write(part.get_payload(decode=True))
print(json.dumps({
    "subject": msg["subject"],
    "from": str(msg["from"]),
    "to": str(msg["to"]),
    "multipart": msg.get_content_type(),
    "html": html.get_content() if html is not None else None,
    "attachments": attachments,
}))
)PY";

// A Python that has aiosmtpd; empty when there is none.
QString pythonWithAiosmtpd()
{
    // /usr/bin/python3 is tried first, then whatever findProgram finds for python3. A candidate
    // counts only if importing aiosmtpd exits normally with code 0 within 20 s.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"),
                                     testsupport::findProgram(QStringLiteral("python3"))}) {
        if (candidate.isEmpty() || !QFile::exists(candidate))
            continue;
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return candidate;
    }
    // An empty result makes the mail test skip.
    return {};
}

QString writeScript(const QTemporaryDir &dir, const QString &name, const char *text)
{
    // The script is written into the test's temporary dir. An empty path is returned if the file
    // cannot be opened.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    // The QFile closes as it goes out of scope, so the text is on disk before Python reads it.
    return path;
}

class Mail : public AppTest {
protected:
    void SetUp() override { launch(); }

    void TearDown() override
    {
        AppTest::TearDown();
        // Kills a server left waiting by a test that ended early, then waits up to 5 s so it does
        // not outlive the test.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget && widget->isVisible());
        QCoreApplication::processEvents(); // pending layouts first
        const QPoint p = widget->mapTo(app->window(), widget->rect().center());
        // The widget, or one of its children, must be topmost at the click point. A covering
        // control then fails here with a message instead of quietly taking the click.
        QWidget *hit = app->window()->childAt(p);
        ASSERT_TRUE(hit == widget || widget->isAncestorOf(hit)) << "something covers the control";
        QTest::mouseClick(app->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }

    // Opens the only entry and chooses "Email给朋友" from its action sheet.
    NavigationController *chooseEmail()
    {
        app->openGallery();
        auto *navigation = qobject_cast<NavigationController *>(
            app->toolkitViewController()->modalViewController());
        auto *list = qobject_cast<GalleryViewController *>(navigation->topViewController());
        // Set before the email choice, so the composer reads the test's settings and keyring.
        list->setMailSettings(settings.get(), &keyring);
        EXPECT_TRUE(QTest::qWaitFor([&] { return navigation->isAppeared(); }));
        // With one entry, it is the first thumbnail of row 0.
        click(list->cellForRow(0)->buttons().value(0));
        auto *detail = qobject_cast<GalleryDetailViewController *>(navigation->topViewController());
        EXPECT_TRUE(detail);
        // On a missing detail, the navigation is returned at once, so the caller's own checks fail
        // instead of using a null pointer.
        if (!detail)
            return navigation;
        // The detail slides in; its buttons take clicks once it is in place.
        EXPECT_TRUE(QTest::qWaitFor([&] { return detail->isAppeared(); }));
        click(detail->actionItem());
        auto *sheet = detail->view()->findChild<ActionSheet *>();
        EXPECT_TRUE(sheet);
        if (sheet) {
            // The second button's title is checked before the click, so a changed order fails here
            // instead of picking another action.
            EXPECT_EQ(sheet->buttonTitleAtIndex(1), QStringLiteral("Email给朋友"));
            click(sheet->buttonAtIndex(1));
        }
        return navigation;
    }

    QProcess server;
};

} // namespace

TEST_F(Mail, ThePaintingIsMailedAsAStandardMessageThroughTheSmtpAccount)
{
    const QString python = pythonWithAiosmtpd();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with aiosmtpd (Debian's python3-aiosmtpd, installed by "
                        "scripts/setup) is missing";
    const QString received = dir.filePath(QStringLiteral("received.eml"));
    // The server's errors go to the test's stderr, while stdout stays readable for the port line.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -W ignore silences Python warnings. The remaining arguments become the script's argv: the
    // output file, then the name and password that the server accepts.
    server.start(python, {QStringLiteral("-W"), QStringLiteral("ignore"),
                          writeScript(dir, QStringLiteral("server.py"), kServer), received,
                          QStringLiteral("painter"), QStringLiteral("s3cret")});
    ASSERT_TRUE(server.waitForStarted(20000));
    // The server binds port 0 and prints "PORT n" once it is listening, so the test waits up to 30
    // s for that line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 30000))
        << "the server did not start";
    const QByteArray portLine = server.readLine().trimmed();
    ASSERT_TRUE(portLine.startsWith("PORT ")) << portLine.toStdString();
    // mid(5) skips "PORT ", so for "PORT 40123" the port is 40123.
    const int port = portLine.mid(5).toInt();

    // Points the account at the loopback server with no security. The settings test further down
    // shows that "none" gives an account only for a loopback host such as 127.0.0.1.
    settings->setObject(QStringLiteral("127.0.0.1"), QStringLiteral("MailSmtpServer"));
    settings->setInteger(port, QStringLiteral("MailSmtpPort"));
    settings->setObject(QStringLiteral("none"), QStringLiteral("MailSmtpSecurity"));
    settings->setObject(QStringLiteral("painter"), QStringLiteral("MailSmtpUser"));
    settings->setObject(QStringLiteral("painter@example.com"), QStringLiteral("MailFrom"));

    GalleryStore store(documentsPath());
    QImage painting(320, 480, QImage::Format_ARGB32_Premultiplied);
    painting.fill(Qt::transparent);
    // Paints a 20×20 red square covering x 20–39 and y 30–49. Its inside at (30, 40) is checked in
    // the received JPEG.
    for (int y = 30; y < 50; ++y)
        for (int x = 20; x < 40; ++x)
            painting.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(store.addEntry(painting, QImage(), picture({72, 108}, Qt::gray)));

    NavigationController *navigation = chooseEmail();
    auto *composer = qobject_cast<MailComposeViewController *>(navigation->modalViewController());
    ASSERT_TRUE(composer) << "the composer shows over the gallery";
    // It slides up over the gallery; its controls take clicks once it is in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->isAppeared(); }));
    // An SMTP account is configured, so the composer takes the SMTP route.
    EXPECT_EQ(composer->route(), MailComposeViewController::Route::Smtp);
    EXPECT_EQ(composer->subjectField()->text(), QStringLiteral("我的沃拉画"));
    EXPECT_TRUE(composer->bodyView()->toPlainText().contains(QStringLiteral("沃拉画板")));
    EXPECT_TRUE(
        composer->attachmentLabel()->accessibleName().startsWith(QStringLiteral("vorla.jpg")));

    // Sending without a recipient is not possible.
    const QPointer<MailComposeViewController> stillThere(composer);
    // Without a recipient the send is refused. The QPointer shows that the composer was not
    // destroyed, and a status line explains why.
    click(composer->sendButton());
    ASSERT_TRUE(stillThere);
    EXPECT_TRUE(composer->statusLabel()->isVisible());
    EXPECT_EQ(navigation->modalViewController(), composer);

    composer->toField()->setFocus();
    QTest::keyClicks(composer->toField(), QStringLiteral("friend@example.com"));
    // The keyring has no password yet: the composer asks for it and sends nothing.
    click(composer->sendButton());
    // reads counts keyring lookups. With no stored password, the composer asks for one and sends
    // nothing.
    EXPECT_GE(keyring.reads, 1);
    ASSERT_TRUE(composer->passwordField()->isVisible());
    EXPECT_EQ(navigation->modalViewController(), composer);
    // A wrong password: the server refuses it, the composer stays with the message and asks
    // again, and nothing wrong is kept.
    composer->passwordField()->setFocus();
    QTest::keyClicks(composer->passwordField(), QStringLiteral("wrong"));
    click(composer->sendButton());
    // The send button is enabled again once the attempt has ended, so the test waits up to 60 s
    // for the server's refusal to come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->sendButton()->isEnabled(); }, 60000));
    ASSERT_TRUE(stillThere);
    EXPECT_EQ(navigation->modalViewController(), composer);
    EXPECT_EQ(composer->statusLabel()->text(),
              QStringLiteral("邮件没有发出：邮件服务器不接受这个帐户的密码。"
                             "请重新输入密码，然后再发送一次。"));
    EXPECT_TRUE(composer->passwordField()->isVisible());
    EXPECT_TRUE(composer->passwordField()->text().isEmpty());
    EXPECT_EQ(composer->toField()->text(), QStringLiteral("friend@example.com"));
    // A refused password is not written to the keyring.
    EXPECT_TRUE(keyring.secrets.isEmpty());
    QTest::keyClicks(composer->passwordField(), QStringLiteral("s3cret"));
    click(composer->sendButton());
    // The composer is dismissed only after a successful send.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !navigation->modalViewController(); }, 60000))
        << "the composer goes once the message is sent";
    EXPECT_FALSE(navigation->topViewController()->view()->findChild<ActionSheet *>())
        << "no failure to report";
    // The server script exits with 0 after handling one message, and with 3 if it waited a minute
    // for none.
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitCode(), 0);
    // The password that worked is kept in the keyring, and nowhere in the settings.
    EXPECT_EQ(keyring.secrets.value(QStringLiteral("painter@127.0.0.1:%1").arg(port)),
              QStringLiteral("s3cret"));
    // Flushes the settings to their file, so that the search covers everything that was set.
    settings->synchronize();
    QFile prefs(settings->filePath());
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_FALSE(prefs.readAll().contains("s3cret"));

    QProcess reader;
    const QString payload = dir.filePath(QStringLiteral("attachment.bin"));
    // The reader saves the attachment's decoded bytes to payload and prints a JSON summary of the
    // message.
    reader.start(python,
                 {writeScript(dir, QStringLiteral("reader.py"), kReader), received, payload});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject mail = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), QStringLiteral("我的沃拉画"));
    EXPECT_EQ(mail.value(QStringLiteral("to")).toString(), QStringLiteral("friend@example.com"));
    // multipart/mixed holds the HTML body alongside the attachment.
    EXPECT_EQ(mail.value(QStringLiteral("multipart")).toString(),
              QStringLiteral("multipart/mixed"));
    const QString html = mail.value(QStringLiteral("html")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral(
        "这张图片由iPhone软件“沃拉画板”创作而成. 沃拉画板是一款非常有意思的软件。<br />")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral(">下载iPhone沃拉画板软件</a>")));
    const QJsonArray attachments = mail.value(QStringLiteral("attachments")).toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject().value(QStringLiteral("filename")).toString(),
              QStringLiteral("vorla.jpg"));
    EXPECT_EQ(attachments[0].toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("image/jpg"));
    QImage jpeg;
    ASSERT_TRUE(jpeg.load(payload, "JPEG"));
    EXPECT_EQ(jpeg.size(), QSize(320, 480));
    // JPEG is lossy, so the red square is checked by bounds: red above 150 and green below 120.
    const QColor dot = jpeg.pixelColor(30, 40);
    EXPECT_GT(dot.red(), 150);
    EXPECT_LT(dot.green(), 120);
}

TEST_F(Mail, WithoutAccountOrMailClientTheComposerCannotBeCreatedAndTheChoiceDoesNothing)
{
    const QByteArray path = qgetenv("PATH");
    // With PATH limited to the temporary dir, no external mail client can be found, so the
    // composer can only come from an SMTP account.
    qputenv("PATH", dir.path().toLocal8Bit()); // no xdg-email anywhere
    EXPECT_EQ(MailComposeViewController::create(*settings, keyring), nullptr);
    // An account that would send a password in the clear to another machine is no account.
    settings->setObject(QStringLiteral("mail.example.com"), QStringLiteral("MailSmtpServer"));
    settings->setObject(QStringLiteral("none"), QStringLiteral("MailSmtpSecurity"));
    settings->setObject(QStringLiteral("painter@example.com"), QStringLiteral("MailFrom"));
    // "none" security with a host that is not loopback yields no account, so creation still fails.
    EXPECT_EQ(MailComposeViewController::create(*settings, keyring), nullptr);

    GalleryStore store(documentsPath());
    ASSERT_TRUE(
        store.addEntry(picture({320, 480}, Qt::red), QImage(), picture({72, 108}, Qt::gray)));
    NavigationController *navigation = chooseEmail();
    // PATH is restored once the email choice has been made.
    qputenv("PATH", path);
    // Choosing email shows neither a composer nor an error sheet.
    EXPECT_EQ(navigation->modalViewController(), nullptr);
    EXPECT_FALSE(navigation->topViewController()->view()->findChild<ActionSheet *>());
}

TEST(SmtpAccountSettings, SecurityPortsAndTheCleartextRule)
{
    QTemporaryDir dir;
    UserDefaults settings(dir.filePath(QStringLiteral("prefs.ini")));
    // A failed read, or a successful one with no value, counts as no account.
    const Result<std::optional<SmtpAccount>> none = SmtpAccount::fromSettings(settings);
    EXPECT_FALSE(none.ok() && none->has_value()) << "no server, no account";
    settings.setObject(QStringLiteral("smtp.example.com"), QStringLiteral("MailSmtpServer"));
    settings.setObject(QStringLiteral("me@example.com"), QStringLiteral("MailSmtpUser"));
    struct Case {
        const char *security;
        const char *host;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"", "smtp.example.com", QStringLiteral("smtps://smtp.example.com:465")},
        {"tls", "smtp.example.com", QStringLiteral("smtps://smtp.example.com:465")},
        {"starttls", "smtp.example.com", QStringLiteral("smtp://smtp.example.com:587")},
        {"none", "smtp.example.com", std::nullopt},
        {"none", "localhost", QStringLiteral("smtp://localhost:25")},
        {"none", "127.0.0.1", QStringLiteral("smtp://127.0.0.1:25")},
        {"ssl3", "smtp.example.com", std::nullopt},
        {"tls", "smtp.example.com -oProxy", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.security) + " " + c.host);
        settings.setObject(QString::fromLatin1(c.security), QStringLiteral("MailSmtpSecurity"));
        settings.setObject(QString::fromLatin1(c.host), QStringLiteral("MailSmtpServer"));
        const Result<std::optional<SmtpAccount>> read = SmtpAccount::fromSettings(settings);
        // A failed read is treated the same as no account.
        const std::optional<SmtpAccount> account = read ? *read : std::nullopt;
        EXPECT_EQ(account.has_value(), c.url.has_value());
        if (account && c.url) {
            EXPECT_EQ(account->url(), *c.url);
            // MailFrom is not set here, so from equals the MailSmtpUser value.
            EXPECT_EQ(account->from, QStringLiteral("me@example.com"));
        }
    }
    // Plain ASCII passes through unchanged. Other text becomes a MIME encoded word: the UTF-8
    // bytes in base64 between "=?UTF-8?B?" and "?=".
    EXPECT_EQ(SmtpSender::encodeHeader(QStringLiteral("plain")), QByteArray("plain"));
    EXPECT_EQ(SmtpSender::encodeHeader(QStringLiteral("我的沃拉画")),
              "=?UTF-8?B?" + QStringLiteral("我的沃拉画").toUtf8().toBase64() + "?=");
}
