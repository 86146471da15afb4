#include "platform/PngCodecFastPath.h"

#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kChunkOverhead = 12; // length, type, checksum

struct ChunkView {
    const std::uint8_t *type = nullptr;
    const std::uint8_t *body = nullptr;
    std::uint32_t length = 0;
};

// The chunk at `at`, whose checksum matches; nothing when the data ends inside it, its length
// is beyond PNG's limit or the checksum is wrong.
std::optional<ChunkView> chunkAt(const std::uint8_t *data, std::size_t size, std::size_t at)
{
    if (size - at < kChunkOverhead)
        return std::nullopt;
    const auto length = qFromBigEndian<std::uint32_t>(data + at);
    if (length > 0x7fffffffU || size - at - kChunkOverhead < length)
        return std::nullopt;
    const std::uint8_t *type = data + at + 4;
    const auto stored = qFromBigEndian<std::uint32_t>(type + 4 + length);
    if (libdeflate_crc32(0, type, std::size_t(length) + 4) != stored)
        return std::nullopt;
    return ChunkView{type, type + 4, length};
}

bool isType(const ChunkView &chunk, const char *type)
{
    return std::memcmp(chunk.type, type, 4) == 0;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a));
    const int pb = std::abs(p - int(b));
    const int pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The "left" filter on 4-byte pixels, which the backup writes: a running sum of pixels, byte by
// byte. Four pixels at a time it is a prefix sum within the block plus the block before's last
// pixel, instead of a chain through every byte.
void unfilterSub4(std::uint8_t *row, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i carry = _mm_setzero_si128(); // the last pixel so far, in every lane
    for (; i + 16 <= n; i += 16) {
        auto *at = reinterpret_cast<__m128i *>(row + i);
        __m128i x = _mm_loadu_si128(at);
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, carry);
        _mm_storeu_si128(at, x);
        carry = _mm_shuffle_epi32(x, 0xff);
    }
#endif
    for (i = std::max<std::size_t>(i, 4); i < n; ++i)
        row[i] = std::uint8_t(row[i] + row[i - 4]);
}

// Undoes one row's filter in place; `above` is the previous row, already unfiltered (zeros for
// the first). False for a filter PNG does not have.
template <int Bpp>
bool unfilter(std::uint8_t filter, std::uint8_t *row, const std::uint8_t *above, std::size_t n)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        if constexpr (Bpp == 4) {
            unfilterSub4(row, n);
            return true;
        }
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = std::uint8_t(row[i] + row[i - Bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = std::uint8_t(row[i] + above[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < Bpp; ++i)
            row[i] = std::uint8_t(row[i] + (above[i] >> 1));
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = std::uint8_t(row[i] + ((unsigned(row[i - Bpp]) + above[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < Bpp; ++i)
            row[i] = std::uint8_t(row[i] + above[i]); // left and upper-left are zero
        for (std::size_t i = Bpp; i < n; ++i)
            row[i] = std::uint8_t(row[i] + paeth(row[i - Bpp], above[i], above[i - Bpp]));
        return true;
    default:
        return false;
    }
}

// Straight RGBA bytes into premultiplied ARGB32 with qPremultiply's rounding, which is exact
// and so also right for the opaque and the clear, without a branch. Four pixels at a time in
// 16-bit lanes where the processor has them (c * a and the rounding both fit in 16 bits), the
// alpha lane multiplied by 255, which leaves it as it is.
void rgbaToPremultiplied(const std::uint8_t *__restrict src, int width, QRgb *__restrict dst)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i half = _mm_set1_epi16(0x80);
    const auto premultiplyTwo = [&](__m128i rgba) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, 0xff), 0xff);
        alpha = _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLane);
        __m128i t = _mm_mullo_epi16(rgba, alpha);
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
        t = _mm_srli_epi16(t, 8);
        // Red, green, blue, alpha to blue, green, red, alpha.
        constexpr int swap = _MM_SHUFFLE(3, 0, 1, 2);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, swap), swap);
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + std::size_t(x) * 4));
        const __m128i lo = premultiplyTwo(_mm_unpacklo_epi8(v, zero));
        const __m128i hi = premultiplyTwo(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < width; ++x) {
        std::uint32_t v;
        std::memcpy(&v, src + std::size_t(x) * 4, 4);
        v = qFromLittleEndian(v); // red lowest, alpha highest
        const std::uint32_t a = v >> 24;
        std::uint32_t rb = (v & 0x00ff00ffU) * a;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffU) + 0x00800080U) >> 8) & 0x00ff00ffU;
        std::uint32_t g = ((v >> 8) & 0xffU) * a;
        g = (g + ((g >> 8) & 0xffU) + 0x80U) & 0xff00U;
        dst[x] = (a << 24) | ((rb & 0xffU) << 16) | g | (rb >> 16);
    }
}

void rgbToArgb(const std::uint8_t *__restrict src, int width, QRgb *__restrict dst)
{
    for (int x = 0; x < width; ++x, src += 3)
        dst[x] = 0xff000000U | (std::uint32_t(src[0]) << 16) | (std::uint32_t(src[1]) << 8) |
                 src[2];
}

