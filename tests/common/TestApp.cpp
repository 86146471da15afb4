/*
 * Builds and runs the whole app on parts the test owns, and reads banners and activity signs off a
 * window. Settings and environment are made lazily and then cached. launch drops the environment
 * so that it is rebuilt from the current fields, then builds the app on it.
 */
#include "TestApp.h"

#include "platform/ui/ActivityView.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/SystemGestureClock.h"
#include "session/DrawingSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

TestApp::~TestApp()
{
    // Ending the app in the body means it is gone before the environment, settings and keyring it
    // was built on are destroyed.
    quit();
}

QString TestApp::documentsPath() const
{
    return dir.filePath(QStringLiteral("Documents"));
}

QString TestApp::settingsPath() const
{
    return dir.filePath(QStringLiteral("prefs.ini"));
}

UserDefaults &TestApp::prepareSettings()
{
    // Made once: later calls return the same store, so values a test wrote are kept.
    if (!settings) {
        settings = std::make_unique<UserDefaults>(settingsPath());
        DrawingSettings::initialize(*settings);
    }
    return *settings;
}

const Environment &TestApp::prepareEnvironment()
{
    // Without a clock of the test's own, the system's shared clock instance is used.
    if (!environment)
        environment = std::make_unique<Environment>(
            phoneScreen, documentsPath(), prepareSettings(),
            clock ? *clock : *SystemGestureClock::instance(), keyring, urlOpener);
    return *environment;
}

void TestApp::launch(bool show)
{
    quit();
    // What the test changed since the last launch (the settings, the clock, the screen) is taken
    // again.
    environment.reset();
    app = std::make_unique<AppDelegate>(prepareEnvironment());
    app->didFinishLaunching(show);
    if (show) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
    }
}

void TestApp::quit()
{
    app.reset();
}

QStringList visibleBannerTexts(const QWidget *window)
{
    QStringList texts;
    // A visible banner contributes the text of each label it holds, so one banner with two labels
    // gives two entries.
    for (const NotificationBanner *banner : window->findChildren<NotificationBanner *>())
        for (const QLabel *label : banner->findChildren<QLabel *>())
            if (banner->isVisible())
                texts << label->text();
    return texts;
}

int visibleActivitySigns(const QWidget *window)
{
    int shown = 0;
    for (const ActivityView *sign : window->findChildren<ActivityView *>())
        shown += sign->isVisible() ? 1 : 0;
    return shown;
}
