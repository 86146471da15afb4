#include "LoopbackHttpServer.h"

#include <QTcpSocket>

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection; a socket is deleted once its client disconnects.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool LoopbackHttpServer::listen()
{
    // The same port again after close(), so that the cached pages' addresses stay the same.
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void LoopbackHttpServer::close()
{
    m_server.close();
    // Accepted sockets are children of the QTcpServer; aborting them also cuts idle kept-alive
    // connections.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->abort();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    // Bytes wait in a socket property until a blank line ends the headers; bytes after it stay for
    // the next request.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const int end = int(request.indexOf("\r\n\r\n"));
    if (end < 0)
        return;
    socket->setProperty("request", request.mid(end + 4));
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    // The path is the request line's second word: "GET /about HTTP/1.1" gives /about; unknown
    // paths are counted too.
    const QString path = words.size() >= 2 ? QString::fromLatin1(words.at(1)) : QString();
    m_requests[path] += 1;
    QByteArray answer;
    if (m_pages.contains(path)) {
        const Page &page = m_pages[path];
        answer = "HTTP/1.1 200 OK\r\nContent-Type: " + page.contentType +
                 "\r\nContent-Length: " + QByteArray::number(page.body.size()) + "\r\n" +
                 page.headers + "\r\n" + page.body;
    } else {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    socket->write(answer);
}
