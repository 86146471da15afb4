#include "platform/Documents.h"

#include <QDir>
#include <QStandardPaths>

QString Documents::path()
{
    QString folder = s_override;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VORLA_DOCUMENTS");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                 QStringLiteral("/Documents");
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    QDir().mkpath(folder);
    return folder;
}

QString Documents::filePath(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

void Documents::setOverride(const QString &folder)
{
    s_override = folder;
}
