#pragma once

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

    enum class Failure {
        None,
        Unreadable,  // the file cannot be read (missing, not a regular file, an I/O error)
        NotAPicture, // empty, or in no format we decode
        TooLarge,    // its dimensions (or the file itself) exceed the bound
        Damaged,     // a picture whose data does not decode
    };

    struct Result {
        QImage image; // ARGB32_Premultiplied of scale 1; null on failure
        Failure failure = Failure::None;
        QString error; // why, for the log, when it failed
        bool ok() const { return failure == Failure::None; }
    };

    static Result read(const QByteArray &data, qint64 maxPixels = MaxPixels);
    static Result readFile(const QString &path, qint64 maxPixels = MaxPixels);

    // The picture as ARGB32_Premultiplied of scale 1, or a null image with error set.
    static QImage decode(const QByteArray &data, QString *error = nullptr,
                         qint64 maxPixels = MaxPixels);
    static QImage decodeFile(const QString &path, QString *error = nullptr,
                             qint64 maxPixels = MaxPixels);

    // The formats read() accepts, as QImageReader names them.
    static bool isAcceptedFormat(const QByteArray &format);
};
