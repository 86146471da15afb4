#include "platform/SingleInstance.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

// The real executable, offscreen, on a documents folder, with an optional input script.
std::unique_ptr<QProcess> startApp(const QString &documents, const QString &script = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    QStringList args{QStringLiteral("--documents"), documents,
                     QStringLiteral("--screen"),    QStringLiteral("480"),
                     QStringLiteral("--scale"),     QStringLiteral("1")};
    if (!script.isEmpty()) {
        static int count = 0;
        const QString path =
            QDir(documents).absoluteFilePath(QStringLiteral("../script-%1.txt").arg(++count));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(script.toUtf8());
        file.close();
        args << QStringLiteral("--input-script") << path;
    }
    process->start(QStringLiteral(VORLA_SCRIPTED_EXECUTABLE), args);
    process->waitForStarted();
    return process;
}

QString waitForLine(QProcess &process, const QString &pattern, int timeoutMs = 30000)
{
    const QRegularExpression re(pattern);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        while (process.canReadLine()) {
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            if (re.match(line).hasMatch())
                return line;
        }
        if (process.state() != QProcess::Running && !process.canReadLine())
            break;
        process.waitForReadyRead(100);
    }
    return {};
}

// Every file of the folder, recursively, with its content's hash.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        state.insert(name, f.open(QIODevice::ReadOnly)
                               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                               : QByteArray("?"));
    }
    return state;
}

// The files the backup index names that are not there.
QStringList missingIndexedFiles(const QString &folder)
{
    QFile f(folder + QStringLiteral("/Vorla_Backup.plist"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = PropertyList::fromData(f.readAll());
    if (!parsed)
        return {QStringLiteral("(the index does not parse)")};
    const QVariantMap index = parsed->metaType() == QMetaType::fromType<PlistDict>()
                                  ? parsed->value<PlistDict>().toVariantMap()
                                  : parsed->toMap();
    QStringList missing;
    for (const char *key : {"Canvas", "BgImage", "HistoryLayer"}) {
        const QString path = index.value(QLatin1String(key)).toString();
        if (!path.isEmpty() &&
            !QFileInfo::exists(folder + QLatin1Char('/') + QFileInfo(path).fileName()))
            missing << path;
    }
    return missing;
}

} // namespace

TEST(SingleInstance, ASecondStartOnTheSameFolderBringsTheFirstUpAndLeavesTheFolderAlone)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    auto first = startApp(
        documents, QStringLiteral("wait 300\ndrag 40 150 280 150\nminimize\nwait 300\nprint-state\n"
                                  "wait 3000\nprint-window\nquit\n"));
    ASSERT_EQ(waitForLine(*first, QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"));
    // The minimised first app has saved its painting: the folder is as it leaves it.
    const auto before = folderState(documents);

    auto second = startApp(documents);
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"))
        << "the user is told why";
    EXPECT_EQ(folderState(documents), before) << "the second start touched the folder";

    EXPECT_EQ(waitForLine(*first, QStringLiteral("^window")),
              QStringLiteral("window minimized=0 visible=1"))
        << "the first app's window was not brought up";
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().constData();
}

TEST(SingleInstance, AHolderThatDoesNotAnswerIsRefusedClearlyAndAKilledOneDoesNotBlock)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    {
        // A live process holds the folder's lock but answers nobody.
        QLockFile held(SingleInstance(documents).lockPath());
        held.setStaleLockTime(0);
        ASSERT_TRUE(held.tryLock(0));
        const auto before = folderState(documents);
        auto refused = startApp(documents, QStringLiteral("print-state\nquit\n"));
        ASSERT_TRUE(refused->state() == QProcess::NotRunning || refused->waitForFinished(30000));
        EXPECT_NE(refused->exitCode(), 0);
        EXPECT_TRUE(refused->readAllStandardError().contains("not starting"));
        EXPECT_EQ(folderState(documents), before);
    }
    // An app killed outright leaves its lock behind; the next start takes it over.
    auto killed = startApp(documents, QStringLiteral("print-state\nwait 60000\n"));
    ASSERT_FALSE(waitForLine(*killed, QStringLiteral("^undo=")).isEmpty());
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    killed->waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(SingleInstance(documents).lockPath())) << "a lock left behind";
    auto next = startApp(documents, QStringLiteral("print-state\nquit\n"));
    EXPECT_FALSE(waitForLine(*next, QStringLiteral("^undo=")).isEmpty())
        << next->readAllStandardError().constData();
    ASSERT_TRUE(next->waitForFinished(30000));
    EXPECT_EQ(next->exitCode(), 0);
}

TEST(SingleInstance, TwoCopiesStartedAndEndedTogetherNeverLeaveAnIndexNamingAMissingFile)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    const QString script =
        QStringLiteral("wait 200\ndrag 40 150 280 150\nprint-state\nwait 60000\n");
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        auto a = startApp(documents, script);
        auto b = startApp(documents, script);
        // Whichever runs paints a stroke; the other hands over and ends by itself.
        QProcess *running = nullptr;
        QElapsedTimer clock;
        clock.start();
        while (!running && clock.elapsed() < 30000) {
            for (QProcess *p : {a.get(), b.get()})
                if (p->state() == QProcess::Running && p->canReadLine() &&
                    p->readLine().startsWith("undo="))
                    running = p;
            if (!running) {
                a->waitForReadyRead(20);
                b->waitForReadyRead(20);
            }
        }
        ASSERT_NE(running, nullptr) << "neither copy ran";
        // End both together.
        for (QProcess *p : {a.get(), b.get()})
            if (p->state() == QProcess::Running)
                p->terminate();
        QThread::msleep(QRandomGenerator::global()->bounded(0, 40));
        for (QProcess *p : {a.get(), b.get()})
            ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(30000));
        // The one that ran saved and ended well; the other may have been ended while it handed
        // over.
        EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running->exitCode(), 0) << running->readAllStandardError().constData();
        EXPECT_EQ(missingIndexedFiles(documents), QStringList());
    }
}
