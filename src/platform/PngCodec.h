#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// PNG encoding tuned for speed (a backgrounded app has seconds to save): fast deflate, no row
// filters. Qt's own writer is several times slower on screen-sized layers. Decoding goes through
// Qt with a bound on the picture's size, because files and archives we read are untrusted.
class PngCodec {
public:
    // Largest picture decode() accepts, in pixels (about 4 screens of 1170 x 2532).
    static constexpr qint64 MaxPixels = 12'000'000;

    // RGBA PNG of the image (straight alpha, as PNG stores it); empty on failure or a null image.
    static QByteArray encode(const QImage &image, int compressionLevel = 1);

    // The decoded picture as ARGB32_Premultiplied.
    static Result<QImage> decode(const QByteArray &data);
};
