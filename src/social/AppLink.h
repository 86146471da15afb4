#pragma once

#include "social/AppLinkResult.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QUrlQuery>

class UrlOpener;

// Hands a message to a network's application: its pictures go into this run's shared picture
// folder, their paths into the URL's query, and the URL to the application registered for it.
class AppLink {
public:
    explicit AppLink(UrlOpener &opener) : m_opener(opener) {}

    // A picture (already encoded) to hand over as a file of the given suffix, its path under key.
    void addPicture(const QString &key, const QByteArray &data, const QString &suffix);
    // The image as a PNG file; nothing for no image.
    void addImage(const QString &key, const QImage &image);
    void addItem(const QString &key, const QString &value) { m_query.addQueryItem(key, value); }

    // Opens scheme://host?query. The pictures are written only once an application is there.
    AppLinkResult open(const QString &scheme, const QString &host);

    // Why a picture could not be written.
    QString error() const { return m_error; }

private:
    struct Picture {
        QString key;
        QByteArray data;
        QString suffix;
    };
    UrlOpener &m_opener;
    QList<Picture> m_pictures;
    QUrlQuery m_query;
    QString m_error;
};
