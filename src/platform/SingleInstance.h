#pragma once

#include "platform/Result.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

// One running app per documents folder, however the folder is reached (a link, a bind mount,
// another XDG_RUNTIME_DIR). The first start on a folder locks a file inside the folder itself
// (flock: shared by every path to the same file, and released by the kernel when the process
// ends, however it ends) and listens on a local socket; a later start finds the lock taken, reads
// the socket's path from the lock file, and hands its request over without touching the folder.
//
// Only this user's processes are trusted: the socket lives in a folder that only this user can
// write (the session's runtime folder, or a 0700 folder of this user's that the app checks), and
// both ends check the other's user id before a message is sent or taken.
//
// A documents folder that cannot be written gets its lock beside the socket instead, named
// after the folder's device and inode.
//
// The channel carries messages: one JSON object per line, with a "command" field, each answered
// in order by a line {"ok": true} or {"ok": false, "error": "..."}. The commands: "activate"
// (bring the window up), "openURL" (bring it up and open the URL under "url", which the
// application named under "source" sent) and "openFile" (bring it up and open the picture file
// under "path", an absolute path). A connection that sends more than the limit of
// messages, or a line longer than the limit, is answered why and closed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Primary,    // this process runs the folder: it holds the lock and listens
        HandedOver, // a running app took the request
    };
    // Why a start or a hand-over failed.
    enum class Failure {
        None,
        NoAnswer, // the folder is held but nobody took the message
        Refused,  // the running app answered, and refused the message
        Unusable, // the lock or the socket's folder cannot be used
    };

    static inline const QString CommandKey = QStringLiteral("command");
    static inline const QString ActivateCommand = QStringLiteral("activate");
    static inline const QString OpenUrlCommand = QStringLiteral("openURL");
    static inline const QString UrlKey = QStringLiteral("url");
    static inline const QString SourceKey = QStringLiteral("source");
    static inline const QString OpenFileCommand = QStringLiteral("openFile");
    static inline const QString PathKey = QStringLiteral("path");
    // The lock's name inside the documents folder.
    static inline const QString LockName = QStringLiteral(".VorlaInstance.lock");
    // Largest message a running app reads.
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    // Most messages one connection may send.
    static constexpr int MaxMessagesPerConnection = 64;

    // What the running app does with a message; a failure is answered as a refusal.
    using Handler = std::function<Result<>(const QJsonObject &)>;

    // socketFolder: where to listen; empty for the user's own runtime folder (tests give one).
    explicit SingleInstance(const QString &documentsFolder, const QString &socketFolder = QString(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder, or hands message to the app that has it.
    Result<Start, Failure> start(const QJsonObject &message);

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    QString lockPath() const { return m_lockPath; }
    // The socket listened on (once started as the primary).
    QString serverName() const { return m_serverName; }

    // Sends one message to the app listening at serverName and waits for its answer.
    static Result<void, Failure> send(const QString &serverName, const QJsonObject &message,
                                      int timeoutMs);
    // The answer to one line of a message.
    QJsonObject answer(const QByteArray &line) const;
    // The user id of a connected local socket's peer, or -1.
    static qint64 peerUid(qintptr socketDescriptor);

private:
    void onNewConnection();
    Result<QString, Failure> listen();
    // A path in the socket's folder named after the documents folder's device and inode.
    Result<QString, Failure> privatePath(const QString &suffix) const;

    QString m_documents;
    QString m_socketFolder;
    QString m_lockPath;
    QString m_serverName;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    Handler m_handler;
};
