/*
 * Sends the painting to the WeChat and Sina Weibo applications through their client libraries, and
 * takes what those libraries pass back. openURL routes an incoming URL to the matching library,
 * which calls back into this object as its delegate. A WeChat GetMessage request or any Weibo
 * request sets a pending flag, readable through wechatReq and weiboReq and cleared by
 * forgetRequests. Each message is composed afresh at send time from the painting and the settings.
 * Every send's result goes through reportAppLink, which shows an alert in the window when nothing
 * was delivered.
 */
#include "app/NetworkSharing.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/NotificationBanner.h"
#include "session/PaintingDelegate.h"
#include "social/AppLinkResult.h"
#include "social/SharedPictureFolder.h"
#include "social/SocialSettings.h"
#include "social/WXApi.h"
#include "social/WXApiObject.h"
#include "social/WeiboSDK.h"
#include "social/WeiboSDKObjects.h"

#include <QUrl>
#include <QWidget>

NetworkSharing::NetworkSharing(UserDefaults &settings, UrlOpener &urlOpener, QObject *parent)
    : QObject(parent), m_settings(settings), m_urlOpener(urlOpener)
{}

void NetworkSharing::setWindow(QWidget *window)
{
    // Kept in a QPointer, so a destroyed window reads as null and its alerts and banners are
    // skipped.
    m_window = window;
}

void NetworkSharing::registerApps()
{
    // The keys are read from the settings on every call, so a changed key takes effect at the next
    // registerApps.
    const SocialSettings settings = SocialSettings::load(m_settings);
    WXApi::registerApp(settings.wechatAppId);
    m_wechatReq = false;
    WeiboSDK::registerApp(settings.weiboAppKey);
}

bool NetworkSharing::openURL(const QUrl &url, const QString &sourceApplication)
{
    // The source must match a bundle name exactly. Any other source returns false without touching
    // either library.
    if (sourceApplication == WechatSource)
        return WXApi::handleOpenURL(url, this);
    if (sourceApplication == WeiboSource)
        return WeiboSDK::handleOpenURL(url, this);
    return false;
}

void NetworkSharing::forgetRequests()
{
    m_wechatReq = false;
    m_weiboReq = false;
}

WXMediaMessage NetworkSharing::wechatMessage() const
{
    WXMediaMessage message;
    // Without a painting the message stays empty, with neither a thumbnail nor image data, and is
    // still sent.
    if (!m_painting)
        return message;
    message.setThumbImage(m_painting->getThumbImage());
    // The canvas with its background is encoded as JPEG at quality 95.
    message.mediaObject.imageData =
        SharedPictureFolder::jpegData(m_painting->getCanvasImageWithBg(), 95);
    return message;
}

WBMessageObject NetworkSharing::weiboMessage() const
{
    WBMessageObject message;
    // The share text is set even when there is no painting, and is reread from the settings on
    // each compose.
    message.text = SocialSettings::load(m_settings).shareText();
    if (m_painting)
        message.imageObject.imageData =
            SharedPictureFolder::jpegData(m_painting->getCanvasImageWithBg(), 95);
    return message;
}

bool NetworkSharing::reportAppLink(AppLinkResult result, const QString &network,
                                   const QString &setting)
{
    QString text;
    switch (result) {
    // Sent returns true before any text is built. Every other case falls through to the alert and
    // returns false.
    case AppLinkResult::Sent:
        return true;
    case AppLinkResult::NotRegistered:
        // Only this case is also logged, with the key of the empty setting, so the log shows which
        // setting to fill in.
        qWarning("Sharing to %s: the setting %s is empty", qPrintable(network),
                 qPrintable(setting));
        text = QStringLiteral("无法分享至%1：本机的沃拉画板还没有设置好分享至%1所需的信息。"
                              "请联系沃拉画板的提供者。")
                   .arg(network);
        break;
    case AppLinkResult::NotInstalled:
        text =
            QStringLiteral("无法分享至%1：本机没有安装%1。请先安装%1，然后再试一次。").arg(network);
        break;
    case AppLinkResult::PictureNotWritten:
        text = QStringLiteral("无法分享至%1：图片无法保存。请检查磁盘空间，然后再试一次。")
                   .arg(network);
        break;
    case AppLinkResult::NotOpened:
        text = QStringLiteral("无法分享至%1：%1无法打开。请稍后再试一次。").arg(network);
        break;
    }
    // Without a window the user sees nothing, and the result is still false.
    if (m_window) {
        auto *alert = new ActionSheet(text, nullptr, QStringLiteral("确定"), QString());
        alert->showInView(m_window);
    }
    return false;
}

