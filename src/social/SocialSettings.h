#pragma once

#include <QString>
#include <QUrl>

class UserDefaults;

// The app's accounts with the networks: settings of the user-defaults store, empty unless the
// user set them (no identifier, key, secret or address is built in).
struct SocialSettings {
    static inline const QString WechatAppIdKey = QStringLiteral("WechatAppId");
    static inline const QString WeiboAppKeyKey = QStringLiteral("WeiboAppKey");
    static inline const QString QQWeiboAppKeyKey = QStringLiteral("QQWeiboAppKey");
    static inline const QString QQWeiboAppSecretKey = QStringLiteral("QQWeiboAppSecret");
    // The loopback address the browser comes back to after the login, e.g.
    // "http://127.0.0.1:8765/", exactly as registered with Tencent Weibo.
    static inline const QString QQWeiboRedirectUriKey = QStringLiteral("QQWeiboRedirectUri");
    static inline const QString QQWeiboAuthorizeUrlKey = QStringLiteral("QQWeiboAuthorizeUrl");
    static inline const QString QQWeiboTokenUrlKey = QStringLiteral("QQWeiboTokenUrl");
    // The API's base address; the upload goes to <base>t/add_pic.
    static inline const QString QQWeiboApiUrlKey = QStringLiteral("QQWeiboApiUrl");
    // The short link to the app's store page, at the end of the share text.
    static inline const QString AppStoreShortLinkKey = QStringLiteral("AppStoreShortLink");

    QString wechatAppId;
    QString weiboAppKey;
    QString qqWeiboAppKey;
    QString qqWeiboAppSecret;
    QString qqWeiboRedirectUri;
    QString qqWeiboAuthorizeUrl;
    QString qqWeiboTokenUrl;
    QString qqWeiboApiUrl;
    QString appStoreShortLink;

    static SocialSettings load(const UserDefaults &store);

    // The names of the Tencent Weibo settings that are empty; none when it can be used.
    QStringList missingQQWeiboSettings() const;

    // The text a Weibo share carries.
    QString shareText() const;
};
