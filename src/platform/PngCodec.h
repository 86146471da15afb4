#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// PNG encoding tuned for speed (a backgrounded app has seconds to save, and a restore reads every
// record's picture): at level 1, fast deflate of rows under the "left" filter, which makes the
// one-colour inside of strokes runs of zeros; at higher levels, unfiltered rows. Qt's own writer
// is several times slower on screen-sized layers.
//
// Decoding reads untrusted files and archives, so it bounds the work as well as the pixels: the
// header's size is checked before anything is unpacked, no compressed text, colour profile or
// unknown chunk is ever inflated, and reading stops once the rows are complete, so the bytes
// inflated are those of the picture's own rows whatever the compressed stream holds beyond them.
// A stream that ends before the last row is refused as incomplete.
class PngCodec {
public:
    // Largest picture decode() accepts, in pixels (about 4 screens of 1170 x 2532).
    static constexpr qint64 MaxPixels = 12'000'000;

    // Why a picture was not decoded.
    enum class Failure {
        None,
        NotAPng,    // no PNG signature and header
        TooLarge,   // more pixels than allowed, or no memory for them
        Incomplete, // the data ends before the picture does
        Damaged,    // a structure or checksum that does not decode
    };

    // RGBA PNG of the image (straight alpha, as PNG stores it); empty on failure or a null image.
    static QByteArray encode(const QImage &image, int compressionLevel = 1);

    // Whether the data starts with PNG's signature.
    static bool isPng(const QByteArray &data);
    // Width and height from the header, without decoding anything; nothing when the data ends
    // before the header does or its first chunk is no header.
    static std::optional<QSize> headerSize(const QByteArray &data);

    // The decoded picture as ARGB32_Premultiplied of scale 1.
    static Result<QImage, Failure> decode(const QByteArray &data, qint64 maxPixels = MaxPixels);
};
