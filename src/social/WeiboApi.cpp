/*
 * Talks to Tencent Weibo over HTTP. A login drives Qt's OAuth 2 authorization-code flow: the
 * browser is opened through the UrlOpener, the answer is caught by a loopback server, and the
 * resulting token, openid and expiry are stored. Requests then post multipart forms that carry
 * those values. m_flow is the one running login, and the granted, error and failure callbacks act
 * only while their flow is still m_flow, so a superseded login stays silent. Delegates are called
 * only while their QObject side is alive, and configuration and request failures arrive on a later
 * event-loop turn.
 */
#include "social/WeiboApi.h"

#include "social/SharedPictureFolder.h"
#include "social/UrlOpener.h"
#include "social/WeiboAuthDelegate.h"
#include "social/WeiboRequestDelegate.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QTimer>

namespace {

// Sixty seconds without any bytes moving aborts a request; setTransferTimeout counts inactivity,
// not total time.
constexpr int kRequestTimeoutMs = 60000;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A plain form field without a content type, carrying the value as given.
QHttpPart textPart(const QString &name, const QByteArray &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value);
    return part;
}

} // namespace

WeiboApi::WeiboApi(const QString &appKey, const QString &appSecret, const QString &redirectUri,
                   const Endpoints &endpoints, UrlOpener &opener, QObject *parent)
    : QObject(parent), m_opener(opener), m_appKey(appKey), m_appSecret(appSecret),
      m_redirectUri(redirectUri), m_endpoints(endpoints), m_network(new QNetworkAccessManager(this))
{
    // A redirect could take the login elsewhere: every request goes exactly where it was sent.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Sees every reply of the shared manager, API requests included; watchTokenExchange keeps only
    // the POST to the token address.
    connect(m_network, &QNetworkAccessManager::finished, this, &WeiboApi::watchTokenExchange);
}

void WeiboApi::watchTokenExchange(QNetworkReply *reply)
{
    // The flow drops a token answer it cannot use (a network or certificate error, an HTTP
    // error, an answer without a token) with only a warning, and the login would wait forever.
    // Whatever the flow makes of the answer it makes while the answer finishes: a flow still
    // waiting on the next turn got nothing from it.
    if (!m_flow || reply->operation() != QNetworkAccessManager::PostOperation ||
        !reply->request().url().matches(m_endpoints.token,
                                        QUrl::RemoveQuery | QUrl::RemoveFragment))
        return;
    // The status is 0 when no HTTP answer came, and then the network error text is used; an answer
    // that did arrive but still left the flow without a token names its status instead.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString detail = reply->error() != QNetworkReply::NoError
                               ? reply->errorString()
                               : QStringLiteral("HTTP %1 without a usable token").arg(status);
    // The QPointer also covers the flow being deleted before the deferred check runs.
    QPointer<QOAuth2AuthorizationCodeFlow> flow = m_flow;
    // The check waits one turn. On success the flow has by then emitted granted, which cleared
    // m_flow, so this report is dropped. Only an answer the flow ignored still finds its flow
    // current and ends the login as failed.
    QTimer::singleShot(0, this, [this, flow, detail] {
        if (!flow || flow != m_flow)
            return;
        endLogin();
        if (WeiboAuthDelegate *d = authDelegate())
            d->DidAuthFailWithError(this,
                                    QStringLiteral("the token exchange failed: %1").arg(detail));
    });
}

WeiboApi::~WeiboApi() = default;

bool WeiboApi::isSafeAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

QString WeiboApi::configurationError() const
{
    const QUrl redirect(m_redirectUri);
    if (redirect.scheme() != QLatin1String("http") || !isLoopbackHost(redirect.host()) ||
        redirect.port() <= 0)
        return QStringLiteral("QQWeiboRedirectUri must be a loopback address with a port, such as "
                              "http://127.0.0.1:8765/");
    const std::pair<const char *, const QUrl &> addresses[] = {
        {"QQWeiboAuthorizeUrl", m_endpoints.authorize},
        {"QQWeiboTokenUrl", m_endpoints.token},
        {"QQWeiboApiUrl", m_endpoints.api},
    };
    // The first unsafe address in this order is the one named in the message.
    for (const auto &[name, url] : addresses) {
        if (!isSafeAddress(url))
            return QStringLiteral("%1 must be an https address").arg(QLatin1String(name));
    }
    return {};
}

bool WeiboApi::isAuthValid() const
{
    // m_expires is in seconds since the epoch. A value of 0, left by forgetLogin or by a token
    // answer without a lifetime, reads as expired.
    if (m_accessToken.isEmpty() || m_openid.isEmpty())
        return false;
    return m_expires > double(QDateTime::currentSecsSinceEpoch());
}

WeiboAuthDelegate *WeiboApi::authDelegate() const
{
    // The raw pointer is returned only while the guard still sees the delegate's QObject. A
    // delegate that is not a QObject leaves the guard null and is never called.
    return m_authDelegateGuard ? m_authDelegate : nullptr;
}

