/*
 * Builds the environment from parts it does not own, turning the documents path into a clean
 * absolute one and creating that folder at once. It answers the cache folder from a path set by
 * setCachePath, or else from the user's standard cache location.
 */
#include "app/Environment.h"

#include <QDir>
#include <QStandardPaths>

Environment::Environment(const MainScreen &screen, const QString &documentsPath,
                         UserDefaults &settings, GestureClock &clock, Keyring &keyring,
                         UrlOpener &urlOpener)
    : m_screen(screen), m_documentsPath(QDir::cleanPath(QDir(documentsPath).absolutePath())),
      m_settings(&settings), m_clock(&clock), m_keyring(&keyring), m_urlOpener(&urlOpener)
{
    QDir().mkpath(m_documentsPath);
}

QString Environment::cachePath() const
{
    if (!m_cachePath.isEmpty())
        return m_cachePath;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}
