#pragma once

#include "platform/Result.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running app per documents folder. The first start on a folder takes a lock named after
// the folder and listens on a local socket named after it; a later start on the same folder does
// not touch the folder but hands its request to the running app through that socket.
//
// The channel carries messages: one JSON object per line, with a "command" field, each answered
// by a line {"ok": true} or {"ok": false, "error": "..."}. The commands: "activate" (bring the
// window up) and "openURL" (bring it up and open the URL under "url", which the application
// named under "source" sent).
//
// The lock is QLockFile's: a lock left behind by an app that was killed belongs to a process
// that no longer runs and is taken over by the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        Primary,    // this process runs the folder: it holds the lock and listens
        HandedOver, // a running app took the request
    };

    static inline const QString CommandKey = QStringLiteral("command");
    static inline const QString ActivateCommand = QStringLiteral("activate");
    static inline const QString OpenUrlCommand = QStringLiteral("openURL");
    static inline const QString UrlKey = QStringLiteral("url");
    static inline const QString SourceKey = QStringLiteral("source");
    // Largest message a running app reads.
    static constexpr qint64 MaxMessageBytes = 64 * 1024;

    explicit SingleInstance(const QString &documentsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder, or hands message to the app that has it. Fails when another app holds
    // the folder but does not take the request.
    Result<Start> start(const QJsonObject &message);

    // The names the folder's lock and socket get (from its canonical path).
    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

    // Sends one message to the app running on the folder and waits for its answer.
    static Result<> send(const QString &serverName, const QJsonObject &message, int timeoutMs);

signals:
    // A message from a later start, on the running app. Answer what handle() returns.
    void messageReceived(const QJsonObject &message);

private:
    void onNewConnection();

    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
