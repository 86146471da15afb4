#include "platform/PngCodec.h"
#include "platform/PngCodecFastPath.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Failure = PngCodec::Failure;

QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    out.append(type, 4).append(data);
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(out.constData() + 4),
                                   uInt(data.size() + 4)));
    QByteArray tail(4, '\0');
    qToBigEndian(crc, tail.data());
    return out + tail;
}

QByteArray zlibOf(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row filtered the way a PNG writer does: the filter byte, then each byte less its
// prediction from the bytes to its left and above.
QByteArray filtered(int filter, const QByteArray &row, const QByteArray &above, int bpp)
{
    QByteArray out(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int x = quint8(row[i]);
        const int a = i >= bpp ? quint8(row[i - bpp]) : 0;
        const int b = quint8(above[i]);
        const int c = i >= bpp ? quint8(above[i - bpp]) : 0;
        const int predicted = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? paeth(a, b, c)
                                            : 0;
        out.append(char((x - predicted) & 0xff));
    }
    return out;
}

// A picture of every kind of pixel: opaque, clear, and every alpha in between, in colours that
// change from pixel to pixel so that each filter predicts something.
struct Picture {
    int width = 7;
    int height = 5;
    int bpp = 4; // 4: RGBA, 3: RGB
    QByteArray rows; // straight, unfiltered

    Picture(int w, int h, int bytesPerPixel) : width(w), height(h), bpp(bytesPerPixel)
    {
        rows.resize(qsizetype(w) * h * bpp);
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = char((i * 37 + (i / 11) * 101) & 0xff);
    }
    QByteArray row(int y) const { return rows.mid(qsizetype(y) * width * bpp, width * bpp); }
    QRgb pixel(int x, int y) const
    {
        const auto *p = reinterpret_cast<const quint8 *>(rows.constData()) +
                        (qsizetype(y) * width + x) * bpp;
        return qPremultiply(qRgba(p[0], p[1], p[2], bpp == 4 ? p[3] : 255));
    }
};

// The rows' compressed stream: row y with filter filters[y % filters.size()].
QByteArray stream(const Picture &p, const std::vector<int> &filters)
{
    QByteArray raw;
    QByteArray above(p.width * p.bpp, '\0');
    for (int y = 0; y < p.height; ++y) {
        raw += filtered(filters[size_t(y) % filters.size()], p.row(y), above, p.bpp);
        above = p.row(y);
    }
    return raw;
}

QByteArray header(quint32 width, quint32 height, int colorType = 6, int depth = 8,
                  int interlace = 0)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colorType);
    ihdr[12] = char(interlace);
    return chunk("IHDR", ihdr);
}

// A whole PNG from the compressed stream, cut into IDAT chunks of at most `piece` bytes.
QByteArray png(const QByteArray &ihdr, const QByteArray &compressed, int piece = 1 << 20)
{
    QByteArray out = QByteArrayLiteral("\x89PNG\r\n\x1a\n") + ihdr;
    for (qsizetype at = 0; at < compressed.size(); at += piece)
        out += chunk("IDAT", compressed.mid(at, piece));
    return out + chunk("IEND", {});
}

QByteArray pngOf(const Picture &p, const std::vector<int> &filters, int piece = 1 << 20)
{
    return png(header(quint32(p.width), quint32(p.height), p.bpp == 4 ? 6 : 2),
               zlibOf(stream(p, filters)), piece);
}

void expectPixels(const QImage &image, const Picture &p)
{
    ASSERT_EQ(image.size(), QSize(p.width, p.height));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_EQ(image.pixel(x, y), p.pixel(x, y)) << x << ", " << y;
}

