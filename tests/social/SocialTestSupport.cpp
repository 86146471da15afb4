#include "SocialTestSupport.h"

#include <QTcpSocket>

namespace socialtest {

LogCapture::LogCapture()
{
    // Clearing here means contains() sees only messages logged after this capture began; the list
    // is static, so two live captures share it.
    s_messages.clear();
    // qInstallMessageHandler returns the handler it replaces. It is kept on the object so the
    // destructor can restore it, and in the static that handle() reads, since a plain function
    // handler has no object to reach.
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    s_previous = m_previous;
}

LogCapture::~LogCapture()
{
    // Messages stay in s_messages after this point, until the next capture clears them.
    qInstallMessageHandler(m_previous);
    s_previous = nullptr;
}

bool LogCapture::contains(const QString &text) const
{
    // Substring match: contains("timeout") is true for a logged "request timeout after 5s"; an
    // empty text matches as soon as one message exists.
    for (const QString &message : std::as_const(s_messages)) {
        if (message.contains(text))
            return true;
    }
    return false;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages << message;
    // Forwarding keeps the usual log output visible while the test runs.
    if (s_previous)
        s_previous(type, context, message);
    else
        qt_message_output(type, context, message);
}

// The map is keyed by each part's name= parameter. A request that is not multipart/form-data, or
// has no boundary, gives an empty map, and a repeated name keeps only its last part because
// QMap::insert replaces.
QMap<QString, FormField> formFields(const HttpRequest &request)
{
    QMap<QString, FormField> fields;
    const QByteArray type = request.headers.value("content-type");
    const int at = type.indexOf("boundary=");
    if (!type.startsWith("multipart/form-data") || at < 0)
        return fields;
    // 9 is the length of "boundary="; a quoted value loses its first and last characters, so
    // "\"abc\"" becomes abc.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    // Each part starts after "--boundary" plus a CRLF; the closing delimiter is followed by "--"
    // instead, which ends the loop.
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        if (request.body.mid(from, 2) == "--")
            break;
        from += 2; // CRLF after the delimiter
        // A part's content ends just before the CRLF that precedes the next delimiter; if no
        // further delimiter exists, parsing stops and keeps the fields already found.
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, from);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(from, next - from);
        // A blank line separates a part's headers from its content; the content starts four bytes
        // past it.
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(split);
        FormField field;
        field.body = part.mid(split + 4);
        QByteArray name;
        // Header names are matched case-insensitively (13 is the length of "content-type:").
        // Content-Disposition parameters are split on ';' and unquoted, so `form-data;
        // name="photo"; filename="a.jpg"` gives the name photo and the fileName a.jpg.
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-type:"))
                field.contentType = trimmed.mid(13).trimmed();
            if (!trimmed.toLower().startsWith("content-disposition:"))
                continue;
            for (const QByteArray &item : trimmed.split(';')) {
                const QByteArray t = item.trimmed();
                if (t.startsWith("name="))
                    name = t.mid(5).replace('"', "");
                else if (t.startsWith("filename="))
                    field.fileName = t.mid(9).replace('"', "");
            }
        }
        fields.insert(QString::fromUtf8(name), field);
        // next points at the CRLF before the delimiter; skipping those 2 bytes lands on the
        // delimiter for the next pass.
        from = next + 2;
    }
    return fields;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 lets the system pick a free port, which port() and url() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
    // Pending connections are drained in a loop because several may queue before the slot runs;
    // each socket deletes itself once disconnected.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

// Applies to every request served afterwards; until it is called, answers are status 200 with an
// empty JSON-typed body.
void LoopbackHttpServer::respond(int status, const QByteArray &body, const QByteArray &contentType)
{
    m_status = status;
    m_body = body;
    m_contentType = contentType;
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    // The whole request is kept on the socket until its body has arrived.
    QByteArray data = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", data);
    // Until the blank line after the headers arrives, nothing is parsed and the bytes wait in the
    // socket's property.
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    HttpRequest request;
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    // A request line such as "POST /api HTTP/1.1" gives method POST and target /api.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    // Header names are lower-cased; a header sent twice keeps its last value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing or non-numeric Content-Length reads as 0, so a request without a body is served as
    // soon as its headers are complete.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // Example: with headEnd 100 and length 50, the request is served once data holds at least 154
    // bytes.
    if (data.size() - (headEnd + 4) < length)
        return;
    request.body = data.mid(headEnd + 4, length);
    // The buffer is emptied before answering. The connection is closed right after, so each
    // connection serves one request.
    socket->setProperty("buffer", QByteArray());
    requests << request;
    // Every answer uses the reason phrase "Status", whatever the code.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(m_status) + " Status\r\n";
    answer += "Content-Type: " + m_contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n" + m_body;
    socket->write(answer);
    socket->disconnectFromHost();
}

} // namespace socialtest
