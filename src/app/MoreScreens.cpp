#include "app/MoreScreens.h"

#include "gallery/GalleryViewController.h"
#include "help/AboutViewController.h"
#include "help/HelpPageViewController.h"
#include "social/QQWeiboViewController.h"

MoreToolViewController::Screens MoreScreens::make(UserDefaults *settings,
                                                  PaintingDelegate *painting)
{
    MoreToolViewController::Screens screens;
    screens.gallery = [settings, painting]() -> ViewController * {
        auto *gallery = new GalleryViewController;
        gallery->setMailSettings(settings);
        gallery->setPaintingViewController(painting);
        return gallery;
    };
    screens.help = []() -> ViewController * { return new HelpPageViewController; };
    screens.about = [](const QUrl &aboutUrl, const QString &storeHost) -> ViewController * {
        auto *about = new AboutViewController;
        about->setAboutUrl(aboutUrl);
        about->setStoreHost(storeHost);
        return about;
    };
    screens.qqWeibo = [](const QImage &thumb, const QImage &image) -> ViewController * {
        auto *composer = new QQWeiboViewController(nullptr);
        composer->setThumb(thumb);
        composer->setImage(image);
        return composer;
    };
    return screens;
}
