#pragma once

#include "platform/MainScreen.h"

#include <QString>

class GestureClock;
class Keyring;
class UrlOpener;
class UserDefaults;

// What the app takes from the machine it runs on: the screen it shows on, the documents folder,
// the clock gestures live by, the keyring, the way to other applications and the settings store.
// main() makes it once from the command line and hands it to the app, which hands each part to what
// needs it; a test makes its own with doubles in it. It owns none of the parts: whoever made them
// keeps them alive for as long as the app runs.
class Environment {
public:
    Environment(const MainScreen &screen, const QString &documentsPath, UserDefaults &settings,
                GestureClock &clock, Keyring &keyring, UrlOpener &urlOpener);

    // The simulated phone screen: the window's size and the painting's, and its scale.
    MainScreen screen() const { return m_screen; }
    // An absolute, clean path; the folder exists once the environment is made, when it can.
    QString documentsPath() const { return m_documentsPath; }
    UserDefaults &settings() const { return *m_settings; }
    GestureClock &clock() const { return *m_clock; }
    Keyring &keyring() const { return *m_keyring; }
    UrlOpener &urlOpener() const { return *m_urlOpener; }
    // Where pages fetched from the network are cached: the user's cache location unless set
    // (a test keeps its cache in its own folder).
    QString cachePath() const;
    void setCachePath(const QString &path) { m_cachePath = path; }

private:
    MainScreen m_screen;
    QString m_documentsPath;
    UserDefaults *m_settings;
    GestureClock *m_clock;
    Keyring *m_keyring;
    UrlOpener *m_urlOpener;
    QString m_cachePath;
};
