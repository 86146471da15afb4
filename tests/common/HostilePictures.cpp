/*
 * Builds a table of picture files that must be refused, each made on demand in a test's folder and
 * paired with the ImageDecoder failure expected for it. Helpers assemble PNG chunks with their
 * CRC, so that a header can claim any size without pixels, and encode real pictures that are then
 * cut or damaged. The table is built on the first call and shared after that.
 */
#include "HostilePictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <sys/stat.h>

namespace testsupport {

namespace {

quint32 crc32(const QByteArray &bytes)
{
    // A bitwise CRC over a chunk's type and data, the check value every PNG chunk ends with. The
    // mask 0u - (crc & 1u) is all ones when the low bit is set, so the polynomial is applied
    // without a branch.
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
    // The length field holds only the data size, in four big-endian bytes; the CRC covers the type
    // and data but not the length.
    chunk.append(char(data.size() >> 24)).append(char(data.size() >> 16));
    chunk.append(char(data.size() >> 8)).append(char(data.size()));
    const QByteArray body = QByteArray(type) + data;
    chunk.append(body);
    const quint32 crc = crc32(body);
    chunk.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return chunk;
}

QImage red64()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

QString write(const QString &folder, const char *name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(QLatin1String(name));
    QFile file(path);
    // A failed open is not reported; the path is returned either way.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    // IHDR data is 13 bytes: width and height in big-endian order, then depth and colour type. The
    // compression, filter and interlace bytes stay zero.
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

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

const std::vector<HostilePicture> &hostilePictures()
{
    using F = ImageDecoder::Failure;
    // Each case is a name, a maker that takes the folder and returns the path to open, and the
    // expected failure.
    static const std::vector<HostilePicture> cases = {
        {"text named .jpg",
         [](const QString &d) { return write(d, "notes.jpg", "these are not pixels"); },
         F::NotAPicture},
        {"empty file", [](const QString &d) { return write(d, "empty.png", QByteArray()); },
         F::NotAPicture},
        {"vector picture",
         [](const QString &d) {
             return write(d, "drawing.png",
                          "<svg xmlns='http://www.w3.org/2000/svg' width='10' "
                          "height='10'><rect width='10' height='10'/></svg>");
         },
         F::NotAPicture},
        {"header claims 100000 x 100000",
         [](const QString &d) { return write(d, "huge.png", pngHeaderClaiming(100000, 100000)); },
         F::TooLarge},
        {"header claims 8000 x 6000 and more",
         [](const QString &d) { return write(d, "big.png", pngHeaderClaiming(8000, 5001)); },
         F::TooLarge},
        {"PNG cut short",
         [](const QString &d) {
             const QByteArray png = encoded(red64(), "png");
             // Half the bytes of an encoded 64x64 picture, so the file starts as a PNG but ends
             // early.
             return write(d, "cut.png", png.left(png.size() / 2));
         },
         F::Incomplete},
        {"JPEG cut short",
         [](const QString &d) {
             const QByteArray jpeg = encoded(red64(), "jpeg");
             return write(d, "cut.jpg", jpeg.left(jpeg.size() * 3 / 4));
         },
         F::Incomplete},
        {"PNG whose pixels do not decode",
         [](const QString &d) {
             QByteArray png = encoded(red64(), "png");
             // The compressed pixels' first bytes, past the zlib header, overwritten.
             const qsizetype idat = png.indexOf("IDAT");
             // idat points at the chunk type. Adding 4 passes the type and 2 more passes the zlib
             // header, so the eight bytes from idat+6 onward become 0xff.
             png.replace(idat + 6, 8, QByteArray(8, '\xff'));
             return write(d, "broken.png", png);
         },
         F::Damaged},
        {"no such file",
         [](const QString &d) { return QDir(d).filePath(QStringLiteral("gone.jpg")); },
         F::Unreadable},
        // Reading either would block or never end.
        {"FIFO named .png",
         [](const QString &d) {
             const QString path = QDir(d).filePath(QStringLiteral("pipe.png"));
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         },
         F::Unreadable},
        {"link to /dev/zero named .png",
         [](const QString &d) {
             const QString path = QDir(d).filePath(QStringLiteral("zero.png"));
             QFile::link(QStringLiteral("/dev/zero"), path);
             return path;
         },
         F::Unreadable},
    };
    return cases;
}

} // namespace testsupport
