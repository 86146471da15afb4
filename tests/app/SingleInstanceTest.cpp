/*
 * Checks that only one copy of the app runs on a documents folder. Most tests start the real
 * executable as child processes, drive it with input scripts, and watch its output lines and the
 * folder's contents. Others drive SingleInstance directly: they take its lock by hand, connect to
 * its local socket, or fork a process under another user id. folderState hashes the folder's
 * entries so a test can show that a second start changed nothing. missingIndexedFiles checks that
 * every picture the backup index names is still there.
 */
#include "platform/SingleInstance.h"
#include "platform/PropertyList.h"

#include "AppProcess.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The real executable, offscreen, on a documents folder, with an optional input script.
std::unique_ptr<AppProcess> startApp(const QString &documents, const QString &script = {},
                                     const QMap<QString, QString> &environment = {})
{
    // The launch options are passed as designated initialisers, and the executable's path comes
    // from a build-time macro.
    return std::make_unique<AppProcess>(
        QStringLiteral(VORLA_SCRIPTED_EXECUTABLE),
        AppProcess::Launch{.documents = documents, .script = script, .environment = environment});
}

// Every file of the folder, recursively, with its content's hash.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    // Dot entries are left out, but hidden files and subfolders are listed, so a file or folder
    // appearing or vanishing changes the map.
    for (const QString &name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        // An entry that cannot be opened, such as a subfolder, is recorded as "?" rather than left
        // out.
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
    // With no index there is nothing it can name, so the empty list passes.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto parsed = PropertyList::fromData(f.readAll());
    // A damaged index becomes one readable entry, so the comparison with an empty list fails with
    // a reason.
    if (!parsed)
        return {QStringLiteral("(the index does not parse)")};
    // The parser may return its own dictionary type or a plain map, and both are turned into a
    // QVariantMap.
    const QVariantMap index = parsed->metaType() == QMetaType::fromType<PlistDict>()
                                  ? parsed->value<PlistDict>().toVariantMap()
                                  : parsed->toMap();
    QStringList missing;
    for (const char *key : {"Canvas", "BgImage", "HistoryLayer"}) {
        const QString path = index.value(QLatin1String(key)).toString();
        // Only each path's file name is looked for inside the folder, so an index that stored a
        // full path elsewhere still matches its files there.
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
    // The first copy paints one stroke and minimises, then reports its state. About three seconds
    // later it reports its window, which leaves time for the second start below to ask it to come
    // up.
    auto first = startApp(
        documents, QStringLiteral("wait 300\ndrag 40 150 280 150\nminimize\nwait 300\nprint-state\n"
                                  "wait 3000\nprint-window\nquit\n"));
    // undo=1 shows the stroke landed. The folder is snapshotted only after this line, once the
    // minimised app has saved.
    ASSERT_EQ(first->waitForLine(QStringLiteral("^undo=")), QStringLiteral("undo=1 redo=0"));
    // The minimised first app has saved its painting: the folder is as it leaves it.
    const auto before = folderState(documents);

    auto second = startApp(documents);
    // The second copy may already have ended before this check, so NotRunning counts as finished.
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(second->readAllStandardError().contains("already running"))
        << "the user is told why";
    EXPECT_EQ(folderState(documents), before) << "the second start touched the folder";

    // The window line is printed after the second start, so "not minimised and visible" shows that
    // the hand-over raised the window.
    EXPECT_EQ(first->waitForLine(QStringLiteral("^window")),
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
        const int held = ::open(QFile::encodeName(SingleInstance(documents).lockPath()).constData(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        // The test process takes the exclusive lock itself and never listens on the socket, so the
        // new copy meets a holder that never answers.
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        // The guard closes the descriptor when this block ends, which releases the lock before the
        // second half.
        const auto release = qScopeGuard([held] { ::close(held); });
        const auto before = folderState(documents);
        auto refused = startApp(documents, QStringLiteral("print-state\nquit\n"));
        ASSERT_TRUE(refused->state() == QProcess::NotRunning || refused->waitForFinished(30000));
        // A refusal exits non-zero, unlike a hand-over, and still leaves the folder unchanged.
        EXPECT_NE(refused->exitCode(), 0);
        EXPECT_TRUE(refused->readAllStandardError().contains("not starting"));
        EXPECT_EQ(folderState(documents), before);
    }
    // An app killed outright leaves its lock behind; the next start takes it over.
    auto killed = startApp(documents, QStringLiteral("print-state\nwait 60000\n"));
    // Waiting for the state line means the app has started and taken the lock before it is killed.
    ASSERT_FALSE(killed->waitForLine(QStringLiteral("^undo=")).isEmpty());
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    killed->waitForFinished();
    // SIGKILL allows no cleanup, so the lock file stays. A flock lock belongs to the open file,
    // though, and goes away when the kernel closes it with the process.
    ASSERT_TRUE(QFileInfo::exists(SingleInstance(documents).lockPath())) << "a lock left behind";
    auto next = startApp(documents, QStringLiteral("print-state\nquit\n"));
    EXPECT_FALSE(next->waitForLine(QStringLiteral("^undo=")).isEmpty())
        << next->readAllStandardError().constData();
    ASSERT_TRUE(next->waitForFinished(30000));
    EXPECT_EQ(next->exitCode(), 0);
}

TEST(SingleInstance, TwoCopiesStartedAndEndedTogetherNeverLeaveAnIndexNamingAMissingFile)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    // The long wait keeps the copy that runs alive until the test terminates it.
    const QString script =
        QStringLiteral("wait 200\ndrag 40 150 280 150\nprint-state\nwait 60000\n");
    // Twelve rounds with a random pause give the race between the two copies several chances to
    // show.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        auto a = startApp(documents, script);
        auto b = startApp(documents, script);
        // Whichever runs paints a stroke; the other hands over and ends by itself.
        QProcess *running = nullptr;
        QElapsedTimer clock;
        clock.start();
        // Both copies are polled for up to 30 seconds. The first one to print a line beginning
        // with undo= is the one that got the folder.
        while (!running && clock.elapsed() < 30000) {
            // readLine consumes the line, so each process's output is checked once per pass.
            for (QProcess *p : {a.get(), b.get()})
                if (p->state() == QProcess::Running && p->canReadLine() &&
                    p->readLine().startsWith("undo="))
                    running = p;
            if (!running) {
                // Short waits on each process keep the loop from spinning while neither has
                // output.
                a->waitForReadyRead(20);
                b->waitForReadyRead(20);
            }
        }
        ASSERT_NE(running, nullptr) << "neither copy ran";
        // End both together.
        for (QProcess *p : {a.get(), b.get()})
            if (p->state() == QProcess::Running)
                p->terminate();
        // bounded(0, 40) pauses 0 to 39 milliseconds, which varies how the two endings overlap.
        QThread::msleep(QRandomGenerator::global()->bounded(0, 40));
        for (QProcess *p : {a.get(), b.get()})
            ASSERT_TRUE(p->state() == QProcess::NotRunning || p->waitForFinished(30000));
        // The one that ran saved and ended well; the other may have been ended while it handed
        // over.
        EXPECT_EQ(running->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(running->exitCode(), 0) << running->readAllStandardError().constData();
        // Whatever the order of endings, the index may name only files that exist.
        EXPECT_EQ(missingIndexedFiles(documents), QStringList());
    }
}

// However a second start reaches the folder, it finds the app running on it and hands over.
TEST(SingleInstance, EveryPathAndEnvironmentThatReachesTheFolderFindsTheRunningApp)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    const QString runtimeA = root.filePath(QStringLiteral("runtime-a"));
    const QString runtimeB = root.filePath(QStringLiteral("runtime-b"));
    // The two runtime folders are made owner-only, which gives the two XDG_RUNTIME_DIR cases real
    // per-user folders to use.
    for (const QString &folder : {runtimeA, runtimeB}) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(documents, link));
    const QString mountPoint = root.filePath(QStringLiteral("bound"));
    QDir().mkpath(mountPoint);
    // A bind mount needs privileges. If it fails, the test still runs the other cases and skips
    // only at the end.
    const bool bound =
        ::mount(QFile::encodeName(documents).constData(), QFile::encodeName(mountPoint).constData(),
                nullptr, MS_BIND, nullptr) == 0;
    // MNT_DETACH unmounts lazily, so a mount still in use does not leave the guard failing.
    const auto unmount = qScopeGuard([&] {
        if (bound)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    });

    // The first copy runs with runtime-a. Each case below reaches the same folder with another
    // runtime folder, with none, through a symbolic link, or through the bind mount.
    auto first = startApp(documents, QStringLiteral("print-state\nwait 60000\n"),
                          {{QStringLiteral("XDG_RUNTIME_DIR"), runtimeA}});
    ASSERT_FALSE(first->waitForLine(QStringLiteral("^undo=")).isEmpty());
    const auto before = folderState(documents);

    struct Case {
        const char *name;
        QString path;
        QMap<QString, QString> environment;
    };
    QList<Case> cases{
        {"another runtime folder", documents, {{QStringLiteral("XDG_RUNTIME_DIR"), runtimeB}}},
        {"no runtime folder", documents, {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}}},
        {"through a symbolic link", link, {{QStringLiteral("XDG_RUNTIME_DIR"), runtimeA}}},
    };
    // The bind-mount case is added only when the mount succeeded, and it leaves the environment as
    // the test runner's.
    if (bound)
        cases.append({"through a bind mount", mountPoint, {}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto second = startApp(c.path, QString(), c.environment);
        // Each second start must end within 20 seconds, exit 0 and say why, which shows it found
        // the first copy.
        ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
        const QByteArray said = second->readAllStandardError();
        EXPECT_EQ(second->exitCode(), 0) << said.constData();
        EXPECT_TRUE(said.contains("already running")) << said.constData();
        EXPECT_EQ(folderState(documents), before);
    }
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0);
    // The skip comes after every other case has run, so their results still count.
    if (!bound)
        GTEST_SKIP() << "a bind mount cannot be made here (needs root); the other paths passed";
}