// RGBA rows unpacked where they were inflated: row y's pixels move from y * (4w + 1) + 1 down to
// y * 4w, so the buffer becomes the picture with no second one. The previous row is kept
// unfiltered aside, as its place is overwritten by then; a piece of each row is copied out
// before it is converted, so that source and destination never overlap.
bool unpackRgbaInPlace(std::uint8_t *raw, int width, int height)
{
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<std::uint8_t> above(rowBytes, 0);
    constexpr int kPiece = 256;
    alignas(64) std::uint8_t piece[kPiece * 4];
    for (int y = 0; y < height; ++y) {
        std::uint8_t *line = raw + std::size_t(y) * (rowBytes + 1);
        std::uint8_t *row = line + 1;
        const std::uint8_t filter = line[0];
        if (!unfilter<4>(filter, row, above.data(), rowBytes))
            return false;
        // Only the filters that look up (up, average, Paeth) need the row above.
        if (y + 1 < height && row[rowBytes] >= 2)
            std::memcpy(above.data(), row, rowBytes);
        auto *out = reinterpret_cast<QRgb *>(raw + std::size_t(y) * rowBytes);
        for (int x = 0; x < width; x += kPiece) {
            const int n = std::min(kPiece, width - x);
            std::memcpy(piece, row + std::size_t(x) * 4, std::size_t(n) * 4);
            rgbaToPremultiplied(piece, n, out + x);
        }
    }
    return true;
}

bool unpackRgb(std::uint8_t *raw, int width, int height, QImage &image)
{
    const std::size_t rowBytes = std::size_t(width) * 3;
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    const std::uint8_t *above = zeros.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t *line = raw + std::size_t(y) * (rowBytes + 1);
        std::uint8_t *row = line + 1;
        if (!unfilter<3>(line[0], row, above, rowBytes))
            return false;
        rgbToArgb(row, width, reinterpret_cast<QRgb *>(image.scanLine(y)));
        above = row;
    }
    return true;
}

// What decode() and decodeBands() share: the header, and the image data inflated into raw.
struct Rows {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bpp = 0;
    std::size_t rawSize = 0; // the rows' bytes, filter bytes included

    std::size_t rowBytes() const { return std::size_t(width) * std::size_t(bpp); }
};

// The header, checked; false when the picture is not one for this reader. `compressed` is the
// image data, in one piece when it is in one IDAT, else joined into `joined`.
bool readHeader(const QByteArray &bytes, qint64 maxPixels, Rows &rows,
                std::unique_ptr<std::uint8_t[]> &joined, const std::uint8_t *&compressed,
                std::size_t &compressedSize)
{
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    if (size < kSignatureSize || std::memcmp(data, "\x89PNG\r\n\x1a\n", kSignatureSize) != 0)
        return false;

    const std::optional<ChunkView> ihdr = chunkAt(data, size, kSignatureSize);
    if (!ihdr || !isType(*ihdr, "IHDR") || ihdr->length != 13)
        return false;
    const auto width = qFromBigEndian<std::uint32_t>(ihdr->body);
    const auto height = qFromBigEndian<std::uint32_t>(ihdr->body + 4);
    const std::uint8_t depth = ihdr->body[8];
    const std::uint8_t colorType = ihdr->body[9];
    const std::uint8_t compression = ihdr->body[10];
    const std::uint8_t filterMethod = ihdr->body[11];
    const std::uint8_t interlace = ihdr->body[12];
    if (depth != 8 || (colorType != 6 && colorType != 2) || compression != 0 ||
        filterMethod != 0 || interlace != 0)
        return false;
    if (width == 0 || height == 0 || width > 0x7fffffffU || height > 0x7fffffffU ||
        qint64(width) * qint64(height) > maxPixels)
        return false;
    rows.width = width;
    rows.height = height;
    rows.bpp = colorType == 6 ? 4 : 3;
    rows.rawSize = std::size_t(height) * (rows.rowBytes() + 1);

    // The image data: every IDAT straight after the header, up to the first chunk that is not
    // one. What follows them is never looked at, as libpng never reads it either.
    std::vector<std::pair<const std::uint8_t *, std::size_t>> pieces;
    compressedSize = 0;
    std::size_t at = kSignatureSize + kChunkOverhead + 13;
    while (size - at >= 8 && std::memcmp(data + at + 4, "IDAT", 4) == 0) {
        const std::optional<ChunkView> idat = chunkAt(data, size, at);
        if (!idat)
            return false;
        if (idat->length > 0)
            pieces.emplace_back(idat->body, idat->length);
        compressedSize += idat->length;
        at += kChunkOverhead + idat->length;
    }
    if (pieces.empty())
        return false;

    compressed = pieces.front().first;
    if (pieces.size() > 1) {
        joined.reset(new (std::nothrow) std::uint8_t[compressedSize]);
        if (!joined)
            return false;
        std::size_t filled = 0;
        for (const auto &[piece, length] : pieces) {
            std::memcpy(joined.get() + filled, piece, length);
            filled += length;
        }
        compressed = joined.get();
    }
    return true;
}

