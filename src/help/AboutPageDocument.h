#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The about page's document: it fetches the pictures the page shows from the page's own site
// (same scheme, host and port; http or https only) and never reads anything else, no local file
// and no other site, whatever the page names. Every fetch is bounded: a number of pictures per
// page, bytes per picture and per page, and the pixels the decoded pictures may hold. A picture
// beyond a bound, or that does not decode, stays a broken picture; the page itself stays.
class AboutPageDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr int MaxResources = 32;
    static constexpr qint64 MaxResourceBytes = 2 * 1024 * 1024;
    static constexpr qint64 MaxPageResourceBytes = 8 * 1024 * 1024;
    static constexpr qint64 MaxResourcePixels = 4'000'000;
    static constexpr qint64 MaxPagePixels = 8'000'000;
    static constexpr int TimeoutMs = 30000;

    AboutPageDocument(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~AboutPageDocument() override;

    // A new page from the address: what the last one fetched is forgotten and its fetches end.
    void setPage(const QUrl &pageUrl);

    // Whether the page may fetch the address.
    bool isAllowed(const QUrl &url) const;
    // Pictures being fetched.
    int pendingFetches() const { return int(m_replies.size()); }

signals:
    // A picture's fetch has ended: shown (true) or refused (false).
    void resourceFinished(const QUrl &url, bool loaded);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void fetch(const QUrl &url);
    void finishFetch(QNetworkReply *reply, const QUrl &url);
    void refuse(QNetworkReply *reply, const QUrl &url, const QString &why);
    void abortAll();

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_page;
    QSet<QUrl> m_asked; // fetched, being fetched or refused: never asked for again
    QList<QPointer<QNetworkReply>> m_replies;
    QHash<QNetworkReply *, QByteArray> m_received;
    qint64 m_bytes = 0;
    qint64 m_pixels = 0;
};
