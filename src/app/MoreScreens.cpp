/*
 * Builds the factories the More panel calls to open its screens. Each factory makes a new view
 * controller, gives it the environment's screen and the parts that screen needs, and returns it to
 * the caller.
 */
#include "app/MoreScreens.h"

#include "app/Environment.h"

#include "gallery/GalleryViewController.h"
#include "help/AboutViewController.h"
#include "help/HelpPageViewController.h"
#include "social/QQWeiboViewController.h"

MoreToolViewController::Screens MoreScreens::make(const Environment &env, AppHub *hub,
                                                  PaintingDelegate *painting)
{
    MoreToolViewController::Screens screens;
    // The factories keep env by reference and hub and painting as pointers, so all three must
    // outlive the returned Screens. Each call makes a new controller.
    screens.gallery = [&env, painting]() -> ViewController * {
        auto *gallery = new GalleryViewController(env.documentsPath(), env.clock());
        gallery->setScreen(env.screen());
        gallery->setMailSettings(&env.settings(), &env.keyring());
        gallery->setPaintingViewController(painting);
        return gallery;
    };
    screens.help = [&env]() -> ViewController * {
        auto *help = new HelpPageViewController;
        help->setScreen(env.screen());
        return help;
    };
    screens.about = [&env](const QUrl &aboutUrl, const QString &storeHost) -> ViewController * {
        auto *about = new AboutViewController;
        about->setScreen(env.screen());
        // The about page's cache is the "about" subfolder of cachePath, so a test that sets its
        // own cache path moves this one too.
        about->setCacheDirectory(env.cachePath() + QStringLiteral("/about"));
        about->setAboutUrl(aboutUrl);
        about->setStoreHost(storeHost);
        return about;
    };
    screens.qqWeibo = [&env, hub](const QImage &thumb, const QImage &image) -> ViewController * {
        auto *composer =
            new QQWeiboViewController(hub, env.settings(), env.keyring(), env.urlOpener(), nullptr);
        composer->setScreen(env.screen());
        composer->setThumb(thumb);
        composer->setImage(image);
        return composer;
    };
    return screens;
}
