#pragma once

#include "app/AppDelegate.h"
#include "app/Environment.h"
#include "platform/UserDefaults.h"

#include "MemoryKeyring.h"
#include "RecordingUrlOpener.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class GestureClock;
class QWidget;

// The texts of the banners showing on a window.
QStringList visibleBannerTexts(const QWidget *window);

// How many activity signs are showing on a window.
int visibleActivitySigns(const QWidget *window);

// The whole app as main() builds it, in a folder of the test's own: the documents folder is
// dir/Documents and the settings file dir/prefs.ini. The keyring is in memory and other
// applications are only recorded. A test sets what it needs (the settings, the clock, the screen)
// before launch(); the app goes before anything it was given. Test fixtures take it through
// AppTest.
class TestApp {
public:
    TestApp() = default;
    TestApp(const TestApp &) = delete;
    TestApp &operator=(const TestApp &) = delete;
    virtual ~TestApp();

    QString documentsPath() const;
    QString settingsPath() const;
    // The settings store, made and given the app's defaults on first use; what a test writes to
    // it before launch() is what the app starts from.
    UserDefaults &prepareSettings();
    // The environment the app is built on, made on first use from what the test set by then.
    const Environment &prepareEnvironment();
    // Builds the environment and the app and launches it, shown (and exposed) unless show is
    // false. Launching again first ends the app that runs.
    void launch(bool show = true);
    // Ends the app, as when its window closes; the environment stays for a launch after it.
    void quit();

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> settings;
    MemoryKeyring keyring;
    RecordingUrlOpener urlOpener;
    // The clock gestures live by; the system's when none is set.
    GestureClock *clock = nullptr;
    // The phone screen the app is built for.
    MainScreen phoneScreen;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<AppDelegate> app;
};
