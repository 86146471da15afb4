#include "platform/ImageDecoder.h"

#include "platform/DecodeBudget.h"
#include "platform/PngCodec.h"
#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QMutex>
#include <QMutexLocker>
#include <QFile>
#include <QImageReader>

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

// Whether a picture's data holds all that its structure announces. Only the structure is
// walked (segments, blocks, run lengths), never the compressed pixels.
enum class Completeness { Complete, Incomplete, Damaged };

struct Bytes {
    const unsigned char *p;
    std::size_t n;
    explicit Bytes(const QByteArray &data)
        : p(reinterpret_cast<const unsigned char *>(data.constData())), n(std::size_t(data.size()))
    {}
};

bool isRestart(unsigned char marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// A JPEG is complete when its segments and scans run on to the end-of-image marker.
Completeness jpegCompleteness(const Bytes &b)
{
    if (b.n < 4 || b.p[0] != 0xFF || b.p[1] != 0xD8)
        return Completeness::Damaged;
    std::size_t i = 2;
    bool sawScan = false;
    for (;;) {
        // Decoders skip stray bytes before a marker, and fill bytes within one.
        while (i < b.n && b.p[i] != 0xFF)
            ++i;
        while (i < b.n && b.p[i] == 0xFF)
            ++i;
        if (i >= b.n)
            return Completeness::Incomplete;
        const unsigned char marker = b.p[i++];
        if (marker == 0xD9)
            return sawScan ? Completeness::Complete : Completeness::Incomplete;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || isRestart(marker))
            continue;
        if (i + 2 > b.n)
            return Completeness::Incomplete;
        const std::size_t length = std::size_t(b.p[i]) << 8 | b.p[i + 1];
        if (length < 2)
            return Completeness::Damaged;
        if (length > b.n - i)
            return Completeness::Incomplete;
        i += length;
        if (marker != 0xDA)
            continue;
        sawScan = true;
        // Entropy-coded data runs to the next marker that is neither a stuffed byte nor a
        // restart.
        for (;; ++i) {
            if (i + 1 >= b.n)
                return Completeness::Incomplete;
            if (b.p[i] == 0xFF && b.p[i + 1] != 0x00 && b.p[i + 1] != 0xFF &&
                !isRestart(b.p[i + 1]))
                break;
        }
    }
}

// A GIF is complete when its blocks run on to the trailer, with at least one image among them.
Completeness gifCompleteness(const Bytes &b)
{
    if (b.n < 13)
        return Completeness::Incomplete;
    std::size_t i = 13;
    if (b.p[10] & 0x80)
        i += 3 * (std::size_t(1) << ((b.p[10] & 7) + 1));
    bool sawImage = false;
    auto skipSubBlocks = [&]() {
        for (;;) {
            if (i >= b.n)
                return false;
            const std::size_t size = b.p[i++];
            if (size == 0)
                return true;
            i += size;
        }
    };
    for (;;) {
        if (i >= b.n)
            return Completeness::Incomplete;
        switch (b.p[i++]) {
        case 0x3B:
            return sawImage ? Completeness::Complete : Completeness::Incomplete;
        case 0x21: // extension: its label, then its data
            ++i;
            if (!skipSubBlocks())
                return Completeness::Incomplete;
            break;
        case 0x2C: { // image: descriptor, local colours, code size, data
            if (i + 9 > b.n)
                return Completeness::Incomplete;
            const unsigned char flags = b.p[i + 8];
            i += 9;
            if (flags & 0x80)
                i += 3 * (std::size_t(1) << ((flags & 7) + 1));
            ++i;
            if (!skipSubBlocks())
                return Completeness::Incomplete;
            sawImage = true;
            break;
        }
        default:
            return Completeness::Damaged;
        }
    }
}

