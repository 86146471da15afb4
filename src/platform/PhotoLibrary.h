#pragma once

#include "platform/Result.h"

#include <QImage>
#include <QString>

// The photo library: a folder under the user's Pictures (or VORLA_PHOTOS for tests).
class PhotoLibrary {
public:
    static QString folder();
    // Saves the picture as a new PNG file that never replaces another picture; its path. A
    // failed save leaves nothing behind.
    static Result<QString> save(const QImage &image);
};
