#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;
class UrlOpener;
class WeiboAuthDelegate;
class WeiboRequestDelegate;

// The Tencent Weibo client: the login (an OAuth 2 authorisation in the browser, which comes back
// to a server of ours on a loopback port) and requests to the API carrying the login.
//
// The token travels only over HTTPS (plain HTTP only to this machine), certificate errors are
// never ignored, and it is never written to a log. An answer of 401 ends the login.
class WeiboApi : public QObject {
    Q_OBJECT
public:
    struct Endpoints {
        QUrl authorize; // the page the browser opens
        QUrl token;     // where the code is exchanged for the token
        QUrl api;       // the API's base; a request goes to api + apiName
    };

    // initWithAppKey:andSecret:andRedirectUri:
    // The login page opens in the browser through opener, which must outlive the client.
    WeiboApi(const QString &appKey, const QString &appSecret, const QString &redirectUri,
             const Endpoints &endpoints, UrlOpener &opener, QObject *parent = nullptr);
    ~WeiboApi() override;

    // Why the client cannot be used as configured (an address that is not safe); empty when it
    // can.
    QString configurationError() const;

    // A token and an open identifier that have not expired.
    bool isAuthValid() const;
    QString accessToken() const { return m_accessToken; }
    void setAccessToken(const QString &token) { m_accessToken = token; }
    QString openid() const { return m_openid; }
    void setOpenid(const QString &openid) { m_openid = openid; }
    // Seconds since 1970 when the token expires.
    double expires() const { return m_expires; }
    void setExpires(double expires) { m_expires = expires; }

    // Starts the login in the browser; its end goes to the delegate, which also hears when a
    // request finds the login refused. rootController: the screen the login belongs to.
    void loginWithDelegate(WeiboAuthDelegate *delegate, QObject *rootController);
    void setAuthDelegate(WeiboAuthDelegate *delegate);
    bool isLoggingIn() const { return m_flow != nullptr; }
    // The address the browser was sent to for the running login (for a test's "browser").
    QUrl pendingAuthorizationUrl() const { return m_pendingAuthorizationUrl; }

    // Sends a request with the parameters (texts, and images as JPEG files) and the login;
    // its number. The answer goes to the delegate, always after this returns.
    int requestWithParams(const QVariantMap &params, const QString &apiName,
                          const QString &httpMethod, WeiboRequestDelegate *delegate);

    // Whether the address may carry the token: HTTPS, or HTTP to this machine.
    static bool isSafeAddress(const QUrl &url);

    QNetworkAccessManager *networkAccessManager() const { return m_network; }

private:
    void forgetLogin();
    void watchTokenExchange(QNetworkReply *reply);
    void finishRequest(QNetworkReply *reply, int reqNo, QPointer<QObject> guard,
                       WeiboRequestDelegate *delegate);
    void failLater(int reqNo, WeiboRequestDelegate *delegate, const QString &error);
    void endLogin(bool now = false);
    WeiboAuthDelegate *authDelegate() const;

    UrlOpener &m_opener;
    QString m_appKey;
    QString m_appSecret;
    QString m_redirectUri;
    Endpoints m_endpoints;

    QString m_accessToken;
    QString m_openid;
    double m_expires = 0;

    QNetworkAccessManager *m_network;
    QOAuth2AuthorizationCodeFlow *m_flow = nullptr;
    QUrl m_pendingAuthorizationUrl;
    WeiboAuthDelegate *m_authDelegate = nullptr;
    QPointer<QObject> m_authDelegateGuard;
    int m_nextReqNo = 1;
};
