/*
 * Schemes starting with "http", or listed as installed, are openable; only openable URLs are
 * recorded.
 */
#include "RecordingUrlOpener.h"

bool RecordingUrlOpener::canOpenURL(const QUrl &url)
{
    return url.scheme().startsWith(QLatin1String("http")) || installed.contains(url.scheme());
}

bool RecordingUrlOpener::openURL(const QUrl &url)
{
    if (!canOpenURL(url))
        return false;
    opened << url;
    return true;
}
