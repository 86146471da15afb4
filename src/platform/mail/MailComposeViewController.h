#pragma once

#include "platform/mail/MailComposeViewControllerDelegate.h"
#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpAccount.h"
#include "platform/mail/SmtpSender.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class Keyring;
class UserDefaults;

// The mail composer: a screen with the recipients, the subject, the HTML body and the
// attachments, and send and cancel. It sends through the SMTP account of the settings (its
// password from the keyring, asked for and kept there when the keyring has none) or, where no
// account is set up, hands the message to the desktop's mail client. Where neither is possible
// it cannot be created: create() gives nothing. A send that fails leaves the screen open with
// the message and says why, so that the user can put it right and send again.
class MailComposeViewController : public ViewController {
    Q_OBJECT
public:
    enum class Route { Smtp, MailClient };

    // The composer, or nothing when mail cannot be sent from here.
    // A password asked for is kept in keyring, which must outlive the composer.
    static MailComposeViewController *create(UserDefaults &settings, Keyring &keyring,
                                             QObject *parent = nullptr);
    static bool canSendMail(const UserDefaults &settings);

    ~MailComposeViewController() override;

    Route route() const { return m_route; }
    void setMailComposeDelegate(MailComposeViewControllerDelegate *delegate);

    void setToRecipients(const QStringList &recipients);
    void setSubject(const QString &subject);
    void setMessageBody(const QString &body, bool isHtml);
    void addAttachmentData(const QByteArray &data, const QString &mimeType,
                           const QString &fileName);

    // The message as it stands, with what the user typed.
    MailMessage message() const;

    QLineEdit *toField() const { return m_toField; }
    QLineEdit *subjectField() const { return m_subjectField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QTextBrowser *bodyView() const { return m_bodyView; }
    QLabel *attachmentLabel() const { return m_attachmentLabel; }
    QLabel *statusLabel() const { return m_statusLabel; }
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void send();
    void cancel();

protected:
    void loadView() override;

private:
    MailComposeViewController(Route route, std::optional<SmtpAccount> account, Keyring &keyring,
                              QObject *parent);
    void finish(MailComposeResult result);
    void sendFailed(SmtpSender::Failure failure, const QString &error);
    void askForPassword(const QString &text, bool error);
    // While the message is on its way neither send nor cancel may act.
    void setBusy(bool busy);
    void updateAttachments();
    void showStatus(const QString &text, bool error);

    Route m_route;
    std::optional<SmtpAccount> m_account;
    Keyring &m_keyring;
    MailMessage m_message;
    MailComposeViewControllerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    SmtpSender *m_sender = nullptr;
    bool m_busy = false;
    bool m_finished = false;

    QLineEdit *m_toField = nullptr;
    QLineEdit *m_subjectField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QTextBrowser *m_bodyView = nullptr;
    QLabel *m_attachmentLabel = nullptr;
    QLabel *m_attachmentPicture = nullptr;
    QFormLayout *m_form = nullptr;
    QLabel *m_statusLabel = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