void WeiboApi::setAuthDelegate(WeiboAuthDelegate *delegate)
{
    m_authDelegate = delegate;
    // dynamic_cast reaches the QObject side of a delegate that also inherits QObject, so the guard
    // tracks its destruction.
    m_authDelegateGuard = dynamic_cast<QObject *>(delegate);
}

void WeiboApi::endLogin(bool now)
{
    if (m_flow) {
        // From inside the flow's own signals it can only go later; a new login needs its port
        // free at once.
        if (now)
            delete m_flow;
        else
            m_flow->deleteLater();
        // m_flow is cleared at once, so the callbacks' flow != m_flow checks treat this flow as
        // finished even while it waits for deletion.
        m_flow = nullptr;
    }
    m_pendingAuthorizationUrl.clear();
}

void WeiboApi::loginWithDelegate(WeiboAuthDelegate *delegate, QObject *rootController)
{
    Q_UNUSED(rootController)
    setAuthDelegate(delegate);
    // A login left unfinished in the browser gives way to this one (and frees its port).
    endLogin(true);

    // Reports through the event loop, so the delegate hears these failures only after
    // loginWithDelegate has returned.
    const auto fail = [this](const QString &why) {
        QTimer::singleShot(0, this, [this, why] {
            if (WeiboAuthDelegate *d = authDelegate())
                d->DidAuthFailWithError(this, why);
        });
    };
    const QString problem = configurationError();
    if (!problem.isEmpty()) {
        fail(problem);
        return;
    }
    const QUrl redirect(m_redirectUri);
    // The flow shares m_network, so its token POST passes through watchTokenExchange and keeps the
    // manual-redirect policy.
    auto *flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    flow->setClientIdentifier(m_appKey);
    flow->setClientIdentifierSharedKey(m_appSecret);
    flow->setAuthorizationUrl(m_endpoints.authorize);
    flow->setAccessTokenUrl(m_endpoints.token);
    // Listens on IPv4 loopback at the redirect's port. The handler is a child of the flow, so
    // deleting the flow closes the port.
    auto *handler =
        new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, quint16(redirect.port()), flow);
    // A port that is already taken leaves isListening false. The flow is not yet in m_flow, so it
    // is deleted directly here.
    if (!handler->isListening()) {
        delete flow;
        fail(
            QStringLiteral("cannot listen on port %1 for the login's answer").arg(redirect.port()));
        return;
    }
    handler->setCallbackPath(redirect.path());
    handler->setCallbackText(
        QStringLiteral("<html><body>登录已完成，请回到沃拉画板。</body></html>"));
    flow->setReplyHandler(handler);
    // The redirect address exactly as registered (the handler would name 127.0.0.1 itself).
    const QString redirectUri = m_redirectUri;
    // Runs when both the authorization URL and the token request are built. Removing and then
    // inserting leaves exactly one redirect_uri in each, the registered string.
    flow->setModifyParametersFunction(
        [redirectUri](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization ||
                stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->remove(QStringLiteral("redirect_uri"));
                parameters->insert(QStringLiteral("redirect_uri"), redirectUri);
            }
        });
    // m_flow is set before the signals are connected and grant runs, so the callbacks' identity
    // checks see this flow as current.
    m_flow = flow;

    // The URL is kept for pendingAuthorizationUrl. If the opener refuses it, the login ends here
    // and is reported at once.
    connect(flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl &url) {
        m_pendingAuthorizationUrl = url;
        if (!m_opener.openURL(url)) {
            endLogin();
            if (WeiboAuthDelegate *d = authDelegate())
                d->DidAuthFailWithError(this, QStringLiteral("the browser could not be opened"));
        }
    });
    connect(flow, &QAbstractOAuth::granted, this, [this, flow] {
        if (flow != m_flow)
            return;
        m_accessToken = flow->token();
        // openid comes as an extra field of the token answer. expirationAt is invalid when the
        // answer gave no lifetime, and that case is stored as 0.
        m_openid = flow->extraTokens().value(QStringLiteral("openid")).toString();
        const QDateTime expiry = flow->expirationAt();
        m_expires = expiry.isValid() ? double(expiry.toSecsSinceEpoch()) : 0.0;
        // The login is ended before the delegate hears, so isLoggingIn is already false in its
        // callback.
        endLogin();
        WeiboAuthDelegate *d = authDelegate();
        if (!d)
            return;
        // Without an openid the token cannot pass isAuthValid, so the delegate hears a failure
        // even though the token itself is stored.
        if (m_openid.isEmpty())
            d->DidAuthFailWithError(this, QStringLiteral("the token answer has no openid"));
        else
            d->DidAuthFinished(this);
    });
    connect(flow, &QAbstractOAuth2::error, this,
            [this, flow](const QString &error, const QString &description, const QUrl &) {
                if (flow != m_flow)
                    return;
                endLogin();
                WeiboAuthDelegate *d = authDelegate();
                if (!d)
                    return;
                // The user said no in the browser: a cancelled login, not a failed one.
                if (error == QLatin1String("access_denied"))
                    d->DidAuthCanceled(this);
                else
                    d->DidAuthFailWithError(this, description.isEmpty()
                                                      ? error
                                                      : error + QStringLiteral(": ") + description);
            });
    connect(flow, &QAbstractOAuth::requestFailed, this, [this, flow](QAbstractOAuth::Error) {
        if (flow != m_flow)
            return;
        endLogin();
        if (WeiboAuthDelegate *d = authDelegate())
            d->DidAuthFailWithError(this, QStringLiteral("the login request failed"));
    });
    // Starts the flow, which asks for the browser through authorizeWithBrowser; the outcome
    // arrives through the signals connected above.
    flow->grant();
}

