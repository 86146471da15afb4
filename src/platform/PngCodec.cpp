#include "platform/PngCodec.h"

#include "platform/PngCodecFastPath.h"

#include <QtEndian>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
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

namespace {

struct Source {
    const unsigned char *data;
    std::size_t size;
    std::size_t position = 0;
};

struct ReadError {
    PngCodec::Failure failure = PngCodec::Failure::Damaged;
    QString message;
};

void readData(png_structp png, png_bytep out, png_size_t length)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        static_cast<ReadError *>(png_get_error_ptr(png))->failure = PngCodec::Failure::Incomplete;
        png_error(png, "the picture's data ends before the picture does");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    static_cast<ReadError *>(png_get_error_ptr(png))->message = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Ancillary chunks whose content is compressed or unbounded, and which a painting never needs:
// libpng skips them without inflating them.
constexpr png_byte kSkippedChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0,
                                       'i', 'T', 'X', 't', 0, 'i', 'C', 'C', 'P', 0,
                                       's', 'P', 'L', 'T', 0, 'e', 'X', 'I', 'f', 0};

// Everything that runs after setjmp lives here, so that the caller's locals stay determinate
// after a longjmp. The image is allocated only once the header is known to fit.
bool readPicture(png_structp png, png_infop info, qint64 maxPixels, QImage &image,
                 ReadError &error)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || qint64(width) * qint64(height) > maxPixels) {
        error.failure = PngCodec::Failure::TooLarge;
        error.message = QStringLiteral("the picture (%1 × %2 pixels) is too large")
                            .arg(width)
                            .arg(height);
        return false;
    }
    // Every form PNG stores becomes 8-bit blue, green, red, alpha: ARGB32 in memory.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        error.message = QStringLiteral("unexpected row layout");
        return false;
    }
    image = QImage(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull()) {
        error.failure = PngCodec::Failure::TooLarge;
        error.message = QStringLiteral("not enough memory for the picture");
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < int(height); ++y)
            png_read_row(png, image.scanLine(y), nullptr);
    // No png_read_end: what follows the last row (more compressed data, chunks after it) is
    // never read, let alone inflated.
    return true;
}

} // namespace

bool PngCodec::isPng(const QByteArray &data)
{
    return data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

std::optional<QSize> PngCodec::headerSize(const QByteArray &data)
{
    if (data.size() < 24 || !isPng(data) || data.mid(12, 4) != "IHDR")
        return std::nullopt;
    const auto width = qFromBigEndian<std::uint32_t>(data.constData() + 16);
    const auto height = qFromBigEndian<std::uint32_t>(data.constData() + 20);
    // PNG's own limit: larger numbers are no size at all.
    if (width > 0x7fffffffU || height > 0x7fffffffU)
        return QSize(0, 0);
    return QSize(int(width), int(height));
}

Result<QImage, PngCodec::Failure> PngCodec::decode(const QByteArray &data, qint64 maxPixels)
{
    if (!isPng(data))
        return fail(Failure::NotAPng, QStringLiteral("not a PNG picture"));
    // The app's own pictures take the quick way; everything else, and every refusal, is
    // libpng's.
    if (std::optional<QImage> quick = PngCodecFastPath::decode(data, maxPixels))
        return *std::move(quick);
    ReadError error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    if (!png)
        return fail(Failure::TooLarge, QStringLiteral("not enough memory to read the picture"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail(Failure::TooLarge, QStringLiteral("not enough memory to read the picture"));
    }
    Source source{reinterpret_cast<const unsigned char *>(data.constData()),
                  std::size_t(data.size())};
    png_set_read_fn(png, &source, readData);
    const auto side = png_uint_32(std::clamp<qint64>(maxPixels, 1, 0x7fffffff));
    png_set_user_limits(png, side, side);
    png_set_chunk_cache_max(png, 32);
    png_set_chunk_malloc_max(png, 1 << 20);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                int(sizeof kSkippedChunks / 5));
    QImage image;
    const bool read = readPicture(png, info, maxPixels, image, error);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return fail(error.failure == Failure::None ? Failure::Damaged : error.failure,
                    error.message.isEmpty() ? QStringLiteral("the picture does not decode")
                                            : error.message);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(Failure::TooLarge, QStringLiteral("not enough memory for the picture"));
    return image;
}
