#pragma once

#include "MemoryKeyring.h"
#include "RecordingUrlOpener.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace socialtest {

// Keeps the log's messages while it lives (they still reach the previous handler too).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    bool contains(const QString &text) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QtMessageHandler m_previous;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// One field of a multipart/form-data body.
struct FormField {
    QByteArray body;
    QByteArray fileName;
    QByteArray contentType;
};

QMap<QString, FormField> formFields(const HttpRequest &request);

// An HTTP/1.1 server on 127.0.0.1 that records each request and answers with the response set.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    LoopbackHttpServer();
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const;
    void respond(int status, const QByteArray &body,
                 const QByteArray &contentType = "application/json");

    QList<HttpRequest> requests;

private:
    void serve(QTcpSocket *socket);
    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body;
    QByteArray m_contentType = "application/json";
};

} // namespace socialtest
