#include "BackupFixture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/types.h>

using backupfixture::variantOf;

namespace {

QString saverPath()
{
    return QStringLiteral(BACKUP_SAVER);
}

// Every file of the folder with its content's hash: the state of a backup on disk.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        state.insert(name, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256));
    }
    return state;
}

// Runs the saver to completion (no kill) for the given variants.
bool saveVariants(const QString &folder, int first, int count)
{
    QProcess p;
    p.start(saverPath(), {folder, QString::number(first), QString::number(count)});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 10;
}

// After any interruption the folder must restore exactly one of the allowed paintings, and the
// clean-up at the next start must leave only the files the index names.
void expectRestoresOneOf(const QString &folder, int low, int high, const QString &context)
{
    PaintingBackup backup(folder);
    QString why;
    const PaintingBackup::Content restored = backup.restore();
    const int v = variantOf(restored, &why);
    EXPECT_TRUE(v >= low && v <= high) << qPrintable(context) << ": restored " << v << " ("
                                       << qPrintable(why) << "), expected " << low << ".." << high;
    backup.removeStrayFiles(restored);
    EXPECT_EQ(variantOf(backup.restore()), v) << qPrintable(context);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_LE(left.size(), 4) << qPrintable(context) << ": " << qPrintable(left.join(u' '));
}

bool straceWorks()
{
    if (testsupport::findProgram(QStringLiteral("strace")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

struct StraceRun {
    int exitCode = -1;
    bool saved = false;  // the save returned success before the fault or the end
    bool killed = false; // the save neither finished nor reported a failure
};

StraceRun runUnderStrace(const QString &inject, const QStringList &saverArgs)
{
    QProcess p;
    // LeakSanitizer cannot work in a traced process: it traces the process itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-e"), QStringLiteral("trace=") + inject.section(u':', 0, 0),
                     QStringLiteral("-e"), QStringLiteral("inject=") + inject, saverPath()};
    p.start(QStringLiteral("strace"), args + saverArgs);
    p.waitForFinished(60000);
    const bool saved = p.exitCode() == 10;
    return {p.exitCode(), saved, !saved && p.exitCode() != 3};
}

} // namespace

TEST(BackupCrash, KilledAtRandomMomentsAlwaysRestoresOneWholePainting)
{
    QTemporaryDir dir;
    constexpr int kKills = 200;
    int kills = 0;
    int restoredNewer = 0;
    long savesSeen = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kKills; ++round) {
        // Variants are 16-bit in the fixture's pictures; a round saves a handful of them.
        const int first = round * 300;
        QProcess saver;
        saver.start(saverPath(), {dir.path(), QString::number(first), QStringLiteral("0")});
        ASSERT_TRUE(saver.waitForStarted());
        // Let the first save finish, then kill somewhere inside the following saves.
        while (!saver.canReadLine() && saver.state() == QProcess::Running)
            saver.waitForReadyRead(5000);
        ASSERT_TRUE(saver.canReadLine()) << "the saver never saved";
        QThread::usleep(QRandomGenerator::global()->bounded(0, 12000));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        saver.waitForFinished();
        ++kills;
        int lastSaved = first;
        savesSeen -= first;
        for (const QByteArray &line : saver.readAllStandardOutput().split('\n'))
            if (line.startsWith("saved "))
                lastSaved = std::max(lastSaved, line.mid(6).toInt());
        PaintingBackup backup(dir.path());
        QString why;
        const PaintingBackup::Content restored = backup.restore();
        const int v = variantOf(restored, &why);
        // The save under way when the kill came may or may not have reached its index.
        ASSERT_TRUE(v == lastSaved || v == lastSaved + 1)
            << "kill " << round << ": restored " << v << " (" << qPrintable(why)
            << "), last finished save " << lastSaved;
        restoredNewer += v == lastSaved + 1;
        savesSeen += lastSaved + 1;
        backup.removeStrayFiles(restored);
    }
    std::printf("[ backup ] %d kills in %.1f s after %ld finished saves; %d restored the save under way\n",
                kills, clock.elapsed() / 1000.0, savesSeen, restoredNewer);
    EXPECT_EQ(kills, kKills);
}

