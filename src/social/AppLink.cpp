/*
 * Collects query items and encoded pictures, then on open checks that an application takes the
 * scheme, writes each picture into the shared folder, adds its path to the query under its key,
 * and opens the finished URL.
 */
#include "social/AppLink.h"

#include "social/SharedPictureFolder.h"
#include "social/UrlOpener.h"

#include <QBuffer>

void AppLink::addPicture(const QString &key, const QByteArray &data, const QString &suffix)
{
    m_pictures.append({key, data, suffix});
}

void AppLink::addImage(const QString &key, const QImage &image)
{
    // A null image adds no picture, so the URL goes out without that key at all.
    if (image.isNull())
        return;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the image's transparency.
    image.save(&buffer, "PNG");
    addPicture(key, data, QStringLiteral("png"));
}

AppLinkResult AppLink::open(const QString &scheme, const QString &host)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    UrlOpener &opener = m_opener;
    // Checked before any picture is written, so a missing application leaves no files behind.
    if (!opener.canOpenURL(url))
        return AppLinkResult::NotInstalled;
    QUrlQuery query = m_query;
    for (const Picture &picture : std::as_const(m_pictures)) {
        const Result<QString> path =
            SharedPictureFolder::shared().write(picture.data, picture.suffix);
        // One failed write stops the whole send; pictures written before it stay in the folder,
        // and the reason is kept for error().
        if (!path) {
            m_error = path.error();
            qWarning("AppLink: the picture for %s cannot be written: %s", qPrintable(scheme),
                     qPrintable(m_error));
            return AppLinkResult::PictureNotWritten;
        }
        query.addQueryItem(picture.key, *path);
    }
    url.setQuery(query);
    return opener.openURL(url) ? AppLinkResult::Sent : AppLinkResult::NotOpened;
}