// Exactly the rows' bytes: a stream that gives fewer or more is not one for this reader.
bool inflateRows(libdeflate_decompressor *inflater, const std::uint8_t *compressed,
                 std::size_t compressedSize, std::uint8_t *raw, std::size_t rawSize)
{
    return libdeflate_zlib_decompress(inflater, compressed, compressedSize, raw, rawSize,
                                      nullptr) == LIBDEFLATE_SUCCESS;
}

} // namespace

struct PngCodecFastPath::Scratch::Memory {
    std::unique_ptr<std::uint8_t[]> raw;
    std::size_t rawCapacity = 0;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater;
    std::vector<std::uint8_t> zeros; // the row above the first
    QImage band;
};

PngCodecFastPath::Scratch::Scratch() : m(std::make_unique<Memory>()) {}
PngCodecFastPath::Scratch::~Scratch() = default;

bool PngCodecFastPath::decodeBands(const QByteArray &data, qint64 maxPixels, int bandHeight,
                                   Scratch &scratch, const BandSink &sink)
{
    Rows rows;
    std::unique_ptr<std::uint8_t[]> joined;
    const std::uint8_t *compressed = nullptr;
    std::size_t compressedSize = 0;
    if (!readHeader(data, maxPixels, rows, joined, compressed, compressedSize))
        return false;
    Scratch::Memory &m = *scratch.m;
    if (m.rawCapacity < rows.rawSize) {
        m.raw.reset();
        m.rawCapacity = 0;
        m.raw.reset(new (std::nothrow) std::uint8_t[rows.rawSize]);
        if (!m.raw)
            return false;
        m.rawCapacity = rows.rawSize;
    }
    if (!m.inflater)
        m.inflater.reset(libdeflate_alloc_decompressor());
    if (!m.inflater ||
        !inflateRows(m.inflater.get(), compressed, compressedSize, m.raw.get(), rows.rawSize))
        return false;
    joined.reset();

    const int width = int(rows.width);
    const int height = int(rows.height);
    bandHeight = std::clamp(bandHeight, 1, height);
    if (m.band.width() != width || m.band.height() < bandHeight) {
        m.band = QImage();
        m.band = QImage(width, bandHeight, QImage::Format_ARGB32_Premultiplied);
        if (m.band.isNull())
            return false;
    }
    const std::size_t rowBytes = rows.rowBytes();
    if (m.zeros.size() < rowBytes)
        m.zeros.assign(rowBytes, 0);
    // Rows are unfiltered where they were inflated, each below one already unfiltered there,
    // and converted into the band.
    const std::uint8_t *above = m.zeros.data();
    for (int top = 0; top < height; top += bandHeight) {
        const int count = std::min(bandHeight, height - top);
        for (int y = top; y < top + count; ++y) {
            std::uint8_t *line = m.raw.get() + std::size_t(y) * (rowBytes + 1);
            std::uint8_t *row = line + 1;
            auto *out = reinterpret_cast<QRgb *>(m.band.scanLine(y - top));
            if (rows.bpp == 4) {
                if (!unfilter<4>(line[0], row, above, rowBytes))
                    return false;
                rgbaToPremultiplied(row, width, out);
            } else {
                if (!unfilter<3>(line[0], row, above, rowBytes))
                    return false;
                rgbToArgb(row, width, out);
            }
            above = row;
        }
        const QImage band(m.band.constBits(), width, count, m.band.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        sink(band, top);
    }
    return true;
}

std::optional<QImage> PngCodecFastPath::decode(const QByteArray &bytes, qint64 maxPixels)
{
    Rows rows;
    std::unique_ptr<std::uint8_t[]> joined;
    const std::uint8_t *compressed = nullptr;
    std::size_t compressedSize = 0;
    if (!readHeader(bytes, maxPixels, rows, joined, compressed, compressedSize))
        return std::nullopt;
    const auto width = rows.width;
    const auto height = rows.height;
    const std::size_t rawSize = rows.rawSize;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> raw(
        static_cast<std::uint8_t *>(std::malloc(rawSize)), &std::free);
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(
        libdeflate_alloc_decompressor());
    if (!raw || !inflater)
        return std::nullopt;
    if (!inflateRows(inflater.get(), compressed, compressedSize, raw.get(), rawSize))
        return std::nullopt;
    joined.reset();

    if (rows.bpp == 3) {
        QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || !unpackRgb(raw.get(), int(width), int(height), image))
            return std::nullopt;
        return image;
    }
    if (!unpackRgbaInPlace(raw.get(), int(width), int(height)))
        return std::nullopt;
    QImage image(raw.get(), int(width), int(height), qsizetype(width) * 4,
                 QImage::Format_ARGB32_Premultiplied, &std::free, raw.get());
    if (image.isNull())
        return std::nullopt;
    raw.release();
    return image;
}
