#include "social/WXApi.h"

#include "social/AppLink.h"
#include "social/WXApiDelegate.h"
#include "social/WXApiObject.h"

#include <QUrlQuery>

namespace {

// Adds the items that requests and responses share. An empty title or description is left out
// rather than sent blank, and the picture and thumbnail go to AppLink under fixed item names.
void addMessage(AppLink &link, const WXMediaMessage &message, bool text)
{
    link.addItem(QStringLiteral("appid"), WXApi::appId());
    link.addItem(QStringLiteral("text"), text ? QStringLiteral("1") : QStringLiteral("0"));
    if (!message.title.isEmpty())
        link.addItem(QStringLiteral("title"), message.title);
    if (!message.description.isEmpty())
        link.addItem(QStringLiteral("description"), message.description);
    link.addPicture(QStringLiteral("image"), message.mediaObject.imageData, QStringLiteral("jpg"));
    link.addImage(QStringLiteral("thumb"), message.thumbImage);
}

} // namespace

bool WXApi::registerApp(const QString &appId)
{
    s_appId = appId.trimmed();
    return !s_appId.isEmpty();
}

AppLinkResult WXApi::sendReq(const SendMessageToWXReq &req, UrlOpener &opener)
{
    if (s_appId.isEmpty())
        return AppLinkResult::NotRegistered;
    AppLink link(opener);
    addMessage(link, req.message, req.bText);
    link.addItem(QStringLiteral("scene"), QString::number(req.scene));
    return link.open(Scheme, QStringLiteral("sendreq"));
}

AppLinkResult WXApi::sendResp(const GetMessageFromWXResp &resp, UrlOpener &opener)
{
    if (s_appId.isEmpty())
        return AppLinkResult::NotRegistered;
    AppLink link(opener);
    addMessage(link, resp.message, resp.bText);
    return link.open(Scheme, QStringLiteral("sendresp"));
}

bool WXApi::handleOpenURL(const QUrl &url, WXApiDelegate *delegate)
{
    // URL schemes are case-insensitive; QUrl keeps them in lower case.
    if (s_appId.isEmpty() || url.scheme() != s_appId.toLower() || !delegate)
        return false;
    const QString kind = url.host();
    const QUrlQuery query(url);
    if (kind == QLatin1String("getreq")) {
        delegate->onReq(GetMessageFromWXReq());
        return true;
    }
    if (kind == QLatin1String("showreq")) {
        ShowMessageFromWXReq req;
        // Title and description are decoded fully, so percent-escapes such as "%20" arrive as
        // plain characters.
        req.message.title = query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded);
        req.message.description =
            query.queryItemValue(QStringLiteral("description"), QUrl::FullyDecoded);
        delegate->onReq(req);
        return true;
    }
    if (kind == QLatin1String("resp")) {
        SendMessageToWXResp resp;
        // A missing or non-numeric errcode reads as 0 through toInt.
        resp.errCode = query.queryItemValue(QStringLiteral("errcode")).toInt();
        delegate->onResp(resp);
        return true;
    }
    return false;
}
