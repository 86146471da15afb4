/*
 * Resolves the documents folder from the chosen path, the environment variable or the data folder,
 * cleaned to an absolute path.
 */
#include "platform/Documents.h"

#include <QDir>
#include <QStandardPaths>

QString Documents::path(const QString &chosen)
{
    QString folder = chosen;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("VORLA_DOCUMENTS");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                 QStringLiteral("/Documents");
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // The path is returned even when mkpath fails.
    QDir().mkpath(folder);
    return folder;
}
