#pragma once

#include "social/AppLinkResult.h"

#include <QString>
#include <QUrl>

class UrlOpener;
class WeiboSDKDelegate;
struct WBProvideMessageForWeiboResponse;
struct WBSendMessageToWeiboRequest;

// This app's side of the exchange with the Sina Weibo application, which runs beside it and talks
// through URLs.
//
// To Sina Weibo: "sinaweibo://sendrequest?..." (a new status) and "sinaweibo://sendresponse?..."
// (the content Sina Weibo asked for), with the items appkey, text and image (path of the JPEG file
// in this run's shared picture folder).
// From Sina Weibo: "wb<appkey>://request?type=provide" (content wanted) and
// "wb<appkey>://response?type=send&statusCode=N" (the answer to a status sent).
class WeiboSDK {
public:
    static inline const QString Scheme = QStringLiteral("sinaweibo");

    // This app's Sina Weibo key; an empty one leaves the app unregistered.
    static bool registerApp(const QString &appKey);
    static QString appKey() { return s_appKey; }

    static AppLinkResult sendRequest(const WBSendMessageToWeiboRequest &request, UrlOpener &opener);
    static AppLinkResult sendResponse(const WBProvideMessageForWeiboResponse &response,
                                      UrlOpener &opener);

    // A URL Sina Weibo opened this app with: the request or answer it carries goes to the
    // delegate. false when the URL is not Sina Weibo's for this app.
    static bool handleOpenURL(const QUrl &url, WeiboSDKDelegate *delegate);

private:
    static inline QString s_appKey;
};
