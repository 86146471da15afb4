/*
 * Implements the desktop opener. It asks the freedesktop scheme registry, through the xdg-mime
 * tool, whether any handler is set for a scheme, and it opens URLs through Qt's desktop services.
 */
#include "social/UrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

bool SystemUrlOpener::canOpenURL(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme.isEmpty())
        return false;
    // The web is always open: the desktop has a browser or tells the user itself.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // Without xdg-mime there is no way to ask, so every non-web scheme counts as unhandled.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/") + scheme});
    // A hanging query is killed after five seconds and counts as no handler; the second wait lets
    // the killed process end.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool SystemUrlOpener::openURL(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
