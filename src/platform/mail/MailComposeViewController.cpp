/*
 * Builds and runs the mail composer screen. create() picks the route: SMTP when the settings hold
 * a usable account, otherwise the desktop's mail client, and null when neither works. The setters
 * keep every value in m_message and copy it into the widgets once loadView has built them;
 * loadView then fills the widgets with what was set before. send() reads the typed fields through
 * message() and checks the addresses, then either hands the mail to MailClientLauncher or gets a
 * password and runs an SmtpSender. m_busy blocks send and cancel while either is in progress, and
 * finish() reports the end to the delegate at most once, while failures only show a status.
 */
#include "platform/mail/MailComposeViewController.h"

#include "platform/ImageDecoder.h"
#include "platform/UserDefaults.h"
#include "platform/keyring/Keyring.h"
#include "platform/mail/MailClientLauncher.h"
#include "platform/mail/SmtpSender.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScroller>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

MailComposeViewController *MailComposeViewController::create(UserDefaults &settings,
                                                             Keyring &keyring, QObject *parent)
{
    // A settings error is only logged. An account that cannot be used counts as none, so the mail
    // client route may still be chosen below.
    const Result<std::optional<SmtpAccount>> account = SmtpAccount::fromSettings(settings);
    if (!account.error().isEmpty())
        qWarning("mail: the SMTP account of the settings cannot be used: %s",
                 qPrintable(account.error()));
    // Both must hold: the Result succeeded and its optional carries an account. An empty host
    // gives a successful but empty result.
    if (account && account->has_value())
        return new MailComposeViewController(Route::Smtp, *account, keyring, parent);
    if (MailClientLauncher::isAvailable())
        return new MailComposeViewController(Route::MailClient, std::nullopt, keyring, parent);
    // Null means mail cannot be sent from here, so callers must check the pointer.
    return nullptr;
}

bool MailComposeViewController::canSendMail(const UserDefaults &settings)
{
    const Result<std::optional<SmtpAccount>> account = SmtpAccount::fromSettings(settings);
    // Makes the same decision as create() without logging or building anything, so the two agree
    // on whether a composer can exist.
    return (account && account->has_value()) || MailClientLauncher::isAvailable();
}

MailComposeViewController::MailComposeViewController(Route route,
                                                     std::optional<SmtpAccount> account,
                                                     Keyring &keyring, QObject *parent)
    : ViewController(QString(), parent), m_route(route), m_account(std::move(account)),
      m_keyring(keyring)
{
    // HTML is the body format until setMessageBody says otherwise.
    m_message.bodyIsHtml = true;
    // The sender comes from the account, so on the mail client route from stays empty.
    if (m_account)
        m_message.from = m_account->from;
}

MailComposeViewController::~MailComposeViewController() = default;

void MailComposeViewController::setToRecipients(const QStringList &recipients)
{
    m_message.toRecipients = recipients;
    // Before loadView the field does not exist yet; the value is kept in m_message and loadView
    // copies it in later.
    if (m_toField)
        m_toField->setText(recipients.join(QStringLiteral(", ")));
}

void MailComposeViewController::setSubject(const QString &subject)
{
    m_message.subject = subject;
    if (m_subjectField)
        m_subjectField->setText(subject);
}

void MailComposeViewController::setMessageBody(const QString &body, bool isHtml)
{
    m_message.body = body;
    m_message.bodyIsHtml = isHtml;
    // Plain text goes through setPlainText so that markup characters in it are shown as typed, not
    // interpreted.
    if (m_bodyView) {
        if (isHtml)
            m_bodyView->setHtml(body);
        else
            m_bodyView->setPlainText(body);
    }
}

void MailComposeViewController::addAttachmentData(const QByteArray &data, const QString &mimeType,
                                                  const QString &fileName)
{
    // Attachments are only ever appended, never replaced, and each call refreshes the attachment
    // row.
    m_message.attachments.append({data, mimeType, fileName});
    updateAttachments();
}

MailMessage MailComposeViewController::message() const
{
    // Starts from the stored message, so body, sender and attachments always come from m_message;
    // only recipients and subject are read back from the fields, and only once they exist.
    MailMessage message = m_message;
    if (m_toField) {
        // Commas, semicolons and any whitespace separate addresses, and empty pieces are dropped:
        // "a; b, " gives the two entries a and b, and an empty field gives none.
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
        message.toRecipients = m_toField->text().split(separators, Qt::SkipEmptyParts);
    }
    if (m_subjectField)
        message.subject = m_subjectField->text();
    return message;
}

void MailComposeViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("mailComposeView"));
    // The composer covers the whole screen area from the start.
    root->resize(screen().bounds().toSize());
    root->setAttribute(Qt::WA_StyledBackground);
    // The rule statusLabel[error="true"] is what showStatus switches on and off to give error
    // texts their own colour.
    root->setStyleSheet(QStringLiteral(
        "#mailComposeView { background: white; }"
        "#mailBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4e,"
        " stop:1 #262628); }"
        "#mailBar QLabel { color: white; font-weight: bold; font-size: 17px; }"
        "#mailBar QPushButton { color: white; font-size: 14px; border: 1px solid #1c1c1e;"
        " border-radius: 5px; background: #3a3a3c; padding: 5px 10px; }"
        "#mailBar QPushButton#sendButton { background: #2f6fd6; }"
        "#mailBar QPushButton:pressed { background: #5a5a5e; }"
        "#mailBar QPushButton:disabled { color: #999; }"
        "QLineEdit { border: none; border-bottom: 1px solid #ddd; padding: 6px 2px; font-size: "
        "15px; }"
        "QTextBrowser { border: none; font-size: 15px; }"
        "#statusLabel { color: #555; padding: 4px 8px; }"
        "#statusLabel[error=\"true\"] { color: #c0392b; }"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(root);
    bar->setObjectName(QStringLiteral("mailBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(44);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 0, 6, 0);
    m_cancelButton = new QPushButton(QStringLiteral("取消"), bar);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_sendButton = new QPushButton(QStringLiteral("发送"), bar);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    for (QPushButton *button : {m_cancelButton, m_sendButton})
        button->setAutoDefault(true);
    auto *title = new QLabel(QStringLiteral("新邮件"), bar);
    title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(m_cancelButton);
    barLayout->addWidget(title, 1);
    barLayout->addWidget(m_sendButton);
    layout->addWidget(bar);

    auto *form = new QFormLayout;
    // Kept so that askForPassword can reveal the password row later.
    m_form = form;
    form->setContentsMargins(8, 4, 8, 4);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_toField = new QLineEdit(root);
    m_toField->setObjectName(QStringLiteral("toField"));
    m_toField->setPlaceholderText(QStringLiteral("name@example.com"));
    m_toField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_subjectField = new QLineEdit(root);
    m_subjectField->setObjectName(QStringLiteral("subjectField"));
    m_passwordField = new QLineEdit(root);
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setPlaceholderText(QStringLiteral("邮件帐户的密码"));
    form->addRow(QStringLiteral("收件人："), m_toField);
    form->addRow(QStringLiteral("主题："), m_subjectField);
    form->addRow(QStringLiteral("密码："), m_passwordField);
    // The password row stays hidden until a send needs a password that the keyring lacks or that
    // the server refused.
    form->setRowVisible(m_passwordField, false);
    layout->addLayout(form);

    m_statusLabel = new QLabel(root);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setWordWrap(true);
    // Hidden until showStatus has something to say.
    m_statusLabel->hide();
    layout->addWidget(m_statusLabel);

    m_bodyView = new QTextBrowser(root);
    m_bodyView->setObjectName(QStringLiteral("bodyView"));
    // Tapping a link in the body does not navigate away from the message.
    m_bodyView->setOpenLinks(false);
    // Gives the body kinetic touch scrolling on its viewport.
    QScroller::grabGesture(m_bodyView->viewport(), QScroller::TouchGesture);
    layout->addWidget(m_bodyView, 1);

    auto *attachments = new QHBoxLayout;
    attachments->setContentsMargins(8, 6, 8, 8);
    m_attachmentPicture = new QLabel(root);
    m_attachmentPicture->setObjectName(QStringLiteral("attachmentPicture"));
    m_attachmentLabel = new QLabel(root);
    m_attachmentLabel->setObjectName(QStringLiteral("attachmentLabel"));
    m_attachmentLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    attachments->addWidget(m_attachmentPicture);
    attachments->addWidget(m_attachmentLabel, 1);
    layout->addLayout(attachments);

    connect(m_cancelButton, &QPushButton::clicked, this, &MailComposeViewController::cancel);
    connect(m_sendButton, &QPushButton::clicked, this, &MailComposeViewController::send);
    setView(root);

    // The widgets exist now, so these calls fill them with whatever was set before the view
    // loaded.
    setToRecipients(m_message.toRecipients);
    setSubject(m_message.subject);
    setMessageBody(m_message.body, m_message.bodyIsHtml);
    updateAttachments();
}

void MailComposeViewController::updateAttachments()
{
    // Before loadView there is nothing to show; loadView calls this again once the labels exist.
    if (!m_attachmentLabel)
        return;
    if (m_message.attachments.isEmpty()) {
        m_attachmentLabel->hide();
        m_attachmentPicture->hide();
        return;
    }
    // Only the first attachment can give a preview, and only when its MIME type starts with
    // image/.
    const MailMessage::Attachment &first = m_message.attachments.constFirst();
    QImage picture;
    if (first.mimeType.startsWith(QLatin1String("image/"))) {
        // A picture that does not decode is listed without a preview.
        if (Result<QImage, ImageDecoder::Failure> decoded = ImageDecoder::read(first.data))
            picture = std::move(decoded).value();
    }
    // Sizes round up to whole KB: 1 byte and 1024 bytes both show as 1 KB, 1025 bytes as 2 KB, and
    // an empty attachment as 0 KB.
    QStringList names;
    for (const MailMessage::Attachment &attachment : m_message.attachments)
        names << QStringLiteral("%1 (%2 KB)")
                     .arg(attachment.fileName)
                     .arg((attachment.data.size() + 1023) / 1024);
    // The preview fits within 96 by 96 with its aspect ratio kept. Without a decodable picture the
    // label is cleared and hidden.
    m_attachmentPicture->setPixmap(
        picture.isNull() ? QPixmap()
                         : QPixmap::fromImage(picture.scaled(96, 96, Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation)));
    m_attachmentPicture->setVisible(!picture.isNull());
    m_attachmentLabel->setText(names.join(QStringLiteral("\n")));
    // Screen readers get all names on one comma-separated line instead of the line breaks shown on
    // screen.
    m_attachmentLabel->setAccessibleName(names.join(QStringLiteral(", ")));
    m_attachmentLabel->show();
}

void MailComposeViewController::showStatus(const QString &text, bool error)
{
    // Called only for its effect: m_statusLabel is created in loadView and used right below, so a
    // status shown before the screen was displayed still has its widget.
    view();
    m_statusLabel->setText(text);
    m_statusLabel->setProperty("error", error);
    // Qt does not re-evaluate property selectors by itself. Unpolishing and polishing reapplies
    // the stylesheet so the error rule takes effect or stops.
    m_statusLabel->style()->unpolish(m_statusLabel);
    m_statusLabel->style()->polish(m_statusLabel);
    m_statusLabel->show();
}

void MailComposeViewController::send()
{
    // After finish, or while a transfer or keyring read is running, a further press does nothing.
    if (m_finished || m_busy)
        return;
    view();
    const MailMessage mail = message();
    // An empty recipient list fails, and a single bad address fails the whole send.
    bool addressesOk = !mail.toRecipients.isEmpty();
    for (const QString &to : mail.toRecipients)
        addressesOk = addressesOk && MailMessage::isValidAddress(to);
    if (!addressesOk) {
        showStatus(QStringLiteral("请填写有效的收件人邮件地址。"), true);
        m_toField->setFocus();
        return;
    }
    if (m_route == Route::MailClient) {
        // Stays busy until the launcher's callback runs, so the message is not handed over twice
        // and cancel cannot end the screen meanwhile.
        setBusy(true);
        showStatus(QStringLiteral("正在打开邮件程序…"), false);
        MailClientLauncher::open(mail, this, [this](const Result<> &opened) {
            setBusy(false);
            if (opened) {
                // On this route, handing the message over counts as sent.
                finish(MailComposeResult::Sent);
                return;
            }
            qWarning("mail: the desktop's mail client did not take the message: %s",
                     qPrintable(opened.error()));
            // The screen stays open with the message so the user can try again.
            showStatus(QStringLiteral("邮件没有交给邮件程序：本机的邮件程序没有打开。"
                                      "请检查邮件程序能否正常使用，然后再试一次。"),
                       true);
        });
        return;
    }

    QString password;
    const QString typed = m_passwordField->text();
    // m_account is set on this route, because create() picks SMTP only with an account. An empty
    // login name means the server takes mail without a login, so the password stays empty and
    // neither the field nor the keyring is consulted.
    if (!m_account->user.isEmpty()) {
        // A password typed into the field wins over the keyring's.
        if (!typed.isEmpty()) {
            password = typed;
        } else {
            // The keyring may wait for the desktop's answer with the event loop running: neither
            // a second send nor a cancel may come in between.
            setBusy(true);
            const Result<std::optional<QString>> stored =
                m_keyring.readPassword(m_account->keyringKey());
            setBusy(false);
            // A failed read and a missing entry both count as no password.
            const QString storedPassword = stored ? stored->value_or(QString()) : QString();
            if (storedPassword.isEmpty()) {
                if (!stored.error().isEmpty())
                    qWarning("mail: the keyring could not be read: %s", qPrintable(stored.error()));
                // Nothing is sent. The user types the password and presses send again, which then
                // takes the typed branch above.
                askForPassword(QStringLiteral("请输入邮件帐户 %1 的密码。").arg(m_account->user),
                               false);
                return;
            }
            password = storedPassword;
        }
    }
    setBusy(true);
    showStatus(QStringLiteral("正在发送…"), false);
    // m_sender is parented to the composer and cleared again when its transfer ends.
    m_sender = new SmtpSender(this);
    // typed is captured by value, so the handler knows whether this send used a password the user
    // typed.
    connect(m_sender, &SmtpSender::finished, this,
            [this, typed](bool sent, SmtpSender::Failure failure, const QString &error) {
                // deleteLater rather than delete, because the sender is still emitting the signal
                // this handler runs in.
                m_sender->deleteLater();
                m_sender = nullptr;
                setBusy(false);
                if (!sent) {
                    sendFailed(failure, error);
                    return;
                }
                // Only a typed password that the server just accepted is written to the keyring; a
                // failed send keeps nothing, and a password read from the keyring is not written
                // back.
                if (!typed.isEmpty()) {
                    const Result<> kept = m_keyring.writePassword(m_account->keyringKey(), typed);
                    if (!kept)
                        qWarning("mail: the password could not be kept in the keyring: %s",
                                 qPrintable(kept.error()));
                }
                finish(MailComposeResult::Sent);
            });
    // start() copies account, password and message into its worker thread, so these locals may go
    // out of scope right after.
    m_sender->start(*m_account, password, mail);
}

void MailComposeViewController::sendFailed(SmtpSender::Failure failure, const QString &error)
{
    // The detailed error is only logged; the user sees a fixed text chosen by the failure kind.
    qWarning("mail: the message was not sent: %s", qPrintable(error));
    // The message stays as typed; the user fixes what the text names and sends again.
    switch (failure) {
    case SmtpSender::Failure::Login:
        // The refused password is cleared so that the user types it anew.
        m_passwordField->clear();
        askForPassword(QStringLiteral("邮件没有发出：邮件服务器不接受这个帐户的密码。"
                                      "请重新输入密码，然后再发送一次。"),
                       true);
        return;
    case SmtpSender::Failure::Connection:
        showStatus(QStringLiteral("邮件没有发出：无法连接邮件服务器。"
                                  "请检查网络连接，然后再发送一次。"),
                   true);
        return;
    case SmtpSender::Failure::Refused:
        showStatus(QStringLiteral("邮件没有发出：邮件服务器没有接受这封邮件。"
                                  "请检查收件人的地址，然后再发送一次。"),
                   true);
        return;
    case SmtpSender::Failure::Setup:
        showStatus(QStringLiteral("邮件没有发出：邮件帐户的设置无法使用。"
                                  "请检查邮件帐户的设置，然后再发送一次。"),
                   true);
        return;
    // None and Other fall through to the general text after the switch.
    case SmtpSender::Failure::None:
    case SmtpSender::Failure::Other:
        break;
    }
    showStatus(QStringLiteral("邮件没有发出。请稍后再发送一次。"), true);
}

void MailComposeViewController::askForPassword(const QString &text, bool error)
{
    // Once shown, the password row stays visible for the rest of the composer's life.
    m_form->setRowVisible(m_passwordField, true);
    showStatus(text, error);
    m_passwordField->setFocus();
}

void MailComposeViewController::setBusy(bool busy)
{
    m_busy = busy;
    // Both buttons are disabled while busy, matching the m_busy checks in send and cancel.
    m_sendButton->setEnabled(!busy);
    m_cancelButton->setEnabled(!busy);
}

void MailComposeViewController::cancel()
{
    if (m_busy)
        return; // the message is on its way; its end answers
    finish(MailComposeResult::Cancelled);
}

void MailComposeViewController::setMailComposeDelegate(MailComposeViewControllerDelegate *delegate)
{
    m_delegate = delegate;
    // This cross-cast is non-null only when the delegate object also derives from QObject, and the
    // QPointer then turns null once that object is destroyed.
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    // Kept apart from the guard because, for a QObject delegate, a null guard means it is gone; a
    // plain delegate has no guard and is always called.
    m_delegateIsObject = m_delegateGuard != nullptr;
}

void MailComposeViewController::finish(MailComposeResult result)
{
    // Only the first result counts; later calls return here, and send returns early on m_finished
    // too.
    if (m_finished)
        return;
    // Set before the delegate is called, so a send or cancel triggered from the delegate's handler
    // finds the composer already finished.
    m_finished = true;
    // A delegate that is a QObject may have gone away meanwhile.
    if (m_delegate && (m_delegateGuard || !m_delegateIsObject))
        m_delegate->mailComposeControllerDidFinishWithResult(this, result);
}
