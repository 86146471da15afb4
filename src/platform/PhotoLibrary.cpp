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

QString PhotoLibrary::save(const QImage &image, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to save");
        return {};
    }
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Compressed properly: this file leaves the app, unlike the quick backup.
    const QByteArray png = PngCodec::encode(image, 6);
    if (png.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot encode the picture");
        return {};
    }
    return UniqueFile::write(folder(), QStringLiteral("Vorla-") + stem, QStringLiteral(".png"), png,
                             error);
}
