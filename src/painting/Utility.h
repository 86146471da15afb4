#pragma once

#include <QString>

// Small helpers shared across the screens.
class Utility {
public:
    // The application's documents folder.
    static QString DocumentsPath();
    // Whether the main screen is the tall phone screen (568 points high).
    static bool is568h();
};
