/*
 * Loads named pictures from the resources, preferring a double-scale twin on dense screens, and
 * caches each result per scale and name. named() turns the name into a path through
 * resolvedPath(), tries the @2x file first when the scale rounds to 2, then the plain file. It
 * sets the image's devicePixelRatio to the scale of the file that actually loaded, which is what
 * pointSize() divides by.
 */
#include "platform/ui/Images.h"

#include <QFile>
#include <QHash>

namespace {

// Bare names go under :/images/, and a name with no extension after its last slash gets .png.
// Example: "/a.b/c" keeps its path but becomes "/a.b/c.png", because its last dot comes before its
// last slash.
QString resolvedPath(const QString &name)
{
    QString path = name;
    if (!path.startsWith(QLatin1Char(':')) && !path.startsWith(QLatin1Char('/')))
        path = QStringLiteral(":/images/") + path;
    if (!path.contains(QLatin1Char('.'), Qt::CaseSensitive) ||
        path.lastIndexOf(QLatin1Char('.')) < path.lastIndexOf(QLatin1Char('/')))
        path += QStringLiteral(".png");
    return path;
}

} // namespace

QImage Images::named(const QString &name, qreal screenScale)
{
    if (name.isEmpty())
        return {};
    // Any scale above 1, such as 1.5 or 3, is treated as 2; only the 1x and @2x files are tried.
    const int scale = screenScale > 1.0 ? 2 : 1;
    // Pictures are small and asked for again and again (every tab change); QImage shares data.
    static QHash<QString, QImage> cache;
    // The rounded scale is part of the key, so 1x and 2x lookups of one name stay apart. Failed
    // loads are not cached, so a missing picture is looked for again on every call.
    const QString key = QString::number(scale) + QLatin1Char('|') + name;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;

    const QString path = resolvedPath(name);
    QImage image;
    if (scale == 2) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        const QString twin = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
        if (QFile::exists(twin) && image.load(twin))
            image.setDevicePixelRatio(2.0);
    }
    // This falls back to the 1x file when there is no twin or the twin did not load.
    if (image.isNull() && image.load(path))
        image.setDevicePixelRatio(1.0);
    if (!image.isNull())
        cache.insert(key, image);
    return image;
}

QSizeF Images::pointSize(const QImage &image)
{
    if (image.isNull())
        return {};
    // A 60x40 pixel image at ratio 2 is 30x20 points.
    return QSizeF(image.size()) / image.devicePixelRatio();
}
