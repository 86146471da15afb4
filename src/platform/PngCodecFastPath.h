#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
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

    // Memory kept from one picture to the next that one thread decodes by bands: the inflated
    // rows of a screen-sized picture are megabytes, which a fresh allocation would have the
    // system clear page by page for every picture.
    class Scratch {
    public:
        Scratch();
        ~Scratch();
        Scratch(const Scratch &) = delete;
        Scratch &operator=(const Scratch &) = delete;

    private:
        friend class PngCodecFastPath;
        struct Memory;
        std::unique_ptr<Memory> m;
    };

    // Gets band (ARGB32_Premultiplied, valid only during the call) with the picture's rows from
    // top on, bandHeight rows of them but in the last band.
    using BandSink = std::function<void(const QImage &band, int top)>;

    // The same picture as decode() gives, a band of rows at a time, for callers that keep it
    // in pieces: no picture-sized image is made. False when decode() would give nothing; the
    // sink may have had some of the bands then, which the caller drops.
    static bool decodeBands(const QByteArray &data, qint64 maxPixels, int bandHeight,
                            Scratch &scratch, const BandSink &sink);
};
