#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A mail as the composer builds it: recipients, subject, a body (HTML or plain text) and
// attachments.
struct MailMessage {
    struct Attachment {
        QByteArray data;
        QString mimeType;
        QString fileName;
    };

    QString from;
    QStringList toRecipients;
    QString subject;
    QString body;
    bool bodyIsHtml = false;
    QList<Attachment> attachments;

    // The body as plain text (an HTML body's text, its links' addresses kept).
    QString plainTextBody() const;
    // Whether a string is a plain mail address (no display name, no spaces, nothing that a
    // mail client or command line could take for an option or a second address).
    static bool isValidAddress(const QString &address);
};
