#include "AppProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

// The real executable, offscreen, on a documents folder with an input script.
class RealApp : public AppProcess {
public:
    RealApp(const QString &documents, const QString &script)
        : AppProcess(QStringLiteral(VORLA_SCRIPTED_EXECUTABLE),
                     {.documents = documents, .script = script})
    {}
};

} // namespace

TEST(EndToEnd, APaintedStrokeAndItsUndoStepSurviveSigtermAndARestart)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    {
        // A stroke across the middle of the painting, well above the toolkit.
        RealApp app(documents, QStringLiteral("wait 500\ndrag 40 150 280 150\nwait 100\nprint-state\n"));
        EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"))
            << qPrintable(app.output()) << qPrintable(app.readAllStandardError());
        app.terminate(); // SIGTERM
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << qPrintable(app.readAllStandardError());
    }
    {
        RealApp app(documents, QStringLiteral("wait 500\nprint-state\nprint-pixel 160 150\nkey Ctrl+Z\n"
                                              "print-state\nprint-pixel 160 150\nquit\n"));
        EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"));
        const QString painted = app.waitForLine(QStringLiteral("^pixel"));
        EXPECT_TRUE(painted.startsWith(QStringLiteral("pixel 160 150 = 2"))) << qPrintable(painted);
        EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=0 redo=1"));
        EXPECT_EQ(app.waitForLine(QStringLiteral("^pixel")), QStringLiteral("pixel 160 150 = 0 0 0 0"));
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitCode(), 0) << qPrintable(app.readAllStandardError());
    }
}

// The backup is saved by itself once the user pauses: a crash (SIGKILL, as the OOM killer or a
// power cut would end the app) a few seconds after a stroke keeps every stroke.
TEST(EndToEnd, StrokesSurviveASigkillAFewSecondsAfterThem)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const int y = 60 + 40 * round;
        RealApp app(documents, QStringLiteral("wait 400\nprint-state\nprint-pixel 160 %1\n"
                                              "drag 40 %2 280 %2\nwait 100\nprint-state\n")
                                   .arg(y - 40)
                                   .arg(y));
        // What the last round painted came back, with its undo step.
        EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")),
                  QStringLiteral("undo=%1 redo=0").arg(round))
            << qPrintable(app.output()) << qPrintable(app.readAllStandardError());
        const QString before = app.waitForLine(QStringLiteral("^pixel"));
        if (round > 0) {
            EXPECT_FALSE(before.endsWith(QStringLiteral("= 0 0 0 0"))) << qPrintable(before);
        }
        EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")),
                  QStringLiteral("undo=%1 redo=0").arg(round + 1));
        // The save follows the pause after the stroke; the kill comes at a random moment after.
        QThread::msleep(2500 + QRandomGenerator::global()->bounded(1500));
        ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
        ASSERT_TRUE(app.waitForFinished(10000));
        EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    }
    RealApp app(documents, QStringLiteral("wait 400\nprint-state\nquit\n"));
    EXPECT_EQ(app.waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=%1 redo=0").arg(kRounds));
    ASSERT_TRUE(app.waitForFinished(30000));
}

// A save at quit that cannot be written is said on standard error and in the exit status (no
// window is left for the banner), never reported as success.
TEST(EndToEnd, ASaveThatFailsAtQuitEndsWithAnErrorStatus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bash")).isEmpty())
        GTEST_SKIP() << "no bash to limit the file size with";
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    QFile script(root.filePath(QStringLiteral("script.txt")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("wait 300\ndrag 40 150 280 150\nwait 100\nprint-state\nquit\n");
    script.close();
    // Files may not grow past 1 KB: the painting's picture cannot be written, as on a full or
    // read-only disk (which root, running the tests, would still write to).
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral("bash"),
              {QStringLiteral("-c"),
               QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""),
               QStringLiteral(VORLA_SCRIPTED_EXECUTABLE), QStringLiteral("--documents"), documents,
               QStringLiteral("--screen"), QStringLiteral("480"), QStringLiteral("--scale"),
               QStringLiteral("1"), QStringLiteral("--input-script"), script.fileName()});
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray output = app.readAllStandardOutput();
    const QByteArray errors = app.readAllStandardError();
    ASSERT_TRUE(output.contains("undo=1")) << errors.constData();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(app.exitCode(), 0);
    EXPECT_TRUE(errors.contains("vorla: the painting could not be saved")) << errors.constData();
}
