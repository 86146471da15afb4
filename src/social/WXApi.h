#pragma once

#include "social/AppLinkResult.h"

#include <QString>
#include <QUrl>

class UrlOpener;
class WXApiDelegate;
struct GetMessageFromWXResp;
struct SendMessageToWXReq;

// This app's side of the exchange with the WeChat application, which runs beside it and talks
// through URLs.
//
// To WeChat: "weixin://sendreq?..." (a new message) and "weixin://sendresp?..." (the content
// WeChat asked for), with the items appid, text (0 or 1), scene (requests only), image (path of
// the JPEG file) and thumb (path of the PNG thumbnail); the files lie in this run's shared
// picture folder.
// From WeChat: "<appid>://getreq" (content wanted), "<appid>://showreq?title=&description="
// (show a message) and "<appid>://resp?errcode=N" (the answer to a message sent).
class WXApi {
public:
    static inline const QString Scheme = QStringLiteral("weixin");

    // This app's WeChat identifier; an empty one leaves the app unregistered.
    static bool registerApp(const QString &appId);
    static QString appId() { return s_appId; }

    static AppLinkResult sendReq(const SendMessageToWXReq &req, UrlOpener &opener);
    static AppLinkResult sendResp(const GetMessageFromWXResp &resp, UrlOpener &opener);

    // A URL WeChat opened this app with: the request or answer it carries goes to the delegate.
    // false when the URL is not WeChat's for this app.
    static bool handleOpenURL(const QUrl &url, WXApiDelegate *delegate);

private:
    static inline QString s_appId;
};
