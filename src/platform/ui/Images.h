#pragma once

#include <QImage>
#include <QString>

// Pictures from the app's resources by name, as the phone finds them: "paint.png" is
// ":/images/paint.png", and on a scale-2 screen its "paint@2x.png" twin when there is one. The
// image's devicePixelRatio is its scale, so its size in points is size() / devicePixelRatio().
class Images {
public:
    // name: a file name in the images folder ("BgUp.png", or "BgUp" for a PNG) or a full
    // resource or file path. A null image when there is no such picture.
    static QImage named(const QString &name);
    // The picture's size in points.
    static QSizeF pointSize(const QImage &image);
};
