#pragma once

#include <QString>

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

// Told how composing ended: cancelled, sent (for the desktop's mail client: handed over) or
// failed, with the reason. The delegate dismisses the composer.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController *controller,
                                                          MailComposeResult result,
                                                          const QString &error) = 0;
};