// The picture decodeBands() gives, its bands put together, with one scratch for every call as
// a thread decoding a stack has; nothing when it refuses. Each band must start where the last
// ended and be bandHeight rows but at the bottom.
std::optional<QImage> fromBands(const QByteArray &data, qint64 maxPixels, int bandHeight)
{
    static PngCodecFastPath::Scratch scratch;
    QImage whole;
    int next = 0;
    const bool read = PngCodecFastPath::decodeBands(
        data, maxPixels, bandHeight, scratch, [&](const QImage &band, int top) {
            const QSize size = PngCodec::headerSize(data).value_or(QSize());
            if (whole.isNull())
                whole = QImage(size, QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(top, next);
            EXPECT_EQ(band.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(band.size(), QSize(size.width(), std::min(bandHeight, size.height() - top)));
            for (int y = 0; y < band.height(); ++y)
                std::memcpy(whole.scanLine(top + y), band.constScanLine(y),
                            size_t(band.width()) * 4);
            next = top + band.height();
        });
    if (!read)
        return std::nullopt;
    EXPECT_EQ(next, whole.height());
    return whole;
}

} // namespace

// Every filter, alone and mixed row by row, in both pixel layouts and with the stream cut into
// many chunks, some of them empty: the fast reader takes them all and gives the pixels.
TEST(PngCodec, TheFastReaderUnfiltersEveryFilterOfBothLayouts)
{
    const std::vector<std::vector<int>> filterRuns{{0}, {1}, {2}, {3}, {4}, {4, 3, 2, 1, 0}};
    for (int bpp : {4, 3}) {
        const Picture p(7, 5, bpp);
        for (const auto &filters : filterRuns) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " filter " << filters[0]);
            const QByteArray data = pngOf(p, filters);
            const std::optional<QImage> fast = PngCodecFastPath::decode(data, PngCodec::MaxPixels);
            ASSERT_TRUE(fast.has_value());
            expectPixels(*fast, p);
            for (int bandHeight : {1, 2, 5, 64}) {
                const std::optional<QImage> bands = fromBands(data, PngCodec::MaxPixels, bandHeight);
                ASSERT_TRUE(bands.has_value());
                expectPixels(*bands, p);
            }
            const auto decoded = PngCodec::decode(data);
            ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
            expectPixels(*decoded, p);
        }
    }
    // IDAT pieces of 3 bytes, and an empty IDAT in the middle.
    const Picture p(7, 5, 4);
    QByteArray pieces = pngOf(p, {4, 1}, 3);
    pieces.insert(pieces.indexOf("IDAT") - 4, chunk("IDAT", {}));
    ASSERT_TRUE(PngCodecFastPath::decode(pieces, PngCodec::MaxPixels).has_value());
    expectPixels(*PngCodec::decode(pieces), p);
}

// What the backup writes comes back through the fast reader exactly as it went in, as it does
// through libpng: every alpha (premultiplied in memory), a clear row after painted ones, noise
// that deflate cannot shrink (the stream outgrows its first buffer), and a stroke's one-colour
// inside, which the writer's row filter turns into runs of zeros that take next to nothing.
TEST(PngCodec, WhatTheWriterWritesTheFastReaderReadsBack)
{
    QImage alphas(256, 3, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 256; ++x) {
        alphas.setPixel(x, 0, qPremultiply(qRgba(255, 128, 7, x)));
        alphas.setPixel(x, 1, qPremultiply(qRgba(x, 255 - x, (x * 7) & 0xff, 255 - x)));
        alphas.setPixel(x, 2, 0);
    }
    QImage noise(301, 200, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525U + 1013904223U;
            noise.setPixel(x, y, qPremultiply(QRgb(seed)));
        }
    QImage inside(1000, 100, QImage::Format_ARGB32_Premultiplied);
    inside.fill(qPremultiply(qRgba(30, 140, 220, 89)));

    for (const QImage &image : {alphas, noise, inside}) {
        SCOPED_TRACE(testing::Message() << image.width() << " x " << image.height());
        const QByteArray data = PngCodec::encode(image);
        const std::optional<QImage> fast = PngCodecFastPath::decode(data, PngCodec::MaxPixels);
        ASSERT_TRUE(fast.has_value());
        const auto decoded = PngCodec::decode(data);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        EXPECT_EQ(*fast, *decoded);
        EXPECT_EQ(*fast, image);
        // Other programs read what we write: Qt's own PNG reader, with nothing of ours between.
        EXPECT_EQ(QImage::fromData(data, "PNG").convertToFormat(image.format()), image);
        EXPECT_EQ(PngCodec::decode(PngCodec::encode(image, 6)).value(), image);
    }
    EXPECT_LT(PngCodec::encode(inside).size(), 4000); // of 400 000 bytes of pixels
}