// A BMP is complete when it holds every row its header announces, or, run-length encoded, when
// its runs reach the end-of-picture code.
Completeness bmpCompleteness(const Bytes &b)
{
    if (b.n < 26)
        return Completeness::Incomplete;
    const std::size_t offset = qFromLittleEndian<quint32>(b.p + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(b.p + 14);
    qint64 width = 0;
    qint64 height = 0;
    unsigned bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(b.p + 18);
        height = qFromLittleEndian<quint16>(b.p + 20);
        bits = qFromLittleEndian<quint16>(b.p + 24);
    } else {
        if (b.n < 34)
            return Completeness::Incomplete;
        width = std::abs(qint64(qFromLittleEndian<qint32>(b.p + 18)));
        height = std::abs(qint64(qFromLittleEndian<qint32>(b.p + 22)));
        bits = qFromLittleEndian<quint16>(b.p + 28);
        compression = qFromLittleEndian<quint32>(b.p + 30);
    }
    if (offset > b.n)
        return Completeness::Incomplete;
    switch (compression) {
    case 0: // rows as they are
    case 3: // rows with colour masks
    case 6: {
        // The header's numbers need not be those the reader went by: divide, never multiply.
        const qint64 stride = (width * bits + 31) / 32 * 4;
        if (stride <= 0)
            return Completeness::Complete; // no rows to hold: the reader refuses it by itself
        return height <= qint64(b.n - offset) / stride ? Completeness::Complete
                                                        : Completeness::Incomplete;
    }
    case 1:   // runs of 8-bit indices
    case 2: { // runs of 4-bit indices
        std::size_t i = offset;
        for (;;) {
            if (i + 2 > b.n)
                return Completeness::Incomplete;
            const unsigned count = b.p[i];
            const unsigned value = b.p[i + 1];
            i += 2;
            if (count > 0)
                continue;
            if (value == 1)
                return Completeness::Complete;
            if (value == 0)
                continue;
            if (value == 2) {
                i += 2;
                continue;
            }
            // A literal run, padded to an even length.
            const std::size_t bytes = compression == 1 ? value : (value + 1) / 2;
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    default:
        return Completeness::Complete; // a form the reader refuses by itself
    }
}

Completeness completeness(const QByteArray &format, const QByteArray &data)
{
    const Bytes bytes(data);
    if (format == "jpeg" || format == "jpg")
        return jpegCompleteness(bytes);
    if (format == "gif")
        return gifCompleteness(bytes);
    if (format == "bmp")
        return bmpCompleteness(bytes);
    return Completeness::Complete;
}

// The decoders' allocation limit (in MiB) for the duration of one decode. It is a process-wide
// setting that the environment (QT_IMAGEIO_MAXALLOC) could otherwise raise or lift.
// The reader's limit is one for the whole process: decodes on several threads take turns, so
// that one never restores a limit while another still counts on its own.
class AllocationLimit {
public:
    explicit AllocationLimit(qint64 maxPixels)
        : m_lock(&mutex()), m_previous(QImageReader::allocationLimit())
    {
        // Four bytes a pixel, and room for a decoder's line buffers.
        const qint64 mib = (maxPixels * 4 + (1 << 20) - 1) / (1 << 20) + 8;
        QImageReader::setAllocationLimit(int(std::min<qint64>(mib, 1 << 30)));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }

    QMutexLocker<QMutex> m_lock;
    int m_previous;
};

} // namespace

bool ImageDecoder::isAcceptedFormat(const QByteArray &format)
{
    // Photo and screenshot formats only: no vector formats (which draw at any size and may name
    // other files) and no text-based bitmaps.
    static const QByteArray accepted[] = {"png", "jpeg", "jpg", "gif", "bmp"};
    const QByteArray lower = format.toLower();
    return std::find(std::begin(accepted), std::end(accepted), lower) != std::end(accepted);
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::read(const QByteArray &data, qint64 maxPixels,
                                                         DecodeBudget *budget)
{
    return decode(data, maxPixels, budget, 0);
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::readScaled(const QByteArray &data, int side)
{
    return decode(data, MaxPixels, nullptr, std::max(side, 1));
}

std::optional<QSize> ImageDecoder::statedSize(const QByteArray &data)
{
    if (PngCodec::isPng(data))
        return PngCodec::headerSize(data);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!isAcceptedFormat(reader.format()))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    return size;
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::readThumbnail(const QString &path, int side)
{
    const Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(path, MaxPixels * 4 + (1 << 20));
    if (file.kind() == RegularFileReader::Status::TooLarge)
        return fail(Failure::TooLarge, QStringLiteral("%1 is too large to be a picture").arg(path));
    if (!file)
        return fail(Failure::Unreadable, file.error());
    return decode(*file, MaxPixels, nullptr, std::max(side, 1));
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::decode(const QByteArray &data, qint64 maxPixels,
                                                           DecodeBudget *budget, int side)
{
    if (data.isEmpty())
        return fail(Failure::NotAPicture, QStringLiteral("the picture is empty"));
    // A PNG never goes through Qt's reader: even its header read there inflates the text
    // chunks before the first row.
    if (PngCodec::isPng(data)) {
        const std::optional<QSize> size = PngCodec::headerSize(data);
        if (!size)
            return data.size() < 24
                       ? fail(Failure::Incomplete,
                              QStringLiteral("the picture is incomplete: it ends within its header"))
                       : fail(Failure::Damaged,
                              QStringLiteral("the picture is damaged: it starts with no header"));
        if (size->isEmpty())
            return fail(Failure::Damaged, QStringLiteral("the picture's header states no size"));
        if (qint64(size->width()) * size->height() > maxPixels)
            return fail(Failure::TooLarge, QStringLiteral("the picture (%1 × %2 pixels) is too large")
                                               .arg(size->width())
                                               .arg(size->height()));
        if (budget && !budget->take(qint64(size->width()) * size->height() * 4))
            return fail(Failure::TooLarge,
                        QStringLiteral("the picture (%1 × %2 pixels) is more than is left to decode")
                            .arg(size->width())
                            .arg(size->height()));
        Result<QImage, PngCodec::Failure> png = PngCodec::decode(data, maxPixels);
        switch (png.kind()) {
        case PngCodec::Failure::None:
            if (side > 0)
                return png->scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return std::move(png).value();
        case PngCodec::Failure::TooLarge:
            return fail(Failure::TooLarge, png.error());
        case PngCodec::Failure::Incomplete:
            return fail(Failure::Incomplete, QStringLiteral("the picture is incomplete: %1")
                                                 .arg(png.error()));
        case PngCodec::Failure::NotAPng:
        case PngCodec::Failure::Damaged:
            break;
        }
        return fail(Failure::Damaged, QStringLiteral("the picture is damaged: %1").arg(png.error()));
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !isAcceptedFormat(format))
        return fail(Failure::NotAPicture,
                    format.isEmpty() ? QStringLiteral("not a picture in a known format")
                                     : QStringLiteral("pictures in the %1 format are not accepted")
                                           .arg(QString::fromLatin1(format)));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return completeness(format, data) == Completeness::Incomplete
                   ? fail(Failure::Incomplete,
                          QStringLiteral("the picture is incomplete: it ends within its header"))
                   : fail(Failure::Damaged, QStringLiteral("the picture's header states no size"));
    if (qint64(size.width()) * size.height() > maxPixels)
        return fail(Failure::TooLarge, QStringLiteral("the picture (%1 × %2 pixels) is too large")
                                           .arg(size.width())
                                           .arg(size.height()));
    if (budget && !budget->take(qint64(size.width()) * size.height() * 4))
        return fail(Failure::TooLarge,
                    QStringLiteral("the picture (%1 × %2 pixels) is more than is left to decode")
                        .arg(size.width())
                        .arg(size.height()));
    switch (completeness(format, data)) {
    case Completeness::Complete:
        break;
    case Completeness::Incomplete:
        return fail(Failure::Incomplete,
                    QStringLiteral("the picture is incomplete: its data ends before the picture "
                                   "its header describes"));
    case Completeness::Damaged:
        return fail(Failure::Damaged,
                    QStringLiteral("the picture is damaged: its structure does not follow its "
                                   "format"));
    }
    QImage image;
    if (side > 0) {
        // Thumbnails are read beside the window (the file list's own thread), where the
        // process-wide allocation limit must not change; the header's size is within the bound
        // and the scaled picture is small.
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
        if (!reader.read(&image) || image.isNull())
            return fail(Failure::Damaged,
                        QStringLiteral("the picture is damaged: %1").arg(reader.errorString()));
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const AllocationLimit limit(maxPixels);
    if (!reader.read(&image) || image.isNull())
        return fail(Failure::Damaged,
                    QStringLiteral("the picture is damaged: %1").arg(reader.errorString()));
    // A reader may make a picture of another size than its header said (a GIF whose frame
    // lies outside a screen of no height): the bound holds for what was made.
    if (qint64(image.width()) * image.height() > maxPixels)
        return fail(Failure::TooLarge, QStringLiteral("the picture (%1 × %2 pixels) is too large")
                                           .arg(image.width())
                                           .arg(image.height()));
    image.setDevicePixelRatio(1.0);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(Failure::TooLarge, QStringLiteral("not enough memory for the picture"));
    return image;
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::readFile(const QString &path, qint64 maxPixels,
                                                             DecodeBudget *budget)
{
    // A picture file larger than its own pixels could ever need is not a picture.
    const Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(path, maxPixels * 4 + (1 << 20));
    if (file.kind() == RegularFileReader::Status::TooLarge)
        return fail(Failure::TooLarge, QStringLiteral("%1 is too large to be a picture").arg(path));
    if (!file)
        return fail(Failure::Unreadable, file.error());
    return read(*file, maxPixels, budget);
}
