/*
 * Sends one mail over SMTP or SMTPS with libcurl. send() validates the account and recipients,
 * then builds the envelope, the headers and a MIME body with a text part plus one base64 part per
 * attachment. It runs the blocking transfer and maps curl errors to Failure kinds. start() runs
 * send() on a QThread with copies of its arguments and emits finished on the sender's own thread,
 * and the destructor waits for that thread to end.
 */
#include "platform/mail/SmtpSender.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlGlobal {
    // curl_global_init runs once on first use, and the matching cleanup runs at program exit.
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

void ensureCurl()
{
    // A function-local static is initialised only once, even when several worker threads reach it
    // together.
    static CurlGlobal global;
}

// These deleters let unique_ptr free curl handles and lists on every return path.
struct EasyDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct MimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

QByteArray rfc2822Date()
{
    // The C locale keeps day and month names in English whatever the user's locale, and the time
    // is UTC, hence the fixed +0000.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(),
                  QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000"))
        .toLatin1();
}

// A file name parameter; names of our own are plain ASCII without quotes.
QByteArray safeFileName(const QString &name)
{
    QByteArray out;
    for (const QChar c : name) {
        // Keeps only printable ASCII other than space, quote, backslash and slash, and turns each
        // other character into _, so "my report.pdf" becomes "my_report.pdf".
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') &&
            c != QLatin1Char('\\') && c != QLatin1Char('/'))
            out.append(char(c.unicode()));
        else
            out.append('_');
    }
    // Only an empty name leaves out empty, and it becomes "attachment".
    return out.isEmpty() ? QByteArray("attachment") : out;
}

// What the user can do about a transfer that failed depends on where it stopped.
SmtpSender::Failure failureOf(CURLcode code)
{
    // Connection failures point the user to the network, login failures to the password and
    // refusals to the addresses; everything else is Other.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return SmtpSender::Failure::Connection;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return SmtpSender::Failure::Login;
    // curl reports a sender or recipient the server refuses as a send error.
    case CURLE_SEND_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_QUOTE_ERROR:
        return SmtpSender::Failure::Refused;
    default:
        return SmtpSender::Failure::Other;
    }
}

} // namespace

SmtpSender::SmtpSender(QObject *parent) : QObject(parent)
{}

SmtpSender::~SmtpSender()
{
    // The transfer is bounded by its time-outs; the thread owns copies of everything it uses.
    if (m_thread) {
        // Disconnecting first stops the finished handler from running for this object; wait() then
        // blocks until the transfer returns.
        m_thread->disconnect(this);
        m_thread->wait();
    }
}

QByteArray SmtpSender::encodeHeader(const QString &value)
{
    bool ascii = true;
    for (const QChar c : value) {
        // Any character outside printable ASCII, a line break included, switches the whole value
        // to encoding.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            ascii = false;
    }
    if (ascii)
        return value.toLatin1();
    // RFC 2047 B encoding of the UTF-8 text, so the value stays on one header line.
    return "=?UTF-8?B?" + value.toUtf8().toBase64() + "?=";
}

Result<void, SmtpSender::Failure>
SmtpSender::send(const SmtpAccount &account, const QString &password, const MailMessage &message)
{
    // These checks repeat because send() is public and static. Each failure here is Setup and
    // comes before any network use.
    if (Result<> usable = account.isUsable(); !usable)
        return fail(Failure::Setup, usable.error());
    if (message.toRecipients.isEmpty())
        return fail(Failure::Setup, QStringLiteral("the message has no recipient"));
    for (const QString &to : message.toRecipients) {
        if (!MailMessage::isValidAddress(to))
            return fail(Failure::Setup, QStringLiteral("\"%1\" is not a mail address").arg(to));
    }
    ensureCurl();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(Failure::Other, QStringLiteral("cannot start the mail transfer"));
    CURL *c = curl.get();

    const QByteArray from = account.from.toUtf8();
    // MAIL FROM and RCPT TO take their addresses in angle brackets.
    QByteArray mailFrom = "<" + from + ">";
    std::unique_ptr<curl_slist, ListDeleter> recipients;
    for (const QString &to : message.toRecipients) {
        const QByteArray rcpt = "<" + to.toUtf8() + ">";
        // curl_slist_append returns the list's head, which goes back into the unique_ptr.
        recipients.reset(curl_slist_append(recipients.release(), rcpt.constData()));
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    // For SMTP with a MIME body, libcurl sends the CURLOPT_HTTPHEADER lines as the mail's headers.
    // The Message-ID is a fresh UUID at the server's host name on every send.
    const QByteArray headerLines[] = {
        "Date: " + rfc2822Date(),
        "From: " + from,
        "To: " + message.toRecipients.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + encodeHeader(message.subject),
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" +
            account.host.toUtf8() + ">",
    };
    for (const QByteArray &line : headerLines)
        headers.reset(curl_slist_append(headers.release(), line.constData()));

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    const QByteArray body = message.body.toUtf8();
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text,
                   message.bodyIsHtml ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    // Quoted-printable keeps the UTF-8 body within mail line limits.
    curl_mime_encoder(text, "quoted-printable");
    std::unique_ptr<curl_slist, ListDeleter> inlineHeader(
        curl_slist_append(nullptr, "Content-Disposition: inline"));
    // The 0 means the list is not handed over, and inlineHeader frees it when send returns, after
    // the transfer.
    curl_mime_headers(text, inlineHeader.get(), 0);
    for (const MailMessage::Attachment &attachment : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_data(part, attachment.data.constData(), size_t(attachment.data.size()));
        curl_mime_type(part, attachment.mimeType.toLatin1().constData());
        curl_mime_filename(part, safeFileName(attachment.fileName).constData());
        curl_mime_encoder(part, "base64");
    }

    const QByteArray url = account.url().toUtf8();
    const QByteArray user = account.user.toUtf8();
    const QByteArray pass = password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // No signals: libcurl needs this off the main thread, and the two time-outs below bound how
    // long the transfer can take.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    // Only smtp and smtps may be spoken, whatever the URL says.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS is required, not just tried, so the transfer fails if the server does not offer it.
    if (account.security == SmtpAccount::Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // Peers are always checked: the system's certificate authorities and the host name.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a login name no credentials are sent at all.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // libcurl writes a detailed message here; when it writes none, the generic text for the code
    // is used.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                              : QString::fromUtf8(curl_easy_strerror(result));
        return fail(failureOf(result),
                    QStringLiteral("the mail server did not take the message: %1").arg(detail));
    }
    return {};
}

void SmtpSender::start(const SmtpAccount &account, const QString &password,
                       const MailMessage &message)
{
    // A second start while a transfer runs is ignored.
    if (m_thread)
        return;
    // Starts as a failure so that a thread that never assigns it still reports one. It is shared
    // because the worker and the finished handler both hold it.
    auto outcome = std::make_shared<Result<void, Failure>>(
        fail(Failure::Other, QStringLiteral("the mail transfer did not run")));
    QThread *thread = QThread::create(
        [account, password, message, outcome] { *outcome = send(account, password, message); });
    m_thread = thread;
    // The receiver lives on this object's thread, so the handler is queued there, runs after the
    // worker has stored outcome, and emits finished from that thread.
    connect(thread, &QThread::finished, this, [this, thread, outcome] {
        thread->deleteLater();
        m_thread = nullptr;
        emit finished(outcome->ok(), outcome->kind(), outcome->error());
    });
    thread->start();
}
