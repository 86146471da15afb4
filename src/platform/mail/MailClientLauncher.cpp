#include "platform/mail/MailClientLauncher.h"

#include "platform/UniqueFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString MailClientLauncher::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QString MailClientLauncher::outboxFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Outbox");
    QDir().mkpath(folder);
    return folder;
}

Result<> MailClientLauncher::open(const MailMessage &message)
{
    const QString xdgEmail = program();
    if (xdgEmail.isEmpty())
        return fail(QStringLiteral("no desktop mail client (xdg-email) is installed"));
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                          QStringLiteral("--body"), message.plainTextBody()};
    for (const MailMessage::Attachment &attachment : message.attachments) {
        const QFileInfo name(attachment.fileName);
        const Result<QString> path =
            UniqueFile::write(outboxFolder(), name.completeBaseName(),
                              QLatin1Char('.') + name.suffix(), attachment.data);
        if (!path)
            return fail(path.error());
        arguments << QStringLiteral("--attach") << *path;
    }
    // Only plain addresses reach the command line, after the options.
    for (const QString &to : message.toRecipients) {
        if (MailMessage::isValidAddress(to))
            arguments << to;
    }
    if (!QProcess::startDetached(xdgEmail, arguments))
        return fail(QStringLiteral("cannot start %1").arg(xdgEmail));
    return {};
}