void NetworkSharing::uploadToWechat()
{
    SendMessageToWXReq req;
    req.bText = false;
    req.message = wechatMessage();
    req.scene = 0;
    reportAppLink(WXApi::sendReq(req, m_urlOpener), QStringLiteral("微信"),
                  SocialSettings::WechatAppIdKey);
}

void NetworkSharing::respToWechat()
{
    GetMessageFromWXResp resp;
    resp.bText = false;
    resp.message = wechatMessage();
    reportAppLink(WXApi::sendResp(resp, m_urlOpener), QStringLiteral("微信"),
                  SocialSettings::WechatAppIdKey);
}

void NetworkSharing::onReq(const BaseReq &req)
{
    // Only GetMessageFromWX marks a request as pending. A ShowMessageFromWX request goes on with
    // its message, and any other type is ignored.
    if (req.type() == BaseReq::Type::GetMessageFromWX)
        onRequestAppMessage();
    else if (req.type() == BaseReq::Type::ShowMessageFromWX)
        onShowMediaMessage(static_cast<const ShowMessageFromWXReq &>(req).message);
}

void NetworkSharing::onResp(const BaseResp &resp)
{
    Q_UNUSED(resp)
}

void NetworkSharing::onRequestAppMessage()
{
    // Stays set until forgetRequests or registerApps clears it.
    m_wechatReq = true;
}

void NetworkSharing::onShowMediaMessage(const WXMediaMessage &message)
{
    Q_UNUSED(message)
}

bool NetworkSharing::uploadToWeibo()
{
    const auto request = WBSendMessageToWeiboRequest::requestWithMessage(weiboMessage());
    // True only when the request reached the Weibo application.
    return reportAppLink(WeiboSDK::sendRequest(request, m_urlOpener), QStringLiteral("新浪微博"),
                         SocialSettings::WeiboAppKeyKey);
}

bool NetworkSharing::respToWeibo()
{
    const auto response = WBProvideMessageForWeiboResponse::responseWithMessage(weiboMessage());
    return reportAppLink(WeiboSDK::sendResponse(response, m_urlOpener), QStringLiteral("新浪微博"),
                         SocialSettings::WeiboAppKeyKey);
}

void NetworkSharing::didReceiveWeiboRequest(const WBBaseRequest &request)
{
    Q_UNUSED(request)
    m_weiboReq = true;
}

void NetworkSharing::didReceiveWeiboResponse(const WBBaseResponse &response)
{
    // Only responses to a sent message are reported. A cancel by the user, or a cancelled install,
    // shows nothing, and any other status shows the failure banner.
    if (response.type() != WBBaseResponse::Type::SendMessageToWeibo)
        return;
    switch (response.statusCode) {
    case WeiboSDKResponseStatusCodeSuccess:
        notifyWithString(QStringLiteral("图片已分享至新浪微博!"));
        break;
    case WeiboSDKResponseStatusCodeUserCancel:
    case WeiboSDKResponseStatusCodeUserCancelInstall:
        break;
    default:
        notifyWithString(QStringLiteral("图片分享失败:("));
        break;
    }
}

void NetworkSharing::notifyWithString(const QString &text)
{
    if (m_window)
        NotificationBanner::show(m_window, text);
}
