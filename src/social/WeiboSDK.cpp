/*
 * Exchanges messages with the Weibo application, following the same pattern as the WeChat code.
 * Messages go out as links in the Weibo scheme through AppLink, and URLs Weibo opens this app with
 * become request and response objects for a delegate. registerApp stores a process-wide app key,
 * and until it does, nothing is sent or accepted.
 */
#include "social/WeiboSDK.h"

#include "social/AppLink.h"
#include "social/WeiboSDKDelegate.h"
#include "social/WeiboSDKObjects.h"

#include <QUrlQuery>

namespace {

void addMessage(AppLink &link, const WBMessageObject &message)
{
    link.addItem(QStringLiteral("appkey"), WeiboSDK::appKey());
    link.addItem(QStringLiteral("text"), message.text);
    link.addPicture(QStringLiteral("image"), message.imageObject.imageData, QStringLiteral("jpg"));
}

} // namespace

bool WeiboSDK::registerApp(const QString &appKey)
{
    s_appKey = appKey.trimmed();
    return !s_appKey.isEmpty();
}

AppLinkResult WeiboSDK::sendRequest(const WBSendMessageToWeiboRequest &request, UrlOpener &opener)
{
    if (s_appKey.isEmpty())
        return AppLinkResult::NotRegistered;
    AppLink link(opener);
    addMessage(link, request.message);
    return link.open(Scheme, QStringLiteral("sendrequest"));
}

AppLinkResult WeiboSDK::sendResponse(const WBProvideMessageForWeiboResponse &response,
                                     UrlOpener &opener)
{
    if (s_appKey.isEmpty())
        return AppLinkResult::NotRegistered;
    AppLink link(opener);
    addMessage(link, response.message);
    return link.open(Scheme, QStringLiteral("sendresponse"));
}

bool WeiboSDK::handleOpenURL(const QUrl &url, WeiboSDKDelegate *delegate)
{
    // Weibo addresses this app under "wb" plus the lower-cased key; e.g. key "12AB" expects scheme
    // "wb12ab".
    if (s_appKey.isEmpty() || url.scheme() != QStringLiteral("wb") + s_appKey.toLower() ||
        !delegate)
        return false;
    const QUrlQuery query(url);
    const QString type = query.queryItemValue(QStringLiteral("type"));
    // Only a request of type "provide" gets its own class; any other type, or none, arrives as a
    // plain base request.
    if (url.host() == QLatin1String("request")) {
        if (type == QLatin1String("provide"))
            delegate->didReceiveWeiboRequest(WBProvideMessageForWeiboRequest());
        else
            delegate->didReceiveWeiboRequest(WBBaseRequest());
        return true;
    }
    if (url.host() == QLatin1String("response")) {
        bool ok = false;
        // A missing or non-numeric statusCode becomes WeiboSDKResponseStatusCodeUnknown instead of
        // toInt's 0, so it stays distinct from a code Weibo actually sent.
        const int status = query.queryItemValue(QStringLiteral("statusCode")).toInt(&ok);
        const int code = ok ? status : WeiboSDKResponseStatusCodeUnknown;
        // Only "send" answers get the specific response type; the others arrive as the base
        // response with the same status.
        if (type == QLatin1String("send")) {
            WBSendMessageToWeiboResponse response;
            response.statusCode = code;
            delegate->didReceiveWeiboResponse(response);
        } else {
            WBBaseResponse response;
            response.statusCode = code;
            delegate->didReceiveWeiboResponse(response);
        }
        return true;
    }
    return false;
}
