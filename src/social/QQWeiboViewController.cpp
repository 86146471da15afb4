/*
 * Drives the Tencent Weibo share screen. viewDidLoad binds the outlets, builds a WeiboApi client
 * from the social settings when none was set, and restores a kept login. viewDidAppear starts one
 * login by itself when that login is not valid. Send posts the text and the full image through
 * t/add_pic when the login is valid, and otherwise starts a login. The client answers through the
 * auth and request callbacks, which keep or clear the login in the store and show either alerts or
 * a success sheet whose button dismisses the screen.
 */
#include "social/QQWeiboViewController.h"

#include "session/AppHub.h"
#include "platform/ui/ActionSheet.h"
#include "social/QQWeiboAuthStore.h"
#include "social/SocialSettings.h"
#include "social/WeiboApi.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextCursor>

namespace {

const QString kAccessToken = QStringLiteral("accessToken");
const QString kLoginFailedTitle = QStringLiteral("无法登录腾讯微博");
const QString kNotSetUp = QStringLiteral("本机的沃拉画板还没有设置好分享至腾讯微博所需的信息。"
                                         "请联系沃拉画板的提供者。");
const QString kLoginNotFinished = QStringLiteral("登录没有完成。请检查网络连接和浏览器，"
                                                 "然后再点一次“发送”重试。");
const QString kExpires = QStringLiteral("expires");
const QString kOpenid = QStringLiteral("openid");
// The tag tells the success sheet apart in actionSheetClickedButtonAtIndex; alerts are made with
// no delegate.
constexpr int kSuccessSheetTag = 1;

// The first count characters (whole code points: a character outside the basic plane is one).
QString firstCharacters(const QString &text, int count, bool *cut)
{
    // Converting to UCS-4 makes each surrogate pair a single element, so the count is in code
    // points: an emoji counts as one of the 140, not two.
    const QList<uint> codePoints = text.toUcs4();
    *cut = codePoints.size() > count;
    if (!*cut)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), count);
}

} // namespace

QQWeiboViewController::QQWeiboViewController(AppHub *hub, const UserDefaults &settings,
                                             Keyring &keyring, UrlOpener &urlOpener,
                                             QWidget *parent)
    : ViewController(QStringLiteral("QQWeiboView"), parent), m_hub(hub), m_settings(settings),
      m_keyring(keyring), m_urlOpener(urlOpener)
{}

QQWeiboViewController::~QQWeiboViewController() = default;

void QQWeiboViewController::setThumb(const QImage &thumb)
{
    m_thumb = thumb;
    // Before viewDidLoad there is no label yet; viewDidLoad shows the kept thumb then.
    if (m_imgAttachment)
        m_imgAttachment->setPixmap(QPixmap::fromImage(m_thumb));
}

void QQWeiboViewController::setImage(const QImage &image)
{
    m_image = image;
}

void QQWeiboViewController::setWbapi(WeiboApi *wbapi)
{
    m_wbapi = wbapi;
    // The screen becomes the client's auth delegate, so login results come back here.
    if (m_wbapi)
        m_wbapi->setAuthDelegate(this);
}

QString QQWeiboViewController::setupProblem() const
{
    // Missing settings are reported before the client's own configuration check; with no client
    // and nothing missing the result is empty.
    if (!m_missingSettings.isEmpty())
        return QStringLiteral("settings missing: %1").arg(m_missingSettings);
    return m_wbapi ? m_wbapi->configurationError() : QString();
}

