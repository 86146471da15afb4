#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class GalleryNavigationController;

// A screen that lives in a navigation container: the gallery's own, or the platform's (the More
// panel's stack). It has a title for the bar, knows its container and is told when the interface
// turns. The container operations below go to whichever container holds the screen.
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

    // Pushes a screen onto the container this one is on; false (and nothing pushed) without one.
    bool pushScreen(GalleryScreen *screen, bool animated);
    void popScreen(bool animated);
    // Shows a controller over the whole container (the mail composer); false without one.
    bool presentOverContainer(ViewController *controller, bool animated);
    // Takes back what presentOverContainer() showed and deletes it later; false when it was not
    // the one shown.
    bool dismissFromContainer(ViewController *controller);
    // Closes the whole stack the screen is on, back to the painting screen.
    void closeContainer();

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
