#pragma once

#include "platform/ImageDecoder.h"

#include <QImage>
#include <QString>
#include <QStringList>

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

    // What a paste or a drop holds, taken from its data on the window's thread, the only one
    // that may read a clipboard or a drop; decoding it may then run beside the window.
    struct Held {
        QByteArray bytes;  // picture bytes in a format the decoder reads
        QStringList files; // else the local files named, the first few of them
        Pasted otherwise;  // neither: no picture, or a picture in a format not read
    };
    static Held take(const QMimeData *data);
    static Held take(const QClipboard *clipboard);
    // The picture held: its bytes, else the first of its files that is a usable picture (the
    // first file's refusal when none is). Safe beside the GUI thread.
    static Pasted decode(const Held &held);
    // Whether decode() takes no longer than the window may wait: nothing to decode, small
    // pictures, or ones whose header alone refuses them. A larger picture decodes beside the
    // window. Reads no more than the header of a picture's bytes and small files.
    static bool isQuick(const Held &held);

    // The picture the data holds, decoded at once: decode(take(data)).
    static Pasted read(const QMimeData *data);
    static Pasted read(const QClipboard *clipboard);
    // Whether the data may hold a picture (picture data or a local file), without reading it.
    static bool mayHoldPicture(const QMimeData *data);

    // Puts the picture on the clipboard pixel for pixel, as image data and as PNG bytes (what
    // other applications ask for). False when there is nothing to copy.
    static bool copy(const QImage &image, QClipboard *clipboard);
};
