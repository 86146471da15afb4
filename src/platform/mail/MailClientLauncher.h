#pragma once

#include "platform/Result.h"
#include "platform/mail/MailMessage.h"

#include <QString>

// Hands a message to the desktop's mail client with xdg-email: recipients, subject, the body as
// text and the attachments as files (written into the app's outbox folder, where the mail
// client reads them later).
class MailClientLauncher {
public:
    // The xdg-email program; empty when the desktop has none.
    static QString program();
    static bool isAvailable() { return !program().isEmpty(); }
    // The folder attachments are written to.
    static QString outboxFolder();

    // Starts the mail client with the message; fails when it could not be started.
    static Result<> open(const MailMessage &message);
};
