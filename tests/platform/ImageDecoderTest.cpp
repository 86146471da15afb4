#include "platform/DecodeBudget.h"
#include "platform/ImageDecoder.h"
#include "platform/PngCodec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <zlib.h>

namespace {

using Failure = ImageDecoder::Failure;

// Red above, blue below, with a half-transparent green square in the middle.
QImage sample(QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(0, 15, 40, 15, Qt::blue);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(15, 10, 10, 10, QColor(0, 255, 0, 128));
    painter.end();
    return image.convertToFormat(format);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk.append(type, 4).append(data);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4),
                                      uInt(data.size() + 4)));
    QByteArray tail(4, '\0');
    qToBigEndian(crc, tail.data());
    return chunk + tail;
}

QByteArray zlibCompressed(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
    out.resize(qsizetype(size));
    return out;
}

// A 1 x 1 opaque white RGBA PNG whose pixel stream goes on for `extra` bytes past its one row,
// with an extra compressed text chunk of `text` bytes before it.
QByteArray pngWithExcess(qsizetype extra, qsizetype text)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(quint32(1), ihdr.data());
    qToBigEndian(quint32(1), ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = 6;
    QByteArray rows("\0\xff\xff\xff\xff", 5);
    rows.append(QByteArray(extra, '\0'));
    QByteArray ztxt("Comment\0\0", 9);
    ztxt.append(zlibCompressed(QByteArray(text, 'a')));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("zTXt", ztxt) +
           pngChunk("IDAT", zlibCompressed(rows)) + pngChunk("IEND", QByteArray());
}

// A BMP header of 8-bit indices with two colours, followed by `pixels`; run-length encoded
// when rle is set.
QByteArray bmp(qint32 width, qint32 height, const QByteArray &pixels, bool rle)
{
    QByteArray header(54 + 8, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, header.data() + at); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(header.size() + pixels.size()));
    put32(10, quint32(header.size()));
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 8);
    put32(30, rle ? 1 : 0);
    put32(46, 2);
    put32(54, 0x00ff0000); // red
    put32(58, 0x000000ff); // blue
    return header + pixels;
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8 && std::abs(qAlpha(a) - qAlpha(b)) <= 8;
}

} // namespace

