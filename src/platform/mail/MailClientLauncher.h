#pragma once

#include "platform/Result.h"
#include "platform/mail/MailMessage.h"

#include <QObject>
#include <QString>

#include <functional>

// Hands a message to the desktop's mail client with xdg-email: recipients, subject, the body as
// text and the attachments as files (written into the app's outbox folder, where the mail
// client reads them later).
//
// xdg-email alone proves nothing: without a mail client it falls back to browsers and ends with
// "no method available". The client counts as there only when the desktop names a handler for
// mailto: links whose program is installed, and a hand-over counts only when xdg-email says the
// client took the message (or is still busy handing it over after HandOverMs, as a client
// started by it in the foreground keeps it running).
class MailClientLauncher {
public:
    static constexpr int HandOverMs = 10000;
    static constexpr int QueryTimeoutMs = 5000;
    // How long an attachment stays for the client that took it (it may read the file only when
    // the user sends). Older files in the outbox are nobody's and go.
    static constexpr qint64 KeepAttachmentSeconds = 3600;

    // The xdg-email program; empty when the desktop has none.
    static QString program();
    // The desktop file of the installed application that takes mailto: links; empty when none.
    static QString mailtoHandler();
    static bool isAvailable();

    // The folder attachments are written to.
    static QString outboxFolder();
    // Removes the outbox's files older than the given age; the number removed.
    static int removeLeftovers(qint64 olderThanSeconds = KeepAttachmentSeconds);

    // Starts the mail client with the message. done is called once, on context's thread and only
    // while context lives: success when the client took the message, else why not (for the
    // log). The attachments of a failed hand-over are removed at once.
    static void open(const MailMessage &message, QObject *context,
                     std::function<void(const Result<> &)> done);
};
