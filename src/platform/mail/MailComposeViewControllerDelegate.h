#pragma once

class MailComposeViewController;

// How composing ended: cancelled, or sent (for the desktop's mail client: handed over). A send
// that fails is no end: the composer says why and stays with the message for another try.
enum class MailComposeResult { Cancelled, Saved, Sent };

// Told how composing ended; the delegate dismisses the composer.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(MailComposeViewController *controller,
                                                          MailComposeResult result) = 0;
};