// Every form a PNG stores its pixels in comes out as the same premultiplied picture Qt's own
// reader makes of it.
TEST(ImageDecoder, PngOfEveryPixelFormDecodesAsQtReadsIt)
{
    const struct {
        const char *name;
        QImage image;
    } forms[] = {
        {"RGBA", sample()},
        {"RGB", sample(QImage::Format_RGB32)},
        {"palette", sample().convertToFormat(QImage::Format_Indexed8)},
        {"grey", sample(QImage::Format_Grayscale8)},
        {"16-bit grey", sample(QImage::Format_Grayscale16)},
        {"16-bit RGBA", sample(QImage::Format_RGBA64)},
        {"one bit", sample().convertToFormat(QImage::Format_Mono)},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        const QByteArray png = encoded(form.image, "png");
        const Result<QImage, Failure> decoded = ImageDecoder::read(png);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        ASSERT_EQ(decoded->format(), QImage::Format_ARGB32_Premultiplied);
        QImage expected = QImage::fromData(png).convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(decoded->size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_TRUE(near(decoded->pixel(x, y), expected.pixel(x, y)))
                    << x << ", " << y << ": " << std::hex << decoded->pixel(x, y) << " for "
                    << expected.pixel(x, y);
    }
}

// Pictures cut short, or whose header promises more than the file holds, are refused as
// incomplete before a decoder fills the missing part with grey; whole ones of the same formats
// decode.
TEST(ImageDecoder, APictureThatEndsBeforeItsHeaderSaysIsIncomplete)
{
    const QByteArray png = encoded(sample(), "png");
    const QByteArray jpeg = encoded(sample(QImage::Format_RGB32), "jpeg");
    const QByteArray gif = [] {
        // Qt writes no GIF: one of 2 x 1 pixels, its colour table and its one image.
        return QByteArray("GIF89a\x02\x00\x01\x00\x80\x00\x00"
                          "\xff\x00\x00\x00\x00\xff"
                          "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00"
                          "\x02\x02\x44\x0a\x00\x3b",
                          35);
    }();
    const QByteArray bmpFile = encoded(sample(QImage::Format_RGB32), "bmp");
    // Two rows of two pixels in runs: red red, blue blue, then the end of the picture.
    const QByteArray runs("\x02\x00\x00\x00\x02\x01\x00\x01", 8);
    const struct {
        const char *name;
        QByteArray data;
        Failure failure;
    } cases[] = {
        {"whole PNG", png, Failure::None},
        {"whole JPEG", jpeg, Failure::None},
        {"whole GIF", gif, Failure::None},
        {"whole BMP", bmpFile, Failure::None},
        {"whole run-length BMP", bmp(2, 2, runs, true), Failure::None},
        {"PNG cut in half", png.left(png.size() / 2), Failure::Incomplete},
        {"PNG without its end chunk", png.left(png.size() - 12), Failure::None},
        {"JPEG cut in half", jpeg.left(jpeg.size() / 2), Failure::Incomplete},
        {"JPEG without its end marker", jpeg.left(jpeg.size() - 2), Failure::Incomplete},
        {"JPEG of its header only", jpeg.left(200), Failure::Incomplete},
        {"JPEG with bytes after its end", jpeg + QByteArray(100, 'x'), Failure::None},
        {"GIF without its trailer", gif.left(gif.size() - 1), Failure::Incomplete},
        {"GIF cut in its image", gif.left(gif.size() - 4), Failure::Incomplete},
        {"BMP cut in half", bmpFile.left(bmpFile.size() / 2), Failure::Incomplete},
        {"BMP of 154 bytes claiming 8000 x 5000", bmp(8000, 5000, QByteArray(92, '\0'), false),
         Failure::Incomplete},
        {"run-length BMP without its end", bmp(2, 2, runs.left(6), true), Failure::Incomplete},
        {"run-length BMP whose literal runs past the end",
         bmp(2, 2, QByteArray("\x00\x40\x01", 3), true), Failure::Incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QImage, Failure> decoded = ImageDecoder::read(c.data);
        EXPECT_EQ(decoded.kind(), c.failure) << decoded.error().toStdString();
        if (decoded.ok()) {
            EXPECT_FALSE(decoded->isNull());
        }
    }
    // Header numbers whose rows overflow any arithmetic are refused, not multiplied.
    EXPECT_FALSE(ImageDecoder::read(bmp(qint32(0x90000002), 2, QByteArray(16, '\0'), false)).ok());
    // A GIF whose screen has no height but whose frame does: the reader makes a picture of
    // 57088 x 30 pixels from a header that states none, and the bound holds for that picture.
    const QByteArray wideGif("GIF89a\x00\xdf\x00\x00\x00\x00\xff"
                             "\x2c\x24\x00\x00\x00\x0f\x00\x1e\x00\x00\x00\x00\x3b",
                             26);
    const Result<QImage, Failure> wide = ImageDecoder::read(wideGif, 1'000'000);
    EXPECT_TRUE(!wide.ok() || qint64(wide->width()) * wide->height() <= 1'000'000)
        << wide->width() << " x " << wide->height();
    // The colours of the whole ones came through.
    EXPECT_TRUE(near(ImageDecoder::read(gif)->pixel(1, 0), qRgb(0, 0, 255)));
    const QImage runImage = *ImageDecoder::read(bmp(2, 2, runs, true));
    EXPECT_TRUE(near(runImage.pixel(0, 1), qRgb(255, 0, 0))) << "bottom row first";
    EXPECT_TRUE(near(runImage.pixel(1, 0), qRgb(0, 0, 255)));
}

// Text and pixel data beyond the picture's own rows are never inflated: the picture still
// decodes, to its one pixel.
TEST(ImageDecoder, APngCarryingFarMoreCompressedDataThanItsPixelsDecodesToItsPixels)
{
    const QByteArray png = pngWithExcess(16 << 20, 16 << 20);
    ASSERT_LT(png.size(), 100'000);
    const Result<QImage, Failure> decoded = ImageDecoder::read(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(decoded->size(), QSize(1, 1));
    EXPECT_EQ(decoded->pixel(0, 0), qRgba(255, 255, 255, 255));
    // The engine's own reader agrees.
    EXPECT_EQ(PngCodec::decode(png).kind(), PngCodec::Failure::None);
    EXPECT_EQ(PngCodec::decode(png, 0).kind(), PngCodec::Failure::TooLarge);
    EXPECT_EQ(PngCodec::decode(QByteArray("GIF89a")).kind(), PngCodec::Failure::NotAPng);
}

// A budget shared by several decodes pays for each picture before it is decoded; one it cannot
// pay for is refused and costs nothing.
TEST(ImageDecoder, ASharedBudgetRefusesThePictureItCannotPayFor)
{
    const QByteArray png = encoded(sample(), "png"); // 40 x 30: 4800 bytes unpacked
    DecodeBudget budget(4800 * 2 + 100);
    EXPECT_TRUE(ImageDecoder::read(png, ImageDecoder::MaxPixels, &budget).ok());
    EXPECT_TRUE(ImageDecoder::read(encoded(sample(), "bmp"), ImageDecoder::MaxPixels, &budget).ok());
    EXPECT_EQ(budget.remaining(), 100);
    EXPECT_EQ(ImageDecoder::read(png, ImageDecoder::MaxPixels, &budget).kind(), Failure::TooLarge);
    EXPECT_EQ(budget.remaining(), 100);
    // Something that is not a picture costs nothing either.
    EXPECT_EQ(ImageDecoder::read("not a picture", ImageDecoder::MaxPixels, &budget).kind(),
              Failure::NotAPicture);
    EXPECT_EQ(budget.remaining(), 100);
}
