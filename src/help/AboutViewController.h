#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

class AboutPageDocument;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

// The about screen: the maker's page, loaded from its address (a setting) into a text browser,
// from the disk cache when the page is there and from the network otherwise, with the activity
// overlay while it loads. When it cannot be loaded (no address, no network and nothing cached, a
// time-out, a page larger than MaxPageBytes) the page gives way to the no-network notice. The
// page's pictures come from its own site only, within the bounds of AboutPageDocument. A tapped
// link to the application store's host opens outside the app; other web links open in the screen.
class AboutViewController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;
    static constexpr qint64 MaxPageBytes = 512 * 1024;
    static inline const QString kLoadingText = QStringLiteral("正在加载网页");
    static inline const QString kNoNetworkText = QStringLiteral("网络连接失败，请稍后再试！");

    enum class State { Loading, Loaded, Failed };
    enum class NavigationType { LinkClicked, Other };

    // nibName: "About" (the tall variant is chosen by the screen).
    explicit AboutViewController(const QString &nibName = QStringLiteral("About"),
                                 QObject *parent = nullptr);
    ~AboutViewController() override;

    // Set before the view loads: the page's address and the store's link host.
    void setAboutUrl(const QUrl &url) { m_aboutUrl = url; }
    QUrl aboutUrl() const { return m_aboutUrl; }
    void setStoreHost(const QString &host) { m_storeHost = host; }

    // Set before the view loads: the folder of the pages' disk cache (the app's cache location
    // unless set).
    QString cacheDirectory() const;
    void setCacheDirectory(const QString &folder) { m_cacheDirectory = folder; }

    State state() const { return m_state; }
    QTextBrowser *webView() const { return m_webView; }
    QLabel *noticeImageView() const { return m_noticeImage; }
    QLabel *noticeLabel() const { return m_noticeLabel; }
    QNetworkAccessManager *networkAccessManager() const { return m_network; }
    AboutPageDocument *document() const { return m_document; }

    // Whether a load may happen in the web view; a store link is handed to the system instead.
    bool webViewShouldStartLoadWithRequest(const QUrl &url, NavigationType type);
    void webViewDidFinishLoad();
    void webViewDidFailLoadWithError(const QString &error);

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override;

signals:
    // The first page, or a link's page, has loaded (true) or failed (false).
    void loadFinished(bool ok);

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(const QUrl &url, bool cacheOnly);
    void replyFinished(QNetworkReply *reply, bool cacheOnly);
    void receive(QNetworkReply *reply);
    void refusePage(QNetworkReply *reply, const QString &why);
    void linkClicked(const QUrl &url);
    void placeNotice();

    QUrl m_aboutUrl;
    QString m_storeHost;
    State m_state = State::Loading;
    QPointer<QTextBrowser> m_webView;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    AboutPageDocument *m_document = nullptr;
    QLabel *m_noticeImage = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QString m_cacheDirectory;
};
