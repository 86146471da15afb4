#pragma once

#include "social/UrlOpener.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

// Records the URLs the app would have opened; the applications "installed" are the schemes
// given, and the web is always there.
class RecordingUrlOpener : public UrlOpener {
public:
    bool canOpenURL(const QUrl &url) override;
    bool openURL(const QUrl &url) override;

    QSet<QString> installed;
    QList<QUrl> opened;
};
