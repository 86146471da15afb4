#include "platform/PhotoLibrary.h"

#include "platform/PngCodec.h"
#include "platform/UniqueFile.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

QString PhotoLibrary::folder()
{
    QString path = qEnvironmentVariable("VORLA_PHOTOS");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
               QStringLiteral("/Vorla");
    QDir().mkpath(path);
    return path;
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
    return UniqueFile::write(folder(), QStringLiteral("Vorla-") + stem, QStringLiteral(".png"),
                             png);
}
