#include "gallery/GalleryScreen.h"

#include "gallery/GalleryNavigationController.h"

void GalleryScreen::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void GalleryScreen::setNavigationController(GalleryNavigationController *navigation)
{
    m_navigationController = navigation;
}

InterfaceOrientation GalleryScreen::interfaceOrientation() const
{
    return m_navigationController ? m_navigationController->interfaceOrientation()
                                  : InterfaceOrientation::Portrait;
}
