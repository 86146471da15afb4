#include "platform/PhotoLibrary.h"

#include "platform/AtomicFile.h"
#include "platform/PngCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString PhotoLibrary::folder()
{
    QString path = qEnvironmentVariable("VORLA_PHOTOS");
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Vorla");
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
    const QString dir = folder();
    const QString stem = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir + QStringLiteral("/Vorla-") + stem + QStringLiteral(".png");
    for (int n = 2; QFile::exists(path); ++n)
        path = dir + QStringLiteral("/Vorla-%1-%2.png").arg(stem).arg(n);
    // Compressed properly: this file leaves the app, unlike the quick backup.
    if (!AtomicFile::write(path, PngCodec::encode(image, 6), error))
        return {};
    return path;
}
