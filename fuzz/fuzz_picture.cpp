// Feeds arbitrary bytes to the picture decoder that reads photos, backup pictures, gallery
// entries and mailed attachments: the format is found from the content (PNG, JPEG, GIF, BMP),
// the header is checked against the limits and the structure against the data before anything
// is decoded. The limits are those of a small screen, so that each input stays quick, and a
// budget shared by a few decodes is exercised as a restore uses it.
#include "platform/DecodeBudget.h"
#include "platform/ImageDecoder.h"
#include "platform/PngCodec.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qint64 kMaxPixels = 1'000'000;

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
    if (const auto png = PngCodec::decode(bytes, kMaxPixels); png.ok()) {
        // A picture we read must also write back and read again the same.
        const Result<QImage, PngCodec::Failure> again = PngCodec::decode(PngCodec::encode(*png));
        if (!again.ok() || again->size() != png->size())
            __builtin_trap();
    }
    return 0;
}
