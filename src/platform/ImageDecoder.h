#pragma once

#include "platform/Result.h"

class DecodeBudget;

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// Decodes pictures that come from outside the running app (files on disk, the photo library),
// with a bound on their size so that a hostile or broken file cannot exhaust memory.
//
// The header is read first: only a real image format (PNG, JPEG, GIF, BMP) whose stated
// dimensions fit the bound is decoded at all, and the decoder's own allocation limit is set to the
// same bound, whatever the environment says. The work is bounded as well as the pixels: PNG goes
// through PngCodec, which inflates nothing beyond the picture's own rows, and a picture whose data
// ends before the picture its header describes is refused before it is decoded (decoders would
// otherwise fill the missing part with grey and allocate the whole picture for a few bytes). The
// picture's orientation tag is applied, so a photo comes out upright.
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
        Incomplete,  // the data ends before the picture does (a file cut short)
    };

    // The picture as ARGB32_Premultiplied of scale 1; the error is for the log. A budget shared
    // by several decodes (the pictures of one restore) pays for each picture's unpacked bytes
    // (four a pixel) before it is decoded; a picture it cannot pay for is TooLarge.
    static Result<QImage, Failure> read(const QByteArray &data, qint64 maxPixels = MaxPixels,
                                        DecodeBudget *budget = nullptr);
    static Result<QImage, Failure> readFile(const QString &path, qint64 maxPixels = MaxPixels,
                                            DecodeBudget *budget = nullptr);

    // A picture file scaled to fit side x side pixels, under the same checks as readFile() (a
    // JPEG is scaled while it is decoded). Safe to call beside the GUI thread.
    static Result<QImage, Failure> readThumbnail(const QString &path, int side);

    // A picture's data scaled to fit side x side pixels while it is decoded (JPEG), under the
    // same checks as read(). Safe to call beside the GUI thread.
    static Result<QImage, Failure> readScaled(const QByteArray &data, int side);

    // The size a picture's header states, before any orientation tag is applied; nothing when
    // the data is in no accepted format or states no size. Reads the header only.
    static std::optional<QSize> statedSize(const QByteArray &data);

    // The formats read() accepts, as QImageReader names them.
    static bool isAcceptedFormat(const QByteArray &format);

private:
    // side > 0: scaled to fit side x side.
    static Result<QImage, Failure> decode(const QByteArray &data, qint64 maxPixels,
                                          DecodeBudget *budget, int side);
};
