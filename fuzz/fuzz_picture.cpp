// Feeds arbitrary bytes to the picture decoder that reads photos, backup pictures, gallery
// entries and mailed attachments: the format is found from the content (PNG, JPEG, GIF, BMP),
// the header is checked against the limits and the structure against the data before anything
// is decoded. The limits are those of a small screen, so that each input stays quick, and a
// budget shared by a few decodes is exercised as a restore uses it.
#include "platform/DecodeBudget.h"
#include "platform/ImageDecoder.h"
#include "platform/PngCodec.h"
#include "platform/PngCodecFastPath.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr qint64 kMaxPixels = 1'000'000;

// The input with every chunk's checksum made right, as far as its chunks are whole: mutations
// almost never keep a checksum, and the quick reader stops at the first one that is wrong.
QByteArray withChunkChecksums(QByteArray png)
{
    qsizetype at = 8;
    while (png.size() - at >= 12) {
        const auto length = qFromBigEndian<quint32>(png.constData() + at);
        if (length > quint32(png.size() - at - 12))
            break;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4),
                                       uInt(length + 4)));
        qToBigEndian(crc, png.data() + at + 8 + length);
        at += 12 + qsizetype(length);
    }
    return png;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Qt sets up its image readers lazily; doing it once here keeps it out of the leak check
    // of the first input.
    QImage probe(2, 2, QImage::Format_ARGB32_Premultiplied);
    probe.fill(0);
    static_cast<void>(ImageDecoder::read(PngCodec::encode(probe)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    DecodeBudget budget(kMaxPixels * 4 * 2);
    for (int i = 0; i < 3; ++i) {
        const Result<QImage, ImageDecoder::Failure> image =
            ImageDecoder::read(bytes, kMaxPixels, &budget);
        if (image.ok() && (image->isNull() || image->width() * qint64(image->height()) > kMaxPixels))
            __builtin_trap(); // a success is a picture within the limits
        if (!image.ok() && image.kind() == ImageDecoder::Failure::None)
            __builtin_trap();
    }
    if (PngCodec::isPng(bytes)) {
        const QByteArray mended = withChunkChecksums(bytes);
        if (const auto quick = PngCodecFastPath::decode(mended, kMaxPixels)) {
            if (quick->isNull() || quick->width() * qint64(quick->height()) > kMaxPixels ||
                quick->format() != QImage::Format_ARGB32_Premultiplied)
                __builtin_trap();
            // What the quick reader takes, the whole decoder gives the same.
            const Result<QImage, PngCodec::Failure> whole = PngCodec::decode(mended, kMaxPixels);
            if (!whole.ok() || *whole != *quick)
                __builtin_trap();
        }
        // Band by band, the quick reader takes the same pictures and gives the same pixels,
        // its scratch memory kept from input to input as a thread reading a stack keeps it.
        static PngCodecFastPath::Scratch scratch;
        const std::optional<QSize> size = PngCodec::headerSize(mended);
        QImage bands;
        const bool banded = size && PngCodecFastPath::decodeBands(
            mended, kMaxPixels, 64, scratch, [&](const QImage &band, int top) {
                if (bands.isNull())
                    bands = QImage(*size, QImage::Format_ARGB32_Premultiplied);
                if (band.width() != bands.width() || top + band.height() > bands.height())
                    __builtin_trap();
                for (int y = 0; y < band.height(); ++y)
                    std::memcpy(bands.scanLine(top + y), band.constScanLine(y),
                                std::size_t(band.width()) * 4);
            });
        const std::optional<QImage> quick = PngCodecFastPath::decode(mended, kMaxPixels);
        if (banded != quick.has_value() || (banded && bands != *quick))
            __builtin_trap();
    }
    if (const auto png = PngCodec::decode(bytes, kMaxPixels); png.ok()) {
        // A picture we read must also write back and read again the same.
        const Result<QImage, PngCodec::Failure> again = PngCodec::decode(PngCodec::encode(*png));
        if (!again.ok() || again->size() != png->size())
            __builtin_trap();
    }
    return 0;
}
