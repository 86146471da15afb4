#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kIdleMs = 5000;
// A socket path never comes near this; anything longer in the lock file is not ours.
constexpr qint64 kMaxLockBytes = 4096;

QString systemError(const char *what, const QString &path, int err)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(err)));
}

// Whether only this user can create entries in folder: a real folder (not a link) of this
// user's that nobody else may write.
bool isPrivateFolder(const QString &folder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Where the socket goes: the session's runtime folder, else a folder of this user's own in the
// temporary folder, checked, since another user may have made one of that name first; if so, a
// new folder of an unguessable name (the lock file tells later starts where it is).
QString privateSocketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QString temp = QDir::tempPath();
    const QString own = temp + QStringLiteral("/vorla-%1").arg(::geteuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    qWarning("%s is not this user's own folder; using another", qPrintable(own));
    QByteArray pattern = QFile::encodeName(own + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
}

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject refusal(const QString &why)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

// The socket path a running app wrote into the lock file; empty while it has not written it.
QString recordedSocket(int fd)
{
    QByteArray data(kMaxLockBytes, '\0');
    const ssize_t n = ::pread(fd, data.data(), static_cast<size_t>(data.size()), 0);
    if (n <= 0)
        return {};
    data.truncate(n);
    const qsizetype end = data.indexOf('\n');
    if (end < 0)
        return {};
    const QString path = QFile::decodeName(data.left(end));
    // Only a socket in a folder that only this user can write is trusted.
    if (!QDir::isAbsolutePath(path) || !isPrivateFolder(QFileInfo(path).absolutePath()))
        return {};
    return path;
}

} // namespace

SingleInstance::SingleInstance(const QString &documentsFolder, const QString &socketFolder,
                               QObject *parent)
    : QObject(parent), m_documents(documentsFolder), m_socketFolder(socketFolder),
      m_lockPath(QDir(documentsFolder).absoluteFilePath(LockName))
{}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

qint64 SingleInstance::peerUid(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0)
        return -1;
    return credentials.uid;
}

Result<QString, SingleInstance::Failure> SingleInstance::privatePath(const QString &suffix) const
{
    struct stat folder {};
    if (::stat(QFile::encodeName(m_documents).constData(), &folder) != 0)
        return fail(Failure::Unusable, systemError("cannot examine", m_documents, errno));
    const QString socketFolder = m_socketFolder.isEmpty() ? privateSocketFolder() : m_socketFolder;
    if (socketFolder.isEmpty())
        return fail(Failure::Unusable, QStringLiteral("no folder of this user's for the socket"));
    // Named by the folder's identity, which no path changes.
    return socketFolder +
           QStringLiteral("/vorla-%1-%2")
               .arg(quint64(folder.st_dev), 0, 16)
               .arg(quint64(folder.st_ino), 0, 16) +
           suffix;
}

Result<QString, SingleInstance::Failure> SingleInstance::listen()
{
    const Result<QString, Failure> named = privatePath(QStringLiteral(".sock"));
    if (!named)
        return named;
    const QString path = *named;
    // We hold the lock: a socket of that name was left by an app that was killed.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return fail(Failure::Unusable,
                    QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return path;
}