void QQWeiboViewController::viewDidLoad()
{
    m_messageTextField = outlet<QPlainTextEdit>(QStringLiteral("messageTextField"));
    m_btnSend = outlet<QPushButton>(QStringLiteral("btnSend"));
    m_btnCancel = outlet<QPushButton>(QStringLiteral("btnCancel"));
    m_sendingView = outlet<QWidget>(QStringLiteral("sendingView"));
    m_imgAttachment = outlet<QLabel>(QStringLiteral("imgAttachment"));
    // Any missing outlet leaves the screen unwired: no connections, no client, no restored login.
    if (!m_messageTextField || !m_btnSend || !m_btnCancel || !m_sendingView || !m_imgAttachment)
        return;

    // WA_StyledBackground lets style sheets paint these plain widgets' backgrounds; a missing
    // navigation bar is skipped.
    for (QWidget *styled :
         {view(), outlet<QWidget>(QStringLiteral("navigationBar")), m_sendingView}) {
        if (styled)
            styled->setAttribute(Qt::WA_StyledBackground);
    }
    m_messageTextField->setAccessibleName(QStringLiteral("分享的文字"));
    m_btnSend->setAccessibleName(QStringLiteral("发送"));
    m_btnCancel->setAccessibleName(QStringLiteral("取消"));
    m_imgAttachment->setAccessibleName(QStringLiteral("分享的图片"));
    connect(m_messageTextField, &QPlainTextEdit::textChanged, this,
            &QQWeiboViewController::textChanged);
    connect(m_btnSend, &QPushButton::clicked, this, &QQWeiboViewController::send);
    connect(m_btnCancel, &QPushButton::clicked, this, &QQWeiboViewController::cancel);

    const SocialSettings settings = SocialSettings::load(m_settings);
    // A client set earlier through setWbapi is kept, and m_missingSettings stays empty, so only
    // that client's own check counts.
    if (!m_wbapi) {
        m_missingSettings = settings.missingQQWeiboSettings().join(QStringLiteral(", "));
        setWbapi(new WeiboApi(settings.qqWeiboAppKey, settings.qqWeiboAppSecret,
                              settings.qqWeiboRedirectUri,
                              {QUrl(settings.qqWeiboAuthorizeUrl), QUrl(settings.qqWeiboTokenUrl),
                               QUrl(settings.qqWeiboApiUrl)},
                              m_urlOpener, this));
    }
    // Runs after the client exists, since restoring writes the token, openid and expiry into it.
    restoreAuthData();
    // Setting m_firstLoad lets viewDidAppear start its one automatic login.
    m_firstLoad = true;
    m_sendingView->hide();
    m_imgAttachment->setPixmap(QPixmap::fromImage(m_thumb));
    m_messageTextField->setPlainText(settings.shareText());
    m_btnSend->setEnabled(true);
}

void QQWeiboViewController::restoreAuthData()
{
    const std::optional<QVariantMap> data = QQWeiboAuthStore::load(m_keyring);
    // All three fields must be present; a partial record is ignored, and the screen then asks for
    // a login.
    if (!data || !data->contains(kAccessToken) || !data->contains(kExpires) ||
        !data->contains(kOpenid))
        return;
    m_wbapi->setAccessToken(data->value(kAccessToken).toString());
    m_wbapi->setOpenid(data->value(kOpenid).toString());
    // The integer part of the stored text: "1400000000.500000" is 1400000000.
    const QString expires = data->value(kExpires).toString().trimmed();
    // The text comes from storeAuthData's %f, which always has a fraction; toLongLong on the whole
    // text would fail and give 0, hence the section before the dot.
    m_wbapi->setExpires(double(expires.section(QLatin1Char('.'), 0, 0).toLongLong()));
}

void QQWeiboViewController::viewDidAppear(bool animated)
{
    Q_UNUSED(animated)
    focusInput();
    // Focus is given on every appearance; the automatic login runs only on the first appearance
    // after load, and only without a valid login.
    if (!m_wbapi || m_wbapi->isAuthValid() || !m_firstLoad)
        return;
    // Cleared before login, so a cancelled or failed login does not restart on a later appearance.
    m_firstLoad = false;
    login();
}

void QQWeiboViewController::focusInput()
{
    if (m_messageTextField) {
        m_messageTextField->setFocus(Qt::OtherFocusReason);
        m_messageTextField->moveCursor(QTextCursor::End);
    }
}

void QQWeiboViewController::login()
{
    // A screen that is not set up shows an alert instead of opening the browser, and m_loggingIn
    // stays false.
    const QString problem = setupProblem();
    if (!problem.isEmpty()) {
        qWarning("QQWeiboViewController: Tencent Weibo is not set up: %s", qPrintable(problem));
        showAlert(kLoginFailedTitle, kNotSetUp);
        return;
    }
    // Marks a login in progress, so DidAuthFailWithError knows it should alert.
    m_loggingIn = true;
    m_wbapi->loginWithDelegate(this, this);
}

void QQWeiboViewController::send()
{
    // A disabled button also blocks calls made while an upload is under way.
    if (!m_wbapi || !m_btnSend || !m_btnSend->isEnabled())
        return;
    if (m_wbapi->isAuthValid()) {
        // The sending overlay and the disabled button hold until didReceiveRawData or
        // didFailWithError answers.
        postNewStatus();
        m_sendingView->show();
        m_sendingView->raise();
        m_btnSend->setEnabled(false);
    } else {
        // Without a valid login this press only logs in; the user has to send again afterwards.
        login();
    }
}

void QQWeiboViewController::cancel()
{
    dismissModalViewControllerAnimated(true);
}

