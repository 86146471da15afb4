#include "platform/PngCodec.h"

#include <QBuffer>
#include <QImageReader>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace {

struct Sink {
    QByteArray *out;
};

void writeData(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
}

void flushData(png_structp) {}

// Un-premultiplies one row of premultiplied ARGB32 into RGBA bytes.
void toStraightRgba(const QRgb *src, int width, unsigned char *dst)
{
    for (int x = 0; x < width; ++x) {
        const QRgb p = src[x];
        const unsigned a = qAlpha(p);
        if (a == 255) {
            dst[0] = static_cast<unsigned char>(qRed(p));
            dst[1] = static_cast<unsigned char>(qGreen(p));
            dst[2] = static_cast<unsigned char>(qBlue(p));
        } else if (a == 0) {
            dst[0] = dst[1] = dst[2] = 0;
        } else {
            dst[0] = static_cast<unsigned char>((qRed(p) * 255 + a / 2) / a);
            dst[1] = static_cast<unsigned char>((qGreen(p) * 255 + a / 2) / a);
            dst[2] = static_cast<unsigned char>((qBlue(p) * 255 + a / 2) / a);
        }
        dst[3] = static_cast<unsigned char>(a);
        dst += 4;
    }
}

// Kept out of encode() so that no local changed after setjmp lives in its frame.
void writeRows(png_structp png, const QImage &src)
{
    const int width = src.width();
    std::vector<unsigned char> row(static_cast<size_t>(width) * 4);
    // Layers are mostly empty: a transparent row needs no conversion, only zeros.
    bool rowIsZero = false;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        if (std::all_of(line, line + width, [](QRgb p) { return p == 0; })) {
            if (!rowIsZero)
                std::fill(row.begin(), row.end(), 0);
            rowIsZero = true;
        } else {
            toStraightRgba(line, width, row.data());
            rowIsZero = false;
        }
        png_write_row(png, row.data());
    }
}

} // namespace

QByteArray PngCodec::encode(const QImage &image, int compressionLevel)
{
    if (image.isNull())
        return {};
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = src.width();
    const int height = src.height();

    QByteArray out;
    out.reserve(width * height / 4 + 1024);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    Sink sink{&out};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    png_set_compression_level(png, compressionLevel);
    // Run-length matching is several times faster than the default search on layers that are
    // mostly transparent, and compresses their empty runs just as well.
    if (compressionLevel <= 1)
        png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    writeRows(png, src);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Result<QImage> PngCodec::decode(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid())
        return fail(QStringLiteral("not a PNG picture"));
    if (qint64(size.width()) * size.height() > MaxPixels)
        return fail(QStringLiteral("picture of %1 x %2 pixels is too large")
                        .arg(size.width())
                        .arg(size.height()));
    QImage image;
    if (!reader.read(&image))
        return fail(reader.errorString());
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(QStringLiteral("not enough memory for the picture"));
    return image;
}
