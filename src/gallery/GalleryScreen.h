#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class GalleryNavigationController;

// A screen that lives in the gallery's navigation container: it has a title for the bar, knows
// its container and is told when the interface turns.
class GalleryScreen : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    GalleryNavigationController *navigationController() const { return m_navigationController; }
    void setNavigationController(GalleryNavigationController *navigation);

    // The orientation the container is in (portrait until told otherwise).
    InterfaceOrientation interfaceOrientation() const;

    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const { return true; }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration)
    {
        Q_UNUSED(orientation)
        Q_UNUSED(duration)
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { Q_UNUSED(from) }

signals:
    void titleChanged(const QString &title);

private:
    QString m_title;
    QPointer<GalleryNavigationController> m_navigationController;
};