Result<SingleInstance::Start, SingleInstance::Failure>
SingleInstance::start(const QJsonObject &message)
{
    // A later start opens the lock without changing it: the folder stays as it found it.
    const auto openLock = [this] {
        m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    };
    openLock();
    if (m_lockFd < 0 && (errno == EROFS || errno == EACCES) && !QFileInfo::exists(m_lockPath)) {
        // A folder that cannot be written: a second copy could not replace anything in it
        // either, and may still show what it holds. The lock goes beside the socket instead,
        // named by the folder's identity.
        const Result<QString, Failure> beside = privatePath(QStringLiteral(".lock"));
        if (!beside)
            return fail(Failure::Unusable, beside.error());
        m_lockPath = *beside;
        openLock();
    }
    if (m_lockFd < 0)
        return fail(Failure::Unusable, systemError("cannot open the lock", m_lockPath, errno));
    struct stat info {};
    if (::fstat(m_lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return fail(Failure::Unusable,
                    QStringLiteral("%1 is not a file of this user's").arg(m_lockPath));

    // Two starts at once: one of them gets the lock, the other waits until the first listens.
    QElapsedTimer clock;
    clock.start();
    QString why = QStringLiteral("the running app has not started listening");
    while (clock.elapsed() < 5000) {
        if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
            Result<QString, Failure> listening = listen();
            if (!listening) {
                // The folder is still ours; only later starts cannot hand over.
                qWarning("%s", qPrintable(listening.error()));
                return Start::Primary;
            }
            m_serverName = *listening;
            const QByteArray record = QFile::encodeName(m_serverName) + '\n';
            if (::ftruncate(m_lockFd, 0) != 0 ||
                ::pwrite(m_lockFd, record.constData(), static_cast<size_t>(record.size()), 0) !=
                    record.size())
                qWarning("%s", qPrintable(systemError("cannot write", m_lockPath, errno)));
            return Start::Primary;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return fail(Failure::Unusable, systemError("cannot lock", m_lockPath, errno));
        if (const QString socket = recordedSocket(m_lockFd); !socket.isEmpty()) {
            const Result<void, Failure> sent = send(socket, message, 2000);
            if (sent)
                return Start::HandedOver;
            if (sent.kind() == Failure::Refused)
                return fail(Failure::Refused, sent.error());
            why = sent.error();
        }
        ::usleep(100 * 1000);
    }
    return fail(Failure::NoAnswer, why);
}

Result<void, SingleInstance::Failure>
SingleInstance::send(const QString &serverName, const QJsonObject &message, int timeoutMs)
{
    const QByteArray data = line(message);
    if (data.size() > MaxMessageBytes)
        return fail(Failure::Refused,
                    QStringLiteral("the message is longer than %1 bytes").arg(MaxMessageBytes));
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return fail(Failure::NoAnswer, socket.errorString());
    // Nothing goes to another user's process, not even the URL.
    if (peerUid(socket.socketDescriptor()) != ::geteuid())
        return fail(Failure::Unusable,
                    QStringLiteral("%1 is held by another user's process").arg(serverName));
    socket.write(data);
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(Failure::NoAnswer, socket.errorString());
    QElapsedTimer clock;
    clock.start();
    while (!socket.canReadLine() && clock.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(int(timeoutMs - clock.elapsed())))
            break;
    }
    if (!socket.canReadLine())
        return fail(Failure::NoAnswer, QStringLiteral("the running app did not answer"));
    const QJsonObject answer = QJsonDocument::fromJson(socket.readLine(MaxMessageBytes)).object();
    if (!answer.value(QStringLiteral("ok")).toBool())
        return fail(Failure::Refused, answer.value(QStringLiteral("error"))
                                          .toString(QStringLiteral("the running app refused")));
    return {};
}

QJsonObject SingleInstance::answer(const QByteArray &received) const
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(received.trimmed(), &parseError);
    const QJsonObject message = document.object();
    const QString command = message.value(CommandKey).toString();
    if (!document.isObject() || command.isEmpty())
        return refusal(QStringLiteral("not a message"));
    if (command != ActivateCommand && command != OpenUrlCommand && command != OpenFileCommand)
        return refusal(QStringLiteral("unknown command"));
    if (m_handler) {
        if (const Result<> handled = m_handler(message); !handled)
            return refusal(handled.error());
    }
    return {{QStringLiteral("ok"), true}};
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto closeWith = [socket](const QString &why) {
            socket->write(line(refusal(why)));
            socket->disconnectFromServer();
        };
        // The socket's folder already keeps other users out; this holds even where it does not.
        if (peerUid(socket->socketDescriptor()) != ::geteuid()) {
            closeWith(QStringLiteral("not a process of this user's"));
            continue;
        }
        // A peer that sends nothing for a while is told so and dropped.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->start(kIdleMs);
        connect(idle, &QTimer::timeout, socket,
                [closeWith] { closeWith(QStringLiteral("no message came in time")); });
        auto *count = new int(0);
        connect(socket, &QObject::destroyed, [count] { delete count; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle, count, closeWith] {
            if (socket->state() != QLocalSocket::ConnectedState)
                return;
            while (socket->canReadLine()) {
                const QByteArray received = socket->readLine(MaxMessageBytes + 2);
                if (!received.endsWith('\n'))
                    return closeWith(QStringLiteral("the message is too long"));
                if (++*count > MaxMessagesPerConnection)
                    return closeWith(QStringLiteral("too many messages on one connection"));
                socket->write(line(answer(received)));
                idle->start(kIdleMs);
            }
            if (socket->bytesAvailable() > MaxMessageBytes)
                closeWith(QStringLiteral("the message is too long"));
        });
    }
}