// Every channel value under every alpha, through the fast reader's own premultiplication, and
// the filters across rows of differing filters.
TEST(PngCodec, TheFastReaderPremultipliesEveryValueAsQtDoes)
{
    Picture p(256, 256, 4);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            char *px = p.rows.data() + (a * 256 + c) * 4;
            px[0] = char(c);
            px[1] = char(255 - c);
            px[2] = char(c ^ a);
            px[3] = char(a);
        }
    // The "left" filter unfilters several pixels at a time: alone, and before rows that look up.
    for (const std::vector<int> &filters :
         {std::vector<int>{0}, {2, 0, 4, 0, 3}, {1}, {1, 2, 1, 4, 1, 3}}) {
        const std::optional<QImage> fast =
            PngCodecFastPath::decode(pngOf(p, filters), PngCodec::MaxPixels);
        ASSERT_TRUE(fast.has_value());
        expectPixels(*fast, p);
        const std::optional<QImage> bands = fromBands(pngOf(p, filters), PngCodec::MaxPixels, 64);
        ASSERT_TRUE(bands.has_value());
        expectPixels(*bands, p);
    }
}

// Hostile or unusual pictures: the fast reader leaves each of them to libpng, so the outcome is
// the one libpng gives, refusals and all.
TEST(PngCodec, HostilePicturesAreRefusedAsLibpngRefusesThem)
{
    const Picture p(7, 5, 4);
    const QByteArray rows = stream(p, {0, 4});
    const QByteArray good = pngOf(p, {0, 4});
    const QByteArray ihdr = header(7, 5);
    const qsizetype idat = good.indexOf("IDAT");

    QByteArray wrongCrc = good;
    wrongCrc[idat + 6] = char(wrongCrc[idat + 6] ^ 0x40);
    QByteArray badFilter = rows;
    badFilter[(7 * 4 + 1) * 2] = 5;
    QByteArray badAdler = zlibOf(rows);
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
    QByteArray twoIhdr = good;
    twoIhdr.insert(idat - 4, ihdr);
    QByteArray text = good;
    text.insert(idat - 4, chunk("tEXt", "a\0b"));

    struct Case {
        const char *name;
        QByteArray data;
        Failure expected;
        qint64 maxPixels = PngCodec::MaxPixels;
    };
    const std::vector<Case> cases{
        {"file ends inside the IDAT", good.left(idat + 10), Failure::Incomplete},
        {"file ends after the header", good.left(33), Failure::Incomplete},
        {"stream holds too few rows", png(ihdr, zlibOf(rows.left(rows.size() - 9))),
         Failure::Damaged},
        {"wrong IDAT checksum", wrongCrc, Failure::Damaged},
        {"unknown filter", png(ihdr, zlibOf(badFilter)), Failure::Damaged},
        {"header larger than the rows", png(header(7, 9), zlibOf(rows)), Failure::Damaged},
        {"header wider than the rows", png(header(9, 5), zlibOf(rows)), Failure::Damaged},
        {"not a zlib stream", png(ihdr, rows), Failure::Damaged},
        {"stream's checksum wrong", png(ihdr, badAdler), Failure::Damaged},
        {"more pixels than allowed", good, Failure::TooLarge, 34},
        {"zero width", png(header(0, 5), zlibOf(rows)), Failure::Damaged},
        {"two headers", twoIhdr, Failure::Damaged},
        // Data past the rows is never read: these decode, as they always have.
        {"more rows than the header", png(header(7, 3), zlibOf(rows)), Failure::None},
        {"a text chunk", text, Failure::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = PngCodec::decode(c.data, c.maxPixels);
        EXPECT_EQ(decoded.kind(), c.expected) << (decoded.ok() ? "" : decoded.error().toStdString());
        const std::optional<QImage> fast = PngCodecFastPath::decode(c.data, c.maxPixels);
        if (c.expected == Failure::None && fast)
            EXPECT_EQ(*fast, *decoded);
        else
            EXPECT_FALSE(fast.has_value());
        // Band by band, the same picture or the same refusal; a bad filter shows only after
        // the bands above it have gone out.
        EXPECT_EQ(fromBands(c.data, c.maxPixels, 1), fast);
    }
}

// Pictures of other forms still decode, through libpng.
TEST(PngCodec, OtherFormsAreLeftToLibpng)
{
    const Picture p(7, 5, 4);
    const QByteArray rows = stream(p, {0});
    QByteArray interlaced = png(header(7, 5, 6, 8, 1), zlibOf(rows));
    QByteArray grey = png(header(7, 5, 0, 8), zlibOf(QByteArray(5 * 8, '\0')));
    for (const QByteArray &data : {interlaced, grey})
        EXPECT_FALSE(PngCodecFastPath::decode(data, PngCodec::MaxPixels).has_value());
    const auto greyImage = PngCodec::decode(grey);
    ASSERT_TRUE(greyImage.ok());
    EXPECT_EQ(greyImage->pixel(3, 3), qRgb(0, 0, 0));
}
