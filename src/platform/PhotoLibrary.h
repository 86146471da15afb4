#pragma once

#include "platform/Result.h"

#include <QImage>
#include <QString>

// The photo library: a folder under the user's Pictures (or VORLA_PHOTOS for tests), made
// only when a picture is saved into it.
class PhotoLibrary {
public:
    static QString folder();
    // Where the user's photos are: the Pictures folder (or VORLA_PHOTOS for tests), else the home
    // folder when there is none. Nothing is created.
    static QString picturesFolder();
    // Saves the picture as a new PNG file that never replaces another picture; its path. A
    // failed save leaves nothing behind.
    static Result<QString> save(const QImage &image);

    // What the user is told when a picture could not be saved (the reason goes to the log).
    static inline const QString SaveFailedMessage =
        QStringLiteral("无法保存至相簿。请检查磁盘空间和图片文件夹的权限后再试。");
};
