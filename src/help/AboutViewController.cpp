/*
 * Drives the about screen. viewDidLoad builds a network manager with a disk cache and the page
 * document, checks the address and calls load. load keeps a single reply in m_reply, collecting
 * its body through receive within MaxPageBytes; replyFinished then shows the page, retries from
 * the cache alone, or hands over to webViewDidFailLoadWithError, which swaps the browser for the
 * notice. Tapped links pass through webViewShouldStartLoadWithRequest and load through the same
 * path, and m_state and loadFinished report the outcome.
 */
#include "help/AboutViewController.h"

#include "help/AboutPageDocument.h"
#include "platform/ui/ActivityView.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationItem.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QScroller>
#include <QStandardPaths>
#include <QTextBrowser>

namespace {

// Fixed vertical places and label size of the notice; the horizontal places are computed in
// placeNotice.
constexpr int kNoticeImageY = 80;
constexpr int kNoticeLabelY = 210;
constexpr int kNoticeLabelWidth = 200;
constexpr int kNoticeLabelHeight = 30;

} // namespace

AboutViewController::AboutViewController(const QString &nibName, QObject *parent)
    : ViewController(nibName, parent)
{
    navigationItem()->setTitle(QStringLiteral("关于开发者"));
}

AboutViewController::~AboutViewController()
{
    // Leaving while the page loads: the aborted load must not report to a screen that is going.
    if (m_reply) {
        // Disconnected first so the aborted reply's finished signal does not run replyFinished on
        // this controller while it is destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QString AboutViewController::cacheDirectory() const
{
    // A folder set with setCacheDirectory wins, otherwise a subfolder of the platform's cache
    // location; it is read when viewDidLoad makes the cache.
    if (!m_cacheDirectory.isEmpty())
        return m_cacheDirectory;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/about");
}

bool AboutViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const
{
    return true;
}

void AboutViewController::viewDidLoad()
{
    QWidget *root = view();
    m_webView = outlet<QTextBrowser>(QStringLiteral("webView"));
    // The overlay is up before any check, so every path below ends in webViewDidFinishLoad or
    // webViewDidFailLoadWithError, both of which remove it.
    ActivityView::activityViewForView(root, kLoadingText);
    // The platform's light gray behind the page and the notice.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f));
    root->setPalette(palette);
    root->installEventFilter(this);

    // The document gets this same manager, so the page's pictures share the page's disk cache.
    m_network = new QNetworkAccessManager(this);
    auto *cache = new QNetworkDiskCache(m_network);
    cache->setCacheDirectory(cacheDirectory());
    m_network->setCache(cache);

    if (m_webView) {
        m_document = new AboutPageDocument(m_network, m_webView);
        m_webView->setDocument(m_document);
        m_webView->setAccessibleName(QStringLiteral("关于开发者"));
        // The browser follows no link itself; linkClicked decides each one.
        m_webView->setOpenLinks(false);
        QScroller::grabGesture(m_webView->viewport(), QScroller::TouchGesture);
        connect(m_webView, &QTextBrowser::anchorClicked, this, &AboutViewController::linkClicked);
    }
    // An empty or malformed address shows the notice without any request.
    if (!m_aboutUrl.isValid() || m_aboutUrl.isEmpty()) {
        webViewDidFailLoadWithError(QStringLiteral("no address for the about page is set"));
        return;
    }
    // The first load counts as Other: a mailto or any other non-web address is refused here, not
    // opened.
    if (!webViewShouldStartLoadWithRequest(m_aboutUrl, NavigationType::Other)) {
        webViewDidFailLoadWithError(
            QStringLiteral("the about page's address is not a web address"));
        return;
    }
    load(m_aboutUrl, false);
}

void AboutViewController::load(const QUrl &url, bool cacheOnly)
{
    // One page load at a time: the previous reply is disconnected before its abort so its late
    // signals cannot write into m_body.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    QNetworkRequest request(url);
    // The cached page when there is one, the network otherwise.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         cacheOnly ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // m_body belongs to whichever reply is m_reply, so it starts empty for each load.
    m_body.clear();
    // The page is read as it comes, so that one larger than the bound ends as soon as it shows.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxPageBytes)
            refusePage(reply,
                       QStringLiteral("the page announces %1 bytes").arg(length.toLongLong()));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, cacheOnly] { replyFinished(reply, cacheOnly); });
}

void AboutViewController::replyFinished(QNetworkReply *reply, bool cacheOnly)
{
    // A reply that is no longer m_reply is only deleted.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    if (reply->error() == QNetworkReply::NoError) {
        // The last bytes are read here; receive may refuse the page, which clears m_reply and has
        // already shown the notice.
        receive(reply);
        if (reply != m_reply)
            return; // refused as too large
    }
    m_reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        // A cached copy too old for the cache's own rules still beats the notice when the
        // network cannot be reached.
        const QUrl url = reply->request().url();
        // Retried once with AlwaysCache; cacheOnly stops a second retry, and valid metadata means
        // the cache holds an entry for the address.
        if (!cacheOnly && m_network->cache() && m_network->cache()->metaData(url).isValid()) {
            load(url, true);
            return;
        }
        webViewDidFailLoadWithError(reply->errorString());
        return;
    }
    const QByteArray body = std::exchange(m_body, {});
    if (m_webView) {
        // reply->url() is the address after any redirect, so relative pictures and the same-site
        // rule follow the page's final site; setPage also ends the last page's picture fetches
        // before the new HTML asks for its own.
        m_document->setPage(reply->url());
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // No Content-Type counts as HTML; any other type, text/plain for one, is shown as plain
        // text.
        if (type.isEmpty() || type.startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
            m_webView->setHtml(QString::fromUtf8(body));
        else
            m_webView->setPlainText(QString::fromUtf8(body));
    }
    webViewDidFinishLoad();
}

