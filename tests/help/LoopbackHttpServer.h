#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

// A small HTTP/1.1 server on the loopback address: answers GET requests for the paths it was
// given (200 with the body), 404 for any other, and counts the requests per path.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Page {
        QByteArray body;
        // Extra header lines, each ending in "\r\n".
        QByteArray headers = {};
        QByteArray contentType = "text/html; charset=utf-8";
    };

    LoopbackHttpServer();
    bool listen();
    void close();
    void setPage(const QString &path, const Page &page) { m_pages.insert(path, page); }
    QUrl url(const QString &path) const;
    int requests(const QString &path) const { return m_requests.value(path); }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Page> m_pages;
    QHash<QString, int> m_requests;
};
