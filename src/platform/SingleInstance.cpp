#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

QString folderKey(const QString &folder)
{
    // The same folder reached by another path (a link, "..") is the same folder.
    const QFileInfo info(folder);
    const QString canonical =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // Per user: another user's app never answers for ours.
    return QStringLiteral("vorla-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString runtimeFolder()
{
    // The user's own runtime folder where the session has one (asking Qt for it without one
    // prints a warning at every start).
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::tempPath();
}

QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

SingleInstance::SingleInstance(const QString &documentsFolder, QObject *parent)
    : QObject(parent), m_serverName(folderKey(documentsFolder))
{
    // The lock lives beside the socket, not in the folder: a start that is refused must leave
    // the folder as it found it.
    m_lockPath = runtimeFolder() + QLatin1Char('/') + m_serverName + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

Result<SingleInstance::Start> SingleInstance::start(const QJsonObject &message)
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose process is gone is stale; one held by a running app never ages out.
    m_lock->setStaleLockTime(0);
    // Two starts at once: one of them gets the lock, the other waits until the first listens.
    QElapsedTimer clock;
    clock.start();
    QString why;
    while (clock.elapsed() < 5000) {
        if (m_lock->tryLock(0)) {
            // A socket left by a killed app is ours to replace now.
            QLocalServer::removeServer(m_serverName);
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            if (!m_server->listen(m_serverName)) {
                // The folder is still ours; only later starts cannot hand over.
                qWarning("cannot listen on %s: %s", qPrintable(m_serverName),
                         qPrintable(m_server->errorString()));
            }
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
            return Start::Primary;
        }
        if (m_lock->error() == QLockFile::PermissionError ||
            m_lock->error() == QLockFile::UnknownError)
            return fail(QStringLiteral("cannot create the lock %1").arg(m_lockPath));
        const Result<> sent = send(m_serverName, message, 2000);
        if (sent)
            return Start::HandedOver;
        why = sent.error();
        ::usleep(100 * 1000);
    }
    return fail(why);
}

Result<> SingleInstance::send(const QString &serverName, const QJsonObject &message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return fail(socket.errorString());
    socket.write(line(message));
    if (!socket.waitForBytesWritten(timeoutMs))
        return fail(socket.errorString());
    QElapsedTimer clock;
    clock.start();
    while (!socket.canReadLine() && clock.elapsed() < timeoutMs) {
        if (!socket.waitForReadyRead(int(timeoutMs - clock.elapsed())))
            break;
    }
    if (!socket.canReadLine())
        return fail(QStringLiteral("the running app did not answer"));
    const QJsonObject answer = QJsonDocument::fromJson(socket.readLine(MaxMessageBytes)).object();
    if (!answer.value(QStringLiteral("ok")).toBool())
        return fail(answer.value(QStringLiteral("error"))
                        .toString(QStringLiteral("the running app refused")));
    return {};
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(5000, socket, [socket] { socket->disconnectFromServer(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > MaxMessageBytes)
                    socket->disconnectFromServer();
                return;
            }
            QJsonParseError parseError{};
            const QJsonDocument document =
                QJsonDocument::fromJson(socket->readLine(MaxMessageBytes).trimmed(), &parseError);
            QJsonObject answer;
            if (!document.isObject() || document.object().value(CommandKey).toString().isEmpty()) {
                answer.insert(QStringLiteral("ok"), false);
                answer.insert(QStringLiteral("error"), QStringLiteral("not a message"));
            } else if (const QString command = document.object().value(CommandKey).toString();
                       command != ActivateCommand && command != OpenUrlCommand) {
                answer.insert(QStringLiteral("ok"), false);
                answer.insert(QStringLiteral("error"), QStringLiteral("unknown command"));
            } else {
                answer.insert(QStringLiteral("ok"), true);
                emit messageReceived(document.object());
            }
            socket->write(line(answer));
            socket->flush();
        });
    }
}
