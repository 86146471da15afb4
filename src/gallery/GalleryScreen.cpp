#include "gallery/GalleryScreen.h"

#include "gallery/GalleryNavigationController.h"
#include "interfaces/ToolkitDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

void GalleryScreen::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    navigationItem()->setTitle(title);
    emit titleChanged(title);
}

void GalleryScreen::setNavigationController(GalleryNavigationController *navigation)
{
    m_navigationController = navigation;
}

InterfaceOrientation GalleryScreen::interfaceOrientation() const
{
    if (m_navigationController)
        return m_navigationController->interfaceOrientation();
    // The platform's container keeps the orientation it was turned to for its whole stack.
    if (NavigationController *platform = ViewController::navigationController())
        return platform->interfaceOrientation();
    return ViewController::interfaceOrientation();
}

bool GalleryScreen::pushScreen(GalleryScreen *screen, bool animated)
{
    if (m_navigationController) {
        m_navigationController->pushViewController(screen, animated);
        return true;
    }
    if (NavigationController *platform = ViewController::navigationController()) {
        platform->pushViewController(screen, animated);
        return true;
    }
    return false;
}

void GalleryScreen::popScreen(bool animated)
{
    if (m_navigationController)
        m_navigationController->popViewControllerAnimated(animated);
    else if (NavigationController *platform = ViewController::navigationController())
        platform->popViewControllerAnimated(animated);
}

bool GalleryScreen::presentOverContainer(ViewController *controller, bool animated)
{
    if (m_navigationController) {
        m_navigationController->presentModalViewController(controller, animated);
        return true;
    }
    if (NavigationController *platform = ViewController::navigationController()) {
        if (!controller->parent())
            controller->setParent(this);
        platform->presentModalViewController(controller, animated);
        return true;
    }
    return false;
}

bool GalleryScreen::dismissFromContainer(ViewController *controller)
{
    if (m_navigationController) {
        if (m_navigationController->modalViewController() != controller)
            return false;
        m_navigationController->dismissModalViewControllerAnimated(true);
        return true;
    }
    NavigationController *platform = ViewController::navigationController();
    if (!platform || platform->modalViewController() != controller)
        return false;
    // At once: the controller goes right after, and a slide would outlive its view.
    platform->dismissModalViewControllerAnimated(false);
    controller->deleteLater();
    return true;
}

void GalleryScreen::closeContainer()
{
    if (m_navigationController) {
        if (ToolkitDelegate *toolkit = m_navigationController->toolkitDelegate())
            toolkit->dismissController(true);
    } else if (NavigationController *platform = ViewController::navigationController()) {
        if (ViewController *presenter = platform->presentingViewController())
            presenter->dismissModalViewControllerAnimated(true);
    }
}
