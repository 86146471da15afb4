#include "HostilePictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace testsupport {

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    chunk.append(char(data.size() >> 24)).append(char(data.size() >> 16));
    chunk.append(char(data.size() >> 8)).append(char(data.size()));
    const QByteArray body = QByteArray(type) + data;
    chunk.append(body);
    const quint32 crc = crc32(body);
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return chunk;
}

QByteArray encodedRed(const char *format)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

} // namespace

QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr[8] = 8; // bits per channel
    ihdr[9] = 6; // RGBA
    // An empty zlib stream stands for the pixels: the header is read up to the first data chunk.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           pngChunk("IEND", QByteArray());
}

std::vector<HostilePicture> hostilePictures()
{
    using F = ImageDecoder::Failure;
    const QByteArray png = encodedRed("png");
    const QByteArray jpeg = encodedRed("jpeg");
    QByteArray broken = png;
    // The compressed pixels' first bytes, past the zlib header, overwritten.
    broken.replace(broken.indexOf("IDAT") + 6, 8, QByteArray(8, '\xff'));
    return {
        {"text named .jpg", QStringLiteral("notes.jpg"), QByteArray("these are not pixels"),
         F::NotAPicture},
        {"empty file", QStringLiteral("empty.png"), QByteArray(), F::NotAPicture},
        {"vector picture", QStringLiteral("drawing.png"),
         QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='10' "
                    "height='10'><rect width='10' height='10'/></svg>"),
         F::NotAPicture},
        {"header claims 100000 x 100000", QStringLiteral("huge.png"),
         pngHeaderClaiming(100000, 100000), F::TooLarge},
        {"header claims 8000 x 6000 and more", QStringLiteral("big.png"),
         pngHeaderClaiming(8000, 5001), F::TooLarge},
        {"PNG cut short", QStringLiteral("cut.png"), png.left(png.size() / 2), F::Incomplete},
        {"JPEG cut short", QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() * 3 / 4),
         F::Incomplete},
        {"PNG whose pixels do not decode", QStringLiteral("broken.png"), broken, F::Damaged},
        {"no such file", QStringLiteral("gone.jpg"), std::nullopt, F::Unreadable},
    };
}

} // namespace testsupport
