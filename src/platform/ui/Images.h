#pragma once

#include <QImage>
#include <QString>

// Pictures from the app's resources by name, as the phone finds them: "paint.png" is
// ":/images/paint.png", and for a screen of scale above 1 its "paint@2x.png" twin when there is
// one. The image's devicePixelRatio is its scale, so its size in points is size() /
// devicePixelRatio().
class Images {
public:
    // name: a file name in the images folder ("BgUp.png", or "BgUp" for a PNG) or a full
    // resource or file path; scale: that of the screen it is shown on. A null image when there is
    // no such picture.
    static QImage named(const QString &name, qreal scale);
    // The picture's size in points.
    static QSizeF pointSize(const QImage &image);
};
