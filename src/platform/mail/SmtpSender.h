#pragma once

#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpAccount.h"

#include <QObject>
#include <QPointer>
#include <QThread>

// Sends a MailMessage as a standard MIME message (multipart/mixed: the body, then each
// attachment in base64) through an SMTP account with libcurl. The transfer runs on a thread of
// its own so that the screen stays responsive; finished() comes back on the sender's thread.
class SmtpSender : public QObject {
    Q_OBJECT
public:
    static constexpr long ConnectTimeoutSeconds = 20;
    static constexpr long TransferTimeoutSeconds = 120;

    // What went wrong, as far as the user can do something about it.
    enum class Failure {
        None,
        Setup,      // the account or the message cannot be sent as they are
        Connection, // the server cannot be reached, or its certificate is refused
        Login,      // the server refused the account's name or password
        Refused,    // the server refused the sender, a recipient or the message
        Other,
    };

    explicit SmtpSender(QObject *parent = nullptr);
    ~SmtpSender() override;

    // Sends at once, blocking; fails when the server did not take the message.
    static Result<void, Failure> send(const SmtpAccount &account, const QString &password,
                                      const MailMessage &message);

    void start(const SmtpAccount &account, const QString &password, const MailMessage &message);
    bool isRunning() const { return m_thread != nullptr; }

    // A header value in RFC 2047 form when it is not plain ASCII.
    static QByteArray encodeHeader(const QString &value);

signals:
    // failure is None when sent; error is for the log.
    void finished(bool sent, SmtpSender::Failure failure, const QString &error);

private:
    QPointer<QThread> m_thread;
};
