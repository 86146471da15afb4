#include "AppProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// The clipboard of a real X server, with xclip as the other program: what Vorla copies another
// program reads as a PNG, and what another program offers Vorla pastes.
namespace {

class XServer {
public:
    XServer()
    {
        const QString xvfb = testsupport::findProgram(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // The server writes the display number it took to the descriptor named: no guessing
        // of a free number, no race with another server. Without -noreset the server resets
        // whenever its last client leaves, and a client connecting during the reset (the
        // clipboard's owner after a poll) is refused.
        process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-noreset"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x1200x24"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!process.waitForStarted() || !process.waitForReadyRead(10000))
            return;
        const QString number = QString::fromLatin1(process.readLine()).trimmed();
        if (!number.isEmpty())
            display = QLatin1Char(':') + number;
    }
    ~XServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }

    // What a program needs to run on this server.
    QMap<QString, QString> variables() const
    {
        return {{QStringLiteral("DISPLAY"), display},
                {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QMap<QString, QString> set = variables();
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    QProcess process;
    QString display;
};

// Runs the real executable on the server with an input script.
class App : public AppProcess {
public:
    App(const XServer &server, const QString &root, const QString &script)
        : AppProcess(QStringLiteral(VORLA_SCRIPTED_EXECUTABLE),
                     {.documents = root + QStringLiteral("/Documents"),
                      .script = script,
                      .environment = server.variables()})
    {}
};

// What xclip reads from the clipboard as the type; empty when it cannot.
QByteArray xclipOut(const XServer &server, const QString &type)
{
    QProcess xclip;
    xclip.setProcessEnvironment(server.environment());
    xclip.start(testsupport::findProgram(QStringLiteral("xclip")),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), type});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

// Polls until the clipboard offers the type.
QByteArray waitForClipboard(const XServer &server, const QString &type)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        const QByteArray bytes = xclipOut(server, type);
        if (!bytes.isEmpty())
            return bytes;
        QThread::msleep(200);
    }
    return {};
}

class RealClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::findProgram(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "xclip is not installed";
        server = std::make_unique<XServer>();
        if (server->display.isEmpty())
            GTEST_SKIP() << "no X server (Xvfb) could be started";
    }

    // xclip offering the bytes as the type until it is stopped.
    void offer(const QString &type, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("offered"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        owner.setProcessEnvironment(server->environment());
        // An owner that could not take the clipboard has ended; a loaded machine gets
        // another try.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (owner.state() != QProcess::Running) {
                owner.start(testsupport::findProgram(QStringLiteral("xclip")),
                            {QStringLiteral("-quiet"), QStringLiteral("-i"),
                             QStringLiteral("-selection"), QStringLiteral("clipboard"),
                             QStringLiteral("-t"), type, path});
                ASSERT_TRUE(owner.waitForStarted());
            }
            if (!waitForClipboard(*server, type).isEmpty())
                return;
        }
        FAIL() << "xclip never offered the clipboard as " << type.toStdString();
    }

    void TearDown() override
    {
        if (owner.state() == QProcess::Running) {
            owner.terminate();
            owner.waitForFinished(5000);
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<XServer> server;
    QProcess owner;
};

TEST_F(RealClipboard, ACopiedPaintingIsAPngForOtherPrograms)
{
    App app(*server, dir.path(),
            QStringLiteral("wait 500\ndrag 40 150 280 150\nkey Ctrl+C\nprint-state\nwait 60000\n"));
    ASSERT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"));
    const QByteArray png = waitForClipboard(*server, QStringLiteral("image/png"));
    const QImage copied = QImage::fromData(png, "PNG");
    ASSERT_EQ(copied.size(), QSize(320, 480));
    EXPECT_LT(qGray(copied.pixel(160, 150)), 80) << "the stroke";
    EXPECT_EQ(copied.pixel(160, 60), qRgb(255, 255, 255)) << "the white board";
}

TEST_F(RealClipboard, AnotherProgramsPicturePastesAsAStamp)
{
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&buffer, "PNG"));
    }
    offer(QStringLiteral("image/png"), png);
    App app(*server, dir.path(),
            QStringLiteral("wait 500\nkey Ctrl+V\nkey Return\nprint-state\nprint-pixel 160 240\n"
                           "quit\n"));
    EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"));
    EXPECT_EQ(app.waitForLine(QStringLiteral("^pixel")),
              QStringLiteral("pixel 160 240 = 255 255 0 0"));
}

TEST_F(RealClipboard, TextFromAnotherProgramPastesNothing)
{
    offer(QStringLiteral("UTF8_STRING"), QByteArray("hello"));
    App app(*server, dir.path(),
            QStringLiteral("wait 500\nkey Ctrl+V\nkey Return\nprint-state\nquit\n"));
    EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=0 redo=0"));
}

} // namespace
