#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes pictures that come from outside the running app (files on disk, the photo library),
// with a bound on their size so that a hostile or broken file cannot exhaust memory.
class ImageDecoder {
public:
    static constexpr qint64 MaxPixels = 40'000'000;

    // The picture as ARGB32_Premultiplied of scale 1, or a null image with error set.
    static QImage decode(const QByteArray &data, QString *error = nullptr,
                         qint64 maxPixels = MaxPixels);
    static QImage decodeFile(const QString &path, QString *error = nullptr,
                             qint64 maxPixels = MaxPixels);
};
