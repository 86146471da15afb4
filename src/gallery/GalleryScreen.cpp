/*
 * Gives a gallery screen its stack operations, each reached through navigationController();
 * without one, pushing and presenting return false and popping, dismissing and closing do nothing.
 * A controller shown by presentOverContainer() is taken back only through dismissFromContainer(),
 * which deletes it later.
 */
#include "gallery/GalleryScreen.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

void GalleryScreen::setTitle(const QString &title)
{
    // An unchanged title returns early, so titleChanged fires only on a real change.
    if (m_title == title)
        return;
    m_title = title;
    navigationItem()->setTitle(title);
    emit titleChanged(title);
}

bool GalleryScreen::pushScreen(GalleryScreen *screen, bool animated)
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return false;
    navigation->pushViewController(screen, animated);
    return true;
}

void GalleryScreen::popScreen(bool animated)
{
    if (NavigationController *navigation = navigationController())
        navigation->popViewControllerAnimated(animated);
}

bool GalleryScreen::presentOverContainer(ViewController *controller, bool animated)
{
    NavigationController *navigation = navigationController();
    if (!navigation)
        return false;
    // A parentless controller becomes this screen's child, so Qt deletes it with the screen if it
    // is never dismissed.
    if (!controller->parent())
        controller->setParent(this);
    navigation->presentModalViewController(controller, animated);
    return true;
}

bool GalleryScreen::dismissFromContainer(ViewController *controller)
{
    NavigationController *navigation = navigationController();
    // Any controller but the one shown on this stack gets false and is neither dismissed nor
    // deleted.
    if (!navigation || navigation->modalViewController() != controller)
        return false;
    // At once: the controller goes right after, and a slide would outlive its view.
    navigation->dismissModalViewControllerAnimated(false);
    controller->deleteLater();
    return true;
}

void GalleryScreen::closeContainer()
{
    if (NavigationController *navigation = navigationController()) {
        // The stack's presenter dismisses it, animated; without a presenter nothing closes.
        if (ViewController *presenter = navigation->presentingViewController())
            presenter->dismissModalViewControllerAnimated(true);
    }
}
