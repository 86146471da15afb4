#pragma once

#include "social/WXApiDelegate.h"
#include "social/WeiboSDKDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>

enum class AppLinkResult;
class PaintingDelegate;
class QUrl;
class QWidget;
class UrlOpener;
class UserDefaults;
struct WXMediaMessage;
struct WBMessageObject;

// Sharing the painting through the WeChat and Sina Weibo applications: composes what is sent
// (the painting with its background, the share text), sends it as a new message or as the answer
// to a pending request of the network's application, takes what the applications send back, and
// tells the user in the window why a message did not leave.
class NetworkSharing : public QObject, public WXApiDelegate, public WeiboSDKDelegate {
    Q_OBJECT
public:
    // settings: the share text and the networks' keys; urlOpener: the way to the networks'
    // applications. Both must outlive the sharing.
    NetworkSharing(UserDefaults &settings, UrlOpener &urlOpener, QObject *parent = nullptr);

    // The painting sent (nothing is composed without one) and the window the alerts and banners
    // show in (none: they are only logged).
    void setPainting(PaintingDelegate *painting) { m_painting = painting; }
    void setWindow(QWidget *window);

    // Registers the networks' keys from the settings; no request is pending afterwards.
    void registerApps();

    // application:openURL:sourceApplication:annotation: — a URL from the WeChat or Sina Weibo
    // application goes to its client library; false for any other source or a URL the library
    // does not take.
    bool openURL(const QUrl &url, const QString &sourceApplication);
    static inline const QString WechatSource = QStringLiteral("com.tencent.xin");
    static inline const QString WeiboSource = QStringLiteral("com.sina.weibo");

    // A request from a network's application belongs to the visit it opened; after it, shares
    // start new messages again.
    void forgetRequests();

    bool wechatReq() const { return m_wechatReq; }
    bool weiboReq() const { return m_weiboReq; }
    void uploadToWechat();
    void respToWechat();
    bool uploadToWeibo();
    bool respToWeibo();

    void onReq(const BaseReq &req) override;
    void onResp(const BaseResp &resp) override;
    void onRequestAppMessage();
    void onShowMediaMessage(const WXMediaMessage &message);
    void didReceiveWeiboRequest(const WBBaseRequest &request) override;
    void didReceiveWeiboResponse(const WBBaseResponse &response) override;

private:
    WXMediaMessage wechatMessage() const;
    WBMessageObject weiboMessage() const;
    // Tells the user why a message did not reach the network's application; true when it did.
    bool reportAppLink(AppLinkResult result, const QString &network, const QString &setting);
    void notifyWithString(const QString &text);

    UserDefaults &m_settings;
    UrlOpener &m_urlOpener;
    PaintingDelegate *m_painting = nullptr;
    QPointer<QWidget> m_window;
    bool m_wechatReq = false;
    bool m_weiboReq = false;
};
