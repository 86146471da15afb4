#pragma once

#include "platform/ui/ViewController.h"

// A screen of the gallery, on the More panel's navigation stack: it has a title for the bar,
// turns with the phone, and reaches the stack it is on through the operations below.
class GalleryScreen : public ViewController {
    Q_OBJECT
public:
    using ViewController::ViewController;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Pushes a screen onto the stack this one is on; false (and nothing pushed) without one.
    bool pushScreen(GalleryScreen *screen, bool animated);
    void popScreen(bool animated);
    // Shows a controller over the whole stack (the mail composer); false without one.
    bool presentOverContainer(ViewController *controller, bool animated);
    // Takes back what presentOverContainer() showed and deletes it later; false when it was not
    // the one shown.
    bool dismissFromContainer(ViewController *controller);
    // Closes the whole stack the screen is on, back to the painting screen.
    void closeContainer();

    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) const override
    {
        return true;
    }

signals:
    void titleChanged(const QString &title);

private:
    QString m_title;
};
