#pragma once

#include <QImage>
#include <QString>

// The photo library: a folder under the user's Pictures (or VORLA_PHOTOS for tests).
class PhotoLibrary {
public:
    static QString folder();
    // Saves the picture as a new PNG file that never replaces another picture; its path, or an
    // empty string with error set (nothing is left behind then).
    static QString save(const QImage &image, QString *error = nullptr);
};
