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

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Well under PNG's limit of 2^31 - 1 bytes per chunk; a stroke's picture takes one.
constexpr std::size_t kMaxIdatBytes = std::size_t(1) << 30;

// Un-premultiplies one row of premultiplied ARGB32 into straight RGBA bytes, "left"-filtered
// when Left: each pixel less the one before it, byte by byte. The inside of a stroke is one
// colour, which the filter turns into runs of zeros: the stream is then smaller and inflates
// several times faster than the unfiltered pixels, which run-length deflate keeps nearly all as
// literals.
template <bool Left>
void toStraightRgba(const QRgb *src, int width, unsigned char *dst)
{
    [[maybe_unused]] std::uint32_t before = 0; // straight RGBA of the pixel to the left
    for (int x = 0; x < width; ++x) {
        const QRgb p = src[x];
        const unsigned a = qAlpha(p);
        unsigned r = 0, g = 0, b = 0;
        if (a == 255) {
            r = unsigned(qRed(p));
            g = unsigned(qGreen(p));
            b = unsigned(qBlue(p));
        } else if (a != 0) {
            r = (unsigned(qRed(p)) * 255 + a / 2) / a;
            g = (unsigned(qGreen(p)) * 255 + a / 2) / a;
            b = (unsigned(qBlue(p)) * 255 + a / 2) / a;
        }
        const std::uint32_t straight = r | (g << 8) | (b << 16) | (std::uint32_t(a) << 24);
        if constexpr (Left) {
            // Four byte-wise subtractions in one word, no borrow between the bytes.
            const std::uint32_t difference = ((straight | 0x80808080U) - (before & 0x7f7f7f7fU)) ^
                                             ((straight ^ ~before) & 0x80808080U);
            qToLittleEndian(difference, dst);
            before = straight;
        } else {
            qToLittleEndian(straight, dst);
        }
        dst += 4;
    }
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &body)
{
    char length[4];
    qToBigEndian(std::uint32_t(body.size()), length);
    const qsizetype typeAt = out.size() + 4;
    out.append(length, 4).append(type, 4).append(body);
    char crc[4];
    qToBigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + typeAt),
                                     uInt(body.size() + 4))),
                 crc);
    out.append(crc, 4);
}

// Deflates the rows into IDAT chunks appended to out; false when zlib fails.
bool appendImageData(QByteArray &out, const QImage &src, z_stream &z, bool left)
{
    const int width = src.width();
    const std::size_t rowBytes = std::size_t(width) * 4 + 1;
    std::vector<unsigned char> row(rowBytes, 0);
    row[0] = left ? 1 : 0; // the one filter of every row
    // Layers are mostly empty: a transparent row needs no conversion, only zeros.
    bool rowIsZero = true;

    qsizetype chunkAt = -1; // where the open IDAT chunk's length is
    const auto closeChunk = [&] {
        const qsizetype typeAt = chunkAt + 4;
        const auto length = std::uint32_t(out.size() - typeAt - 4);
        qToBigEndian(length, out.data() + chunkAt);
        char crc[4];
        qToBigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + typeAt),
                                         uInt(length + 4))),
                     crc);
        out.append(crc, 4);
        chunkAt = -1;
    };
    // Runs deflate over what is in z's input, growing out as it fills; finishing also flushes.
    const auto pump = [&](int flush) {
        for (;;) {
            if (chunkAt < 0) {
                chunkAt = out.size();
                out.append("\0\0\0\0IDAT", 8);
            }
            const std::size_t inChunk = std::size_t(out.size() - chunkAt - 8);
            if (inChunk >= kMaxIdatBytes) {
                closeChunk();
                continue;
            }
            std::size_t room = std::max<std::size_t>(std::size_t(out.size()) / 2, 64 * 1024);
            room = std::min(room, kMaxIdatBytes - inChunk);
            const qsizetype filled = out.size();
            out.resize(filled + qsizetype(room));
            z.next_out = reinterpret_cast<Bytef *>(out.data() + filled);
            z.avail_out = uInt(room);
            const int result = deflate(&z, flush);
            out.resize(out.size() - qsizetype(z.avail_out));
            if (result == Z_STREAM_END)
                return true;
            // Without flushing, no progress only means all the input is taken.
            if (result != Z_OK && !(result == Z_BUF_ERROR && flush == Z_NO_FLUSH))
                return false;
            if (flush == Z_NO_FLUSH && z.avail_out != 0)
                return true;
        }
    };
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        if (std::all_of(line, line + width, [](QRgb p) { return p == 0; })) {
            if (!rowIsZero)
                std::fill(row.begin() + 1, row.end(), 0);
            rowIsZero = true;
        } else {
            if (left)
                toStraightRgba<true>(line, width, row.data() + 1);
            else
                toStraightRgba<false>(line, width, row.data() + 1);
            rowIsZero = false;
        }
        z.next_in = row.data();
        z.avail_in = uInt(rowBytes);
        if (!pump(Z_NO_FLUSH))
            return false;
    }
    if (!pump(Z_FINISH))
        return false;
    closeChunk();
    return true;
}

} // namespace

QByteArray PngCodec::encode(const QImage &image, int compressionLevel)
{
    if (image.isNull())
        return {};
    const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull())
        return {};

    z_stream z{};
    // Run-length matching is several times faster than the default search on layers that are
    // mostly transparent, and compresses their empty runs (and the filtered inside of strokes)
    // just as well.
    const int strategy = compressionLevel <= 1 ? Z_RLE : Z_DEFAULT_STRATEGY;
    if (deflateInit2(&z, compressionLevel, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return {};

    QByteArray out;
    out.reserve(src.width() * src.height() / 8 + 1024);
    out.append(kSignature, 8);
    QByteArray header(13, '\0');
    qToBigEndian(std::uint32_t(src.width()), header.data());
    qToBigEndian(std::uint32_t(src.height()), header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA; compression, filter method and interlace are all 0
    appendChunk(out, "IHDR", header);
    // The slower levels search matches far enough to find repeated pixels themselves, and
    // filtered rows only slow their search down (twice as long on a photo).
    const bool written = appendImageData(out, src, z, compressionLevel <= 1);
    deflateEnd(&z);
    if (!written)
        return {};
    appendChunk(out, "IEND", {});
    out.squeeze();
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
