/*
 * Holds the about page's text and fetches its pictures in the background. loadResource, called
 * while the page is laid out, checks each resolved address once against the page's site and the
 * picture count, then fetch starts a request whose redirect, header and read signals enforce the
 * byte bounds. finishFetch decodes within the pixels still allowed, adds the picture as a resource
 * and lays the page out again; refuse ends a fetch by aborting it. setPage resets the per-page
 * counters and ends the last page's fetches, and it sets the base address that loadResource
 * resolves against, so it comes before the page's HTML.
 */
#include "help/AboutPageDocument.h"

#include "platform/ImageDecoder.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

AboutPageDocument::AboutPageDocument(QNetworkAccessManager *network, QObject *parent)
    : QTextDocument(parent), m_network(network)
{}

AboutPageDocument::~AboutPageDocument()
{
    abortAll();
}

void AboutPageDocument::abortAll()
{
    // m_replies is emptied before any reply is touched; a reply already deleted leaves a null
    // pointer and is skipped.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (!reply)
            continue;
        // Disconnected before the abort, so the abort's finished signal does not reach refuse or
        // finishFetch.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_received.clear();
}

void AboutPageDocument::setPage(const QUrl &pageUrl)
{
    abortAll();
    m_page = pageUrl;
    // Cleared after abortAll, so the new page may ask again for a picture the last one named;
    // m_bytes and m_pixels are per-page totals.
    m_asked.clear();
    m_bytes = 0;
    m_pixels = 0;
    setBaseUrl(pageUrl);
}

bool AboutPageDocument::isAllowed(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    const QString pageScheme = m_page.scheme().toLower();
    // An address with no host is refused even when the page has none, so two empty hosts never
    // count as one site.
    if (!isWebScheme(scheme) || scheme != pageScheme || url.host().isEmpty())
        return false;
    return url.host().compare(m_page.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(scheme)) == m_page.port(defaultPort(pageScheme));
}

QVariant AboutPageDocument::loadResource(int type, const QUrl &name)
{
    // Nothing reaches the base class: it would read local files and the app's resources.
    const QUrl url = baseUrl().resolved(name);
    // An address enters m_asked before the checks, so a refused one is neither fetched nor warned
    // about again, and it counts toward MaxResources: the 33rd distinct address gives a size of 33
    // and is refused.
    if (type != QTextDocument::ImageResource || m_asked.contains(url))
        return {};
    m_asked.insert(url);
    if (!isAllowed(url)) {
        qWarning("AboutPageDocument: the page's picture %s is not on its own site: not loaded",
                 qPrintable(url.toDisplayString()));
        return {};
    }
    if (m_asked.size() > MaxResources) {
        qWarning("AboutPageDocument: the page names more than %d pictures: %s not loaded",
                 MaxResources, qPrintable(url.toDisplayString()));
        return {};
    }
    fetch(url);
    // Empty now; the picture arrives later through addResource in finishFetch.
    return {};
}

void AboutPageDocument::fetch(const QUrl &url)
{
    if (!m_network)
        return;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // A redirect waits for redirectAllowed, which the handler below emits only for a target on the
    // page's site.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_replies << reply;
    m_received.insert(reply, {});
    connect(reply, &QNetworkReply::redirected, this, [this, reply, url](const QUrl &target) {
        if (isAllowed(url.resolved(target)))
            emit reply->redirectAllowed();
        else
            refuse(reply, url, QStringLiteral("it redirects to another site"));
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, url] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced length over the bound ends the fetch before the body comes; a missing
        // header is caught by the count in readyRead.
        if (length.isValid() && length.toLongLong() > MaxResourceBytes)
            refuse(reply, url, QStringLiteral("it is larger than %1 bytes").arg(MaxResourceBytes));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, url] {
        QByteArray &received = m_received[reply];
        // Reads at most one byte past the bound: with 2,097,152 bytes held, one byte is read, the
        // size exceeds the bound and the fetch is refused without buffering the rest.
        const QByteArray chunk = reply->read(MaxResourceBytes + 1 - received.size());
        received += chunk;
        m_bytes += chunk.size();
        if (received.size() > MaxResourceBytes)
            refuse(reply, url, QStringLiteral("it is larger than %1 bytes").arg(MaxResourceBytes));
        else if (m_bytes > MaxPageResourceBytes)
            refuse(reply, url,
                   QStringLiteral("the page's pictures exceed %1 bytes").arg(MaxPageResourceBytes));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finishFetch(reply, url); });
}

void AboutPageDocument::refuse(QNetworkReply *reply, const QUrl &url, const QString &why)
{
    qWarning("AboutPageDocument: the page's picture %s is not loaded: %s",
             qPrintable(url.toDisplayString()), qPrintable(why));
    // Disconnected before the abort so the abort's finished does not run finishFetch; deleteLater
    // because this may run inside the reply's own signal.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_replies.removeAll(reply);
    m_received.remove(reply);
    emit resourceFinished(url, false);
}

void AboutPageDocument::finishFetch(QNetworkReply *reply, const QUrl &url)
{
    if (reply->error() != QNetworkReply::NoError) {
        refuse(reply, url, reply->errorString());
        return;
    }
    QByteArray data = m_received.value(reply);
    // The same one-past-the-bound read, for what the last readyRead left.
    const QByteArray rest = reply->read(MaxResourceBytes + 1 - data.size());
    data += rest;
    m_bytes += rest.size();
    if (data.size() > MaxResourceBytes || m_bytes > MaxPageResourceBytes) {
        refuse(reply, url, QStringLiteral("it is too large"));
        return;
    }
    // The smaller of the per-picture bound and what the page has left: after 6,000,000 pixels, a
    // picture may hold 2,000,000.
    const qint64 pixelsLeft = std::min(MaxResourcePixels, MaxPagePixels - m_pixels);
    Result<QImage, ImageDecoder::Failure> picture = ImageDecoder::read(data, pixelsLeft);
    if (!picture) {
        refuse(reply, url, picture.error());
        return;
    }
    reply->disconnect(this);
    reply->deleteLater();
    m_replies.removeAll(reply);
    m_received.remove(reply);
    const QImage image = std::move(picture).value();
    m_pixels += qint64(image.width()) * image.height();
    addResource(QTextDocument::ImageResource, url, image);
    // The picture takes its place: the page is laid out again around it.
    markContentsDirty(0, characterCount());
    emit resourceFinished(url, true);
}
