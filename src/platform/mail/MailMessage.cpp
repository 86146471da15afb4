/*
 * Turns a message body into plain text and checks single mail addresses, using regular expressions
 * that are compiled once on first use.
 */
#include "platform/mail/MailMessage.h"

#include <QRegularExpression>

QString MailMessage::plainTextBody() const
{
    if (!bodyIsHtml)
        return body;
    // Order matters: links are rewritten before tags are stripped, or their href would be lost, so
    // <a href="X">T</a> becomes "T (X)".
    QString text = body;
    // A link keeps its address after its text, as mail clients show links in plain text.
    static const QRegularExpression link(
        QStringLiteral("<a\\s[^>]*href\\s*=\\s*\"([^\"]*)\"[^>]*>(.*?)</a>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    text.replace(link, QStringLiteral("\\2 (\\1)"));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    text.replace(lineBreak, QStringLiteral("\n"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.remove(tag);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // &amp; is decoded last, so "&amp;lt;" ends as "&lt;" rather than "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

bool MailMessage::isValidAddress(const QString &address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9._%+=!#$&'*/?^`{|}~-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
    // The pattern rules out spaces, commas, angle brackets and quotes, while single-label domains
    // such as a@b pass.
    return address.size() <= 254 && !address.startsWith(QLatin1Char('-')) &&
           pattern.match(address).hasMatch();
}
