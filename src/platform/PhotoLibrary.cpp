/*
 * Finds where the user's photos live and saves a picture there as a PNG. folder() and
 * picturesFolder() both prefer VORLA_PHOTOS, but folder() returns a path that may not exist yet,
 * while picturesFolder() returns only an existing directory and falls back to the home folder.
 * save() encodes before making the folder, so a picture that fails to encode creates no folder.
 */
#include "platform/PhotoLibrary.h"

#include "platform/PngCodec.h"
#include "platform/UniqueFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString PhotoLibrary::folder()
{
    QString path = qEnvironmentVariable("VORLA_PHOTOS");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
               QStringLiteral("/Vorla");
    return path;
}

QString PhotoLibrary::picturesFolder()
{
    const QString photos = qEnvironmentVariable("VORLA_PHOTOS");
    if (!photos.isEmpty() && QFileInfo(photos).isDir())
        return photos;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

Result<QString> PhotoLibrary::save(const QImage &image)
{
    if (image.isNull())
        return fail(QStringLiteral("there is no picture to save"));
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Compressed properly: this file leaves the app, unlike the quick backup.
    const QByteArray png = PngCodec::encode(image, 6);
    if (png.isEmpty())
        return fail(QStringLiteral("cannot encode the picture"));
    const QString library = folder();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(library))
        return fail(QStringLiteral("cannot make the folder %1").arg(library));
    // Two saves in the same second share this stem, so the name is chosen by UniqueFile::write.
    return UniqueFile::write(library, QStringLiteral("Vorla-") + stem, QStringLiteral(".png"),
                             png);
}