// Another local user who makes the app's folder in the temporary folder first, or who connects
// to its socket, neither keeps it from starting nor gets a message through.
TEST(SingleInstance, AnotherUserCanNeitherSquatTheStartNorTalkToTheApp)
{
    // Changing to another user id below needs root, so other users skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second local user";
    constexpr uid_t other = 65534; // nobody
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    const QString temp = root.filePath(QStringLiteral("tmp"));
    QDir().mkpath(documents);
    QDir().mkpath(temp);
    // The root folder is made readable by all so the other user can pass through. The tmp folder
    // gets the sticky, world-writable mode of a shared temporary folder.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
    // A folder under the per-user name is made first, owned by the other user, and left writable
    // by anyone.
    const QString squatted = temp + QStringLiteral("/vorla-%1").arg(::geteuid());
    ASSERT_EQ(::mkdir(QFile::encodeName(squatted).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), other, other), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(squatted).constData(), 0777), 0);

    // Started without a runtime folder, the app does not use the squatted folder.
    const QMap<QString, QString> env{{QStringLiteral("XDG_RUNTIME_DIR"), QString()},
                                     {QStringLiteral("TMPDIR"), temp}};
    // With XDG_RUNTIME_DIR empty and TMPDIR pointing at the shared tmp folder, the app has no
    // runtime folder to use.
    auto first = startApp(documents, QStringLiteral("print-state\nwait 60000\n"), env);
    EXPECT_FALSE(first->waitForLine(QStringLiteral("^undo=")).isEmpty())
        << first->readAllStandardError().constData();
    // The squatted folder must still be empty, including system entries such as sockets, which
    // shows the app put nothing in it.
    EXPECT_EQ(QDir(squatted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              QStringList());
    auto second = startApp(documents, QString(), env);
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
    // Exit 0 shows the second copy still found the first and handed over.
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30000));

    // A process of the other user's that reaches the socket is turned away unheard.
    QTemporaryDir sockets(temp + QStringLiteral("/open-XXXXXX"));
    ASSERT_EQ(::chmod(QFile::encodeName(sockets.path()).constData(), 0777), 0);
    SingleInstance instance(documents, sockets.path());
    ASSERT_EQ(instance.start({{SingleInstance::CommandKey, SingleInstance::ActivateCommand}}),
              SingleInstance::Start::Primary);
    // Making the socket file world-writable means file permissions do not block the connect. Only
    // the server's own check can then refuse the peer.
    ASSERT_EQ(::chmod(QFile::encodeName(instance.serverName()).constData(), 0777), 0);
    int handled = 0;
    instance.setHandler([&handled](const QJsonObject &) -> Result<> {
        ++handled;
        return {};
    });
    const QByteArray socketPath = QFile::encodeName(instance.serverName());
    // The forked child turns into the other user, while the parent keeps serving the socket.
    const pid_t child = ::fork();
    if (child == 0) {
        // Only system calls from here on: this is the other user's process.
        if (::setgid(other) != 0 || ::setuid(other) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the buffer leaves the zero-filled last byte as the
        // terminator.
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(11);
        // sizeof includes the trailing null, so one byte less is written: exactly the JSON line.
        const char message[] = "{\"command\":\"activate\"}\n";
        if (::write(fd, message, sizeof message - 1) < 0)
            ::_exit(12);
        char answer[256] = {};
        // The child passes only if it gets an answer containing "ok":false. Exit codes 10 to 13
        // tell which step failed instead.
        const ssize_t n = ::read(fd, answer, sizeof answer - 1);
        ::_exit(n > 0 && std::strstr(answer, "\"ok\":false") ? 0 : 13);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's process was not refused";
    // The handler never ran, so the refused message had no effect.
    EXPECT_EQ(handled, 0);
}

// Every message on a connection is answered in order; a connection that sends too many, or a
// line too long, is told why and closed at once.
TEST(SingleInstance, EachMessageIsAnsweredAndAnAbusiveConnectionIsClosedWithAReason)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    // The socket goes in the temporary root, away from any other copy.
    SingleInstance instance(documents, root.path());
    ASSERT_EQ(instance.start({{SingleInstance::CommandKey, SingleInstance::ActivateCommand}}),
              SingleInstance::Start::Primary);
    int handled = 0;
    // The handler fails only for the url "bad:", and its reason should appear in that message's
    // answer.
    instance.setHandler([&handled](const QJsonObject &message) -> Result<> {
        ++handled;
        if (message.value(SingleInstance::UrlKey).toString() == QLatin1String("bad:"))
            return fail(QStringLiteral("ignored"));
        return {};
    });
    const QByteArray activate = "{\"command\":\"activate\"}\n";
    const QByteArray refused = "{\"command\":\"openURL\",\"url\":\"bad:\"}\n";
    struct Case {
        const char *name;
        QByteArray sent;
        QList<QByteArray> answers; // each a part of the answer expected, in order
        bool closed;
    } cases[] = {
        {"three messages at once",
         activate + "not json\n" + refused,
         {"\"ok\":true", "not a message", "ignored"},
         false},
        {"too many messages", activate.repeated(SingleInstance::MaxMessagesPerConnection + 5),
         [] {
             // Each allowed message gets one ok, followed by the reason for closing. The extra
             // messages beyond the limit get no answer of their own.
             QList<QByteArray> answers(SingleInstance::MaxMessagesPerConnection, "\"ok\":true");
             answers.append("too many messages");
             return answers;
         }(),
         true},
        {"a line too long",
         "{\"command\":\"openURL\",\"url\":\"" + QByteArray(100 * 1024, 'a') + "\"}\n",
         {"too long"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket socket;
        socket.connectToServer(instance.serverName());
        ASSERT_TRUE(socket.waitForConnected(2000));
        QElapsedTimer clock;
        clock.start();
        socket.write(c.sent);
        QList<QByteArray> answers;
        // Lines are collected until enough answers have arrived and, for a closing case, the
        // server has hung up.
        QTest::qWaitFor(
            [&] {
                while (socket.canReadLine())
                    answers.append(socket.readLine());
                return answers.size() >= c.answers.size() &&
                       (!c.closed || socket.state() == QLocalSocket::UnconnectedState);
            },
            4000);
        // The answers must come at once, not only when the four-second wait runs out.
        EXPECT_LT(clock.elapsed(), 4000) << "not answered at once";
        ASSERT_EQ(answers.size(), c.answers.size());
        for (qsizetype i = 0; i < answers.size(); ++i)
            EXPECT_TRUE(answers[i].contains(c.answers[i])) << i << ": " << answers[i].constData();
        // The connection must close exactly in the cases marked closed, and stay open in the
        // others.
        EXPECT_EQ(socket.state() == QLocalSocket::UnconnectedState, c.closed);
    }
    // The one refused and the one taken at first, then each activate up to the limit.
    EXPECT_EQ(handled, 2 + SingleInstance::MaxMessagesPerConnection);
}

TEST(SingleInstance, AFolderThatCannotBeWrittenStillRunsOnceAndHandsOver)
{
    QTemporaryDir root;
    const QString documents = root.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    QString readOnly = root.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly);
    const QByteArray mountPoint = QFile::encodeName(readOnly);
    // As root, only a read-only mount keeps a folder from being written.
    const bool mounted = ::mount(QFile::encodeName(documents).constData(), mountPoint.constData(),
                                 nullptr, MS_BIND, nullptr) == 0;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    // The bind mount is remounted read-only. If the mount failed, chmod 0555 on the folder is
    // tried instead.
    if (mounted) {
        ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr,
                          MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
                  0);
    } else {
        readOnly = documents;
        ASSERT_EQ(::chmod(QFile::encodeName(documents).constData(), 0555), 0);
    }
    // access with W_OK decides whether the folder really is read-only. Root ignores mode bits, so
    // without the mount the test skips.
    if (::access(QFile::encodeName(readOnly).constData(), W_OK) == 0)
        GTEST_SKIP() << "no folder can be made read-only here";

    // The first copy must start on a folder it cannot write to.
    auto first = startApp(readOnly, QStringLiteral("print-state\nwait 60000\n"));
    EXPECT_FALSE(first->waitForLine(QStringLiteral("^undo=")).isEmpty())
        << first->readAllStandardError().constData();
    auto second = startApp(readOnly);
    ASSERT_TRUE(second->state() == QProcess::NotRunning || second->waitForFinished(20000));
    const QByteArray said = second->readAllStandardError();
    EXPECT_EQ(second->exitCode(), 0) << said.constData();
    // The second start must still find the first copy and hand over, exiting 0 with its message.
    EXPECT_TRUE(said.contains("already running")) << said.constData();
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30000));
}
