#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes pictures that come from outside the running app (files on disk, the photo library),
// with a bound on their size so that a hostile or broken file cannot exhaust memory.
//
// The header is read first: only a real image format (PNG, JPEG, GIF, BMP) whose stated
// dimensions fit the bound is decoded at all, and the decoder's own allocation limit is set to the
// same bound, whatever the environment says. The picture's orientation tag is applied, so a photo
// comes out upright.
class ImageDecoder {
public:
    static constexpr qint64 MaxPixels = 40'000'000;

    // Why a picture was not decoded.
    enum class Failure {
        None,
        Unreadable,  // the file cannot be read (missing, not a regular file, an I/O error)
        NotAPicture, // empty, or in no format we decode
        TooLarge,    // its dimensions (or the file itself) exceed the bound
        Damaged,     // a picture whose data does not decode
    };

    // The picture as ARGB32_Premultiplied of scale 1; the error is for the log.
    static Result<QImage, Failure> read(const QByteArray &data, qint64 maxPixels = MaxPixels);
    static Result<QImage, Failure> readFile(const QString &path, qint64 maxPixels = MaxPixels);

    // The formats read() accepts, as QImageReader names them.
    static bool isAcceptedFormat(const QByteArray &format);
};
