/*
 * Reads the SMTP account from the settings and checks it. fromSettings fills host, security, port,
 * login and sender, then runs isUsable, whose failure text goes back to the caller. url and
 * keyringKey derive strings from the same fields, and isLoopback decides whether a connection
 * without TLS is allowed.
 */
#include "platform/mail/SmtpAccount.h"

#include "platform/UserDefaults.h"
#include "platform/mail/MailMessage.h"

#include <QRegularExpression>

Result<std::optional<SmtpAccount>> SmtpAccount::fromSettings(const UserDefaults &settings)
{
    SmtpAccount account;
    account.host = settings.objectForKey(QStringLiteral("MailSmtpServer")).toString().trimmed();
    // No host means no account: success with an empty optional, not a failure.
    if (account.host.isEmpty())
        return std::optional<SmtpAccount>();
    const QString security =
        settings.objectForKey(QStringLiteral("MailSmtpSecurity")).toString().trimmed().toLower();
    // Case and surrounding spaces are ignored. Each mode sets its default port, which MailSmtpPort
    // may override.
    if (security == QLatin1String("starttls")) {
        account.security = Security::StartTls;
        account.port = 587;
    } else if (security == QLatin1String("none")) {
        account.security = Security::None;
        account.port = 25;
    } else if (security.isEmpty() || security == QLatin1String("tls")) {
        account.security = Security::Tls;
        account.port = 465;
    } else {
        return fail(QStringLiteral("MailSmtpSecurity must be tls, starttls or none, not \"%1\"")
                        .arg(security));
    }
    const qint64 port = settings.integerForKey(QStringLiteral("MailSmtpPort"));
    // 0 means unset; any other value replaces the default and is range-checked in isUsable.
    if (port != 0)
        account.port = int(port);
    account.user = settings.objectForKey(QStringLiteral("MailSmtpUser")).toString().trimmed();
    account.from = settings.objectForKey(QStringLiteral("MailFrom")).toString().trimmed();
    // Without MailFrom the login name must itself be a mail address, or isUsable fails on the
    // sender.
    if (account.from.isEmpty())
        account.from = account.user;
    if (Result<> usable = account.isUsable(); !usable)
        return fail(usable.error());
    return std::optional<SmtpAccount>(std::move(account));
}

Result<> SmtpAccount::isUsable() const
{
    // Accepts either a name or dotted address made of letters, digits, dots and dashes, or an IPv6
    // literal in square brackets.
    static const QRegularExpression hostPattern(
        QStringLiteral("^[A-Za-z0-9.-]+$|^\\[[0-9A-Fa-f:.]+\\]$"));
    if (!hostPattern.match(host).hasMatch())
        return fail(QStringLiteral("\"%1\" is not a server name").arg(host));
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("port %1 is out of range").arg(port));
    if (!MailMessage::isValidAddress(from))
        return fail(QStringLiteral("the sender \"%1\" is not a mail address").arg(from));
    // Mail and a password go in the clear only to a server on this very machine.
    if (security == Security::None && !isLoopback())
        return fail(QStringLiteral("a server on another machine needs tls or starttls"));
    return {};
}

QString SmtpAccount::url() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(security == Security::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
        .arg(port);
}

QString SmtpAccount::keyringKey() const
{
    // For user u, host h and port 587 the key is u@h:587, so changing any of the three looks up a
    // different entry.
    return QStringLiteral("%1@%2:%3").arg(user, host).arg(port);
}

bool SmtpAccount::isLoopback() const
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("[::1]") || host == QLatin1String("::1"))
        return true;
    static const QRegularExpression ipv4Loopback(
        QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    // Any 127.x.y.z with one to three digits per part counts as this machine.
    return ipv4Loopback.match(host).hasMatch();
}
