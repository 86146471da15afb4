#pragma once

#include <QString>
#include <QUrl>

// Opens another application by URL, as a phone hands a URL to the application registered for its
// scheme. The desktop's registry of scheme handlers answers whether any application takes a
// scheme; tests set an opener of their own that records what would have been opened.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Whether an application is registered for the URL's scheme.
    virtual bool canOpenURL(const QUrl &url) = 0;
    // Hands the URL to that application; false when it could not be handed over.
    virtual bool openURL(const QUrl &url) = 0;
};

// The desktop's: the freedesktop MIME registry ("x-scheme-handler/<scheme>") says whether an
// application takes the scheme, and the desktop's services open it.
class SystemUrlOpener : public UrlOpener {
public:
    bool canOpenURL(const QUrl &url) override;
    bool openURL(const QUrl &url) override;
};