void QQWeiboViewController::textChanged()
{
    // m_cutting keeps the setPlainText below from running this slot again.
    if (m_cutting || !m_messageTextField)
        return;
    const QString text = m_messageTextField->toPlainText();
    // Enabled by emptiness before any cut, so a cut never disables it.
    m_btnSend->setEnabled(!text.isEmpty());
    bool cut = false;
    // Example: pasting 150 characters keeps the first 140, and the caret goes to the end.
    const QString kept = firstCharacters(text, MaxLength, &cut);
    if (!cut)
        return;
    m_cutting = true;
    m_messageTextField->setPlainText(kept);
    m_messageTextField->moveCursor(QTextCursor::End);
    m_cutting = false;
}

void QQWeiboViewController::postNewStatus()
{
    // The full image goes as pic, not the thumbnail, and the text is read at send time.
    const QVariantMap params{
        {QStringLiteral("format"), QStringLiteral("json")},
        {QStringLiteral("content"), m_messageTextField->toPlainText()},
        {QStringLiteral("pic"), m_image},
    };
    m_wbapi->requestWithParams(params, QStringLiteral("t/add_pic"), QStringLiteral("POST"), this);
}

// The response body is not inspected: any data received counts as success.
void QQWeiboViewController::didReceiveRawData(const QByteArray &data, int reqNo)
{
    Q_UNUSED(data)
    Q_UNUSED(reqNo)
    auto *sheet = new ActionSheet(QStringLiteral("图片已成功分享到腾讯微博!"), this, QString(),
                                  QStringLiteral("确定"));
    sheet->setTag(kSuccessSheetTag);
    sheet->showInView(view());
    // The send button stays disabled here; the sheet's button dismisses the screen.
    m_sendingView->hide();
}

void QQWeiboViewController::didFailWithError(const QString &error, int reqNo)
{
    Q_UNUSED(reqNo)
    qWarning("QQWeiboViewController: the upload failed: %s", qPrintable(error));
    showAlert(QStringLiteral("错误"), QStringLiteral("图片上传失败!"));
    m_sendingView->hide();
    // Re-enabled so the user can retry.
    m_btnSend->setEnabled(true);
}

void QQWeiboViewController::showAlert(const QString &title, const QString &message)
{
    auto *alert = new ActionSheet(title + QLatin1Char('\n') + message, nullptr,
                                  QStringLiteral("确定"), QString());
    alert->showInView(view());
}

void QQWeiboViewController::actionSheetClickedButtonAtIndex(ActionSheet *actionSheet,
                                                            int buttonIndex)
{
    Q_UNUSED(buttonIndex)
    if (actionSheet->tag() == kSuccessSheetTag)
        dismissModalViewControllerAnimated(true);
}

void QQWeiboViewController::DidAuthFinished(WeiboApi *wbapi)
{
    Q_UNUSED(wbapi)
    m_loggingIn = false;
    // Keeps the new login right away, so a later screen restores it instead of logging in again.
    storeAuthData();
}

void QQWeiboViewController::DidAuthRefreshed(WeiboApi *wbapi)
{
    Q_UNUSED(wbapi)
    storeAuthData();
}

void QQWeiboViewController::DidAuthCanceled(WeiboApi *wbapi)
{
    Q_UNUSED(wbapi)
    m_loggingIn = false;
}

void QQWeiboViewController::DidAuthFailWithError(WeiboApi *wbapi, const QString &error)
{
    Q_UNUSED(wbapi)
    qWarning("QQWeiboViewController: the login failed: %s", qPrintable(error));
    // A refused login is also wiped from the store, so it is not restored next time.
    removeAuthData();
    // A login the user started says that it failed; send starts the next one. A login the
    // service refused during an upload is told by the upload's own alert.
    if (m_loggingIn) {
        m_loggingIn = false;
        showAlert(kLoginFailedTitle, kLoginNotFinished);
    }
}

void QQWeiboViewController::DidAuthRefreshFail(WeiboApi *wbapi, const QString &error)
{
    Q_UNUSED(wbapi)
    Q_UNUSED(error)
    removeAuthData();
}

void QQWeiboViewController::storeAuthData()
{
    if (!m_wbapi)
        return;
    const QVariantMap data{
        {kAccessToken, m_wbapi->accessToken()},
        {kExpires, QString::asprintf("%f", m_wbapi->expires())},
        {kOpenid, m_wbapi->openid()},
    };
    // store returns false only when the keyring failed and the login went to memory; the user is
    // told through the hub, when there is one.
    if (!QQWeiboAuthStore::store(m_keyring, data)) {
        if (AppHub *hub = m_hub)
            hub->notifyWithString(
                QStringLiteral("本机没有系统钥匙串，腾讯微博的登录只保留到退出沃拉画板。"));
    }
}

void QQWeiboViewController::removeAuthData()
{
    QQWeiboAuthStore::remove(m_keyring);
}
