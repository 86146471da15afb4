#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// The quick way through the PNGs this app writes itself (8-bit RGBA or RGB, not interlaced, a
// header followed by nothing but image data): all the image data inflated in one go into a
// buffer of exactly the rows' size, the rows unfiltered and premultiplied here. It is several
// times faster than libpng's row-by-row reading, which dominated restoring the undo stack.
//
// It only ever succeeds on a picture that is sound: any other form, any chunk it does not know,
// a checksum that does not match, a stream that is short, long or damaged, and it gives nothing,
// leaving the picture to libpng, so that every refusal and every bound stays libpng's.
class PngCodecFastPath {
public:
    // The picture as ARGB32_Premultiplied, or nothing when it is not one for this reader.
    // Nothing also when it has more than maxPixels pixels or its memory cannot be had.
    static std::optional<QImage> decode(const QByteArray &data, qint64 maxPixels);
};