void WeiboApi::forgetLogin()
{
    // Clears only this object's copy; the 401 path tells the auth delegate separately.
    m_accessToken.clear();
    m_openid.clear();
    m_expires = 0;
}

// The delegate hears nothing if it has been destroyed or has no QObject side.
void WeiboApi::failLater(int reqNo, WeiboRequestDelegate *delegate, const QString &error)
{
    QPointer<QObject> guard = dynamic_cast<QObject *>(delegate);
    QTimer::singleShot(0, this, [reqNo, delegate, guard, error] {
        if (guard)
            delegate->didFailWithError(error, reqNo);
    });
}

int WeiboApi::requestWithParams(const QVariantMap &params, const QString &apiName,
                                const QString &httpMethod, WeiboRequestDelegate *delegate)
{
    // The number is taken before any check, so a refused request still uses one and is reported
    // under it.
    const int reqNo = m_nextReqNo++;
    QUrl base = m_endpoints.api;
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    const QUrl url = base.resolved(QUrl(apiName));
    if (!isSafeAddress(url) || !isSafeAddress(base)) {
        failLater(reqNo, delegate, QStringLiteral("QQWeiboApiUrl must be an https address"));
        return reqNo;
    }
    if (!isAuthValid()) {
        failLater(reqNo, delegate, QStringLiteral("not logged in"));
        return reqNo;
    }
    // Only POST is built; any other method fails without touching the network.
    if (httpMethod.compare(QLatin1String("POST"), Qt::CaseInsensitive) != 0) {
        failLater(reqNo, delegate, QStringLiteral("unsupported method %1").arg(httpMethod));
        return reqNo;
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The login, as the API takes it with every call.
    multiPart->append(textPart(QStringLiteral("oauth_consumer_key"), m_appKey.toUtf8()));
    multiPart->append(textPart(QStringLiteral("access_token"), m_accessToken.toUtf8()));
    multiPart->append(textPart(QStringLiteral("openid"), m_openid.toUtf8()));
    multiPart->append(textPart(QStringLiteral("oauth_version"), "2.a"));
    multiPart->append(textPart(QStringLiteral("scope"), "all"));
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // A QImage value becomes a JPEG file part at quality 95, named after its key; e.g. key
        // "pic" gives filename "pic.jpg". Every other value is sent as its string form in UTF-8.
        if (it.value().canConvert<QImage>() && it.value().typeId() == QMetaType::QImage) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
            part.setHeader(
                QNetworkRequest::ContentDispositionHeader,
                QStringLiteral("form-data; name=\"%1\"; filename=\"%1.jpg\"").arg(it.key()));
            part.setBody(SharedPictureFolder::jpegData(it.value().value<QImage>(), 95));
            multiPart->append(part);
        } else {
            multiPart->append(textPart(it.key(), it.value().toString().toUtf8()));
        }
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kRequestTimeoutMs);
    QNetworkReply *reply = m_network->post(request, multiPart);
    // The multipart body must live until the upload ends; as a child of the reply, it is freed
    // with the reply.
    multiPart->setParent(reply);
    // The guard is taken now, so a delegate destroyed during the transfer is not called.
    QPointer<QObject> guard = dynamic_cast<QObject *>(delegate);
    connect(reply, &QNetworkReply::finished, this, [this, reply, reqNo, guard, delegate] {
        finishRequest(reply, reqNo, guard, delegate);
    });
    return reqNo;
}

void WeiboApi::finishRequest(QNetworkReply *reply, int reqNo, QPointer<QObject> guard,
                             WeiboRequestDelegate *delegate)
{
    // deleteLater keeps the reply readable for the rest of this call.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // The 401 check runs before the guard, so the login ends even when the request's own delegate
    // is gone.
    if (status == 401) {
        // The service no longer takes this login: it is forgotten, here and where it was kept.
        forgetLogin();
        if (WeiboAuthDelegate *d = authDelegate())
            d->DidAuthFailWithError(this, QStringLiteral("the service no longer takes the login"));
    }
    if (!guard)
        return;
    // Any network error, and any status outside 200–299, counts as failure. A 404 is reported as
    // "HTTP 404"; with no HTTP status (0), the network error text is used instead.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        const QString why =
            status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
        delegate->didFailWithError(why, reqNo);
        return;
    }
    // The body is passed on undecoded.
    delegate->didReceiveRawData(body, reqNo);
}