TEST(BackupCrash, KilledAtEachWriteFlushAndRenameOfACleanSave)
{
    if (!straceWorks())
        GTEST_SKIP() << "strace cannot trace here";
    int kills = 0;
    for (const char *call : {"write", "fdatasync", "fsync", "rename", "unlink"}) {
        for (int n = 1; n <= 400; ++n) {
            QTemporaryDir dir;
            ASSERT_TRUE(saveVariants(dir.path(), 10, 1));
            const QString context = QStringLiteral("SIGKILL at %1 #%2").arg(QLatin1String(call)).arg(n);
            const StraceRun run = runUnderStrace(QStringLiteral("%1:signal=KILL:when=%2").arg(QLatin1String(call)).arg(n),
                                                 {dir.path(), QStringLiteral("11"), QStringLiteral("1")});
            if (!run.killed) {
                // The save finished before the n-th call (if any) came: the new painting is in.
                expectRestoresOneOf(dir.path(), 11, 11, context);
                break;
            }
            ++kills;
            expectRestoresOneOf(dir.path(), 10, 11, context);
        }
    }
    std::printf("[ backup ] %d deterministic kills\n", kills);
    EXPECT_GT(kills, 8);
}

TEST(BackupCrash, AFailedSaveLeavesThePreviousBackupByteForByte)
{
    if (!straceWorks())
        GTEST_SKIP() << "strace cannot trace here";
    int failures = 0;
    for (const char *fault : {"write:error=ENOSPC", "fdatasync:error=EIO", "rename:error=ENOSPC"}) {
        for (int n = 1; n <= 400; ++n) {
            QTemporaryDir dir;
            ASSERT_TRUE(saveVariants(dir.path(), 20, 1));
            const auto before = folderState(dir.path());
            const QString context = QStringLiteral("%1 at #%2").arg(QLatin1String(fault)).arg(n);
            const StraceRun run = runUnderStrace(QStringLiteral("%1:when=%2").arg(QLatin1String(fault)).arg(n),
                                                 {dir.path(), QStringLiteral("21"), QStringLiteral("1")});
            if (run.saved) {
                // The fault hit a call after the save (or none at all): the save went through.
                expectRestoresOneOf(dir.path(), 21, 21, context);
                break;
            }
            const auto after = folderState(dir.path());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value()) << qPrintable(context) << " " << qPrintable(it.key());
            if (run.exitCode == 3) {
                // A failure the save saw and reported: it also took its new files away again.
                ++failures;
                EXPECT_EQ(after, before) << qPrintable(context);
            }
            expectRestoresOneOf(dir.path(), 20, 20, context);
        }
    }
    std::printf("[ backup ] %d failed saves\n", failures);
    EXPECT_GT(failures, 4);
}

// The folder flush that follows the index's rename fails: the new index is what every reader
// sees from then on, so its files must stay and the save counts as done (with a warning).
TEST(BackupCrash, AFailedFlushAfterTheIndexIsInPlaceKeepsTheNewBackup)
{
    if (!straceWorks())
        GTEST_SKIP() << "strace cannot trace here";
    QTemporaryDir dir;
    ASSERT_TRUE(saveVariants(dir.path(), 30, 1));
    // The save's folder flushes: the new pictures' names, then the index's rename.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("strace"),
            {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
             QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=fsync"),
             QStringLiteral("-e"), QStringLiteral("inject=fsync:error=EIO:when=2"), saverPath(),
             dir.path(), QStringLiteral("31"), QStringLiteral("1")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 10) << p.readAllStandardError().constData();
    EXPECT_TRUE(p.readAllStandardOutput().contains("saved 31 (not flushed)"));
    expectRestoresOneOf(dir.path(), 31, 31, QStringLiteral("EIO at the flush after the rename"));
}
