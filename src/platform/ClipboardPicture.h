#pragma once

#include "platform/ImageDecoder.h"

#include <QImage>
#include <QString>

class QClipboard;
class QMimeData;

// Pictures in and out through the desktop's clipboard. What comes in is outside data: picture
// bytes go through ImageDecoder with its bounds, and a file named by a URL through its file
// reader; nothing is decoded by Qt's own clipboard conversions, which know no bounds.
class ClipboardPicture {
public:
    enum class Outcome {
        Picture, // image holds the picture
        Nothing, // no picture and no file on the clipboard
        Refused, // a picture or a file that cannot be used; failure says why
    };
    struct Pasted {
        Outcome outcome = Outcome::Nothing;
        QImage image;
        ImageDecoder::Failure failure = ImageDecoder::Failure::None;
        QString error; // for the log
    };

    // The picture the data holds: picture bytes in a format the decoder reads, else the first
    // local file among its URLs that is a usable picture (the first file's refusal when none
    // of the first few is).
    static Pasted read(const QMimeData *data);
    static Pasted read(const QClipboard *clipboard);
    // Whether the data may hold a picture (picture data or a local file), without reading it.
    static bool mayHoldPicture(const QMimeData *data);

    // Puts the picture on the clipboard pixel for pixel, as image data and as PNG bytes (what
    // other applications ask for). False when there is nothing to copy.
    static bool copy(const QImage &image, QClipboard *clipboard);
};
