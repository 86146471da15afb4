#pragma once

#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/ViewController.h"
#include "social/WeiboApi.h"
#include "social/WeiboAuthDelegate.h"
#include "social/WeiboRequestDelegate.h"

#include <QImage>
#include <QPointer>

class AppHub;

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Keyring;
class UrlOpener;
class UserDefaults;

// The Tencent Weibo screen: the share text to edit (at most 140 characters), the picture's
// thumbnail, and send and cancel. It logs in through the browser when there is no valid login
// (once by itself, on first appearance, and on every send), uploads the picture with the text,
// and tells how that went. Presented modally; it dismisses itself.
class QQWeiboViewController : public ViewController,
                              public ActionSheetDelegate,
                              public WeiboRequestDelegate,
                              public WeiboAuthDelegate {
    Q_OBJECT
public:
    static constexpr int MaxLength = 140;

    // The settings name the network's client; the login is kept in the keyring; the login page
    // opens through the opener. All three must outlive the screen.
    QQWeiboViewController(AppHub *hub, const UserDefaults &settings, Keyring &keyring,
                          UrlOpener &urlOpener, QWidget *parent = nullptr);
    ~QQWeiboViewController() override;

    void setThumb(const QImage &thumb);
    QImage thumb() const { return m_thumb; }
    void setImage(const QImage &image);
    QImage image() const { return m_image; }

    // The client; made in viewDidLoad when none was set before.
    WeiboApi *wbapi() const { return m_wbapi; }
    void setWbapi(WeiboApi *wbapi);
    bool firstLoad() const { return m_firstLoad; }

    QPlainTextEdit *messageTextField() const { return m_messageTextField; }
    QPushButton *btnSend() const { return m_btnSend; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    QWidget *sendingView() const { return m_sendingView; }
    QLabel *imgAttachment() const { return m_imgAttachment; }

    void storeAuthData();
    void removeAuthData();

    // --- WeiboRequestDelegate ---
    void didReceiveRawData(const QByteArray &data, int reqNo) override;
    void didFailWithError(const QString &error, int reqNo) override;
    // --- WeiboAuthDelegate ---
    void DidAuthFinished(WeiboApi *wbapi) override;
    void DidAuthCanceled(WeiboApi *wbapi) override;
    void DidAuthFailWithError(WeiboApi *wbapi, const QString &error) override;
    void DidAuthRefreshed(WeiboApi *wbapi) override;
    void DidAuthRefreshFail(WeiboApi *wbapi, const QString &error) override;
    // --- ActionSheetDelegate ---
    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;

public slots:
    void send();
    void cancel();
    void textChanged();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    // The app's settings and the only way to change the brush; handed down by whoever makes this.
    AppHub *m_hub = nullptr;
    void focusInput();
    void postNewStatus();
    void login();
    void restoreAuthData();
    void showAlert(const QString &title, const QString &message);
    // Why the screen cannot share (settings missing or unsafe); empty when it can.
    QString setupProblem() const;

    const UserDefaults &m_settings;
    Keyring &m_keyring;
    UrlOpener &m_urlOpener;
    QPointer<WeiboApi> m_wbapi;
    QImage m_thumb;
    QImage m_image;
    bool m_firstLoad = true;
    bool m_cutting = false;
    bool m_loggingIn = false;
    QString m_missingSettings;

    QPlainTextEdit *m_messageTextField = nullptr;
    QPushButton *m_btnSend = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QWidget *m_sendingView = nullptr;
    QLabel *m_imgAttachment = nullptr;
};