void AboutViewController::receive(QNetworkReply *reply)
{
    if (reply != m_reply.data())
        return;
    // Same one-past-the-bound read: with 524,288 bytes held, one more byte is read and the page is
    // refused.
    m_body += reply->read(MaxPageBytes + 1 - m_body.size());
    if (m_body.size() > MaxPageBytes)
        refusePage(reply, QStringLiteral("the page is larger than %1 bytes").arg(MaxPageBytes));
}

void AboutViewController::refusePage(QNetworkReply *reply, const QString &why)
{
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    // Only the current reply clears m_reply; replyFinished compares against it after receive to
    // learn of a refusal.
    if (reply == m_reply.data())
        m_reply = nullptr;
    m_body.clear();
    webViewDidFailLoadWithError(why);
}

void AboutViewController::linkClicked(const QUrl &link)
{
    // Relative links resolve against the shown page's address, the base that setPage set.
    const QUrl url = m_webView ? m_webView->document()->baseUrl().resolved(link) : link;
    if (!webViewShouldStartLoadWithRequest(url, NavigationType::LinkClicked))
        return;
    if (url.matches(m_webView->document()->baseUrl(), QUrl::RemoveFragment) && url.hasFragment()) {
        m_webView->scrollToAnchor(url.fragment());
        return;
    }
    // The state and overlay go back to loading, since a link's page ends through the same finish
    // or fail path.
    m_state = State::Loading;
    ActivityView::activityViewForView(view(), kLoadingText);
    load(url, false);
}

bool AboutViewController::webViewShouldStartLoadWithRequest(const QUrl &url, NavigationType type)
{
    const QString scheme = url.scheme().toLower();
    // Runs only for taps, before the scheme check, so a tapped store link opens outside even on
    // http or https; host case is ignored.
    if (type == NavigationType::LinkClicked && !m_storeHost.isEmpty() &&
        url.host().compare(m_storeHost, Qt::CaseInsensitive) == 0) {
        // The store takes over.
        QDesktopServices::openUrl(url);
        return false;
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // A page from the web opens no local file; a mail link goes to the mail client.
    if (type == NavigationType::LinkClicked && scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(url);
    // Every other scheme, file and qrc among them, is refused.
    return false;
}

void AboutViewController::webViewDidFinishLoad()
{
    m_state = State::Loaded;
    ActivityView::removeView(view());
    emit loadFinished(true);
}

void AboutViewController::webViewDidFailLoadWithError(const QString &error)
{
    qWarning("AboutViewController: the about page could not be loaded: %s", qPrintable(error));
    m_state = State::Failed;
    QWidget *root = view();
    if (m_webView)
        m_webView->hide();
    // Built on the first failure only; later failures place and show the same labels again.
    if (!m_noticeImage) {
        m_noticeImage = new QLabel(root);
        m_noticeImage->setObjectName(QStringLiteral("noNetworkImage"));
        const QImage picture = Images::named(QStringLiteral("nonetwork.png"), screen().scale());
        m_noticeImage->setPixmap(QPixmap::fromImage(picture));
        m_noticeImage->resize(Images::pointSize(picture).toSize());
        m_noticeLabel = new QLabel(kNoNetworkText, root);
        m_noticeLabel->setObjectName(QStringLiteral("noNetworkLabel"));
        m_noticeLabel->setAlignment(Qt::AlignCenter);
        QFont font = m_noticeLabel->font();
        // Helvetica where it is installed, the label's own family otherwise.
        font.setFamilies({QStringLiteral("Helvetica"), font.family()});
        font.setBold(true);
        font.setPixelSize(15);
        m_noticeLabel->setFont(font);
        m_noticeLabel->setStyleSheet(QStringLiteral("color: #1c1c1e; background: transparent;"));
        m_noticeLabel->resize(kNoticeLabelWidth, kNoticeLabelHeight);
    }
    placeNotice();
    m_noticeImage->show();
    m_noticeLabel->show();
    ActivityView::removeView(root);
    emit loadFinished(false);
}

void AboutViewController::placeNotice()
{
    if (!m_noticeImage)
        return;
    // Centred across the screen whatever its width (the flexible side margins).
    const int width = view()->width();
    // Integer halving: on a 320-wide view the 200-wide label goes to x = 60.
    m_noticeImage->move((width - m_noticeImage->width()) / 2, kNoticeImageY);
    m_noticeLabel->move((width - kNoticeLabelWidth) / 2, kNoticeLabelY);
}

bool AboutViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the root view re-centre the notice; every event still goes on to the base
    // class's filter.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        placeNotice();
    return ViewController::eventFilter(watched, event);
}
