#include "platform/ImageDecoder.h"

#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace {

// The decoders' allocation limit (in MiB) for the duration of one decode. It is a process-wide
// setting that the environment (QT_IMAGEIO_MAXALLOC) could otherwise raise or lift.
class AllocationLimit {
public:
    explicit AllocationLimit(qint64 maxPixels) : m_previous(QImageReader::allocationLimit())
    {
        // Four bytes a pixel, and room for a decoder's line buffers.
        const qint64 mib = (maxPixels * 4 + (1 << 20) - 1) / (1 << 20) + 8;
        QImageReader::setAllocationLimit(int(std::min<qint64>(mib, 1 << 30)));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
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

Result<QImage, ImageDecoder::Failure> ImageDecoder::read(const QByteArray &data, qint64 maxPixels)
{
    if (data.isEmpty())
        return fail(Failure::NotAPicture, QStringLiteral("the picture is empty"));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !isAcceptedFormat(format))
        return fail(Failure::NotAPicture,
                    format.isEmpty() ? QStringLiteral("not a picture in a known format")
                                     : QStringLiteral("pictures in the %1 format are not accepted")
                                           .arg(QString::fromLatin1(format)));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(Failure::Damaged, QStringLiteral("the picture's header states no size"));
    if (qint64(size.width()) * size.height() > maxPixels)
        return fail(Failure::TooLarge, QStringLiteral("the picture (%1 × %2 pixels) is too large")
                                           .arg(size.width())
                                           .arg(size.height()));
    const AllocationLimit limit(maxPixels);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail(Failure::Damaged,
                    QStringLiteral("the picture is damaged: %1").arg(reader.errorString()));
    image.setDevicePixelRatio(1.0);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(Failure::TooLarge, QStringLiteral("not enough memory for the picture"));
    return image;
}

Result<QImage, ImageDecoder::Failure> ImageDecoder::readFile(const QString &path, qint64 maxPixels)
{
    // A picture file larger than its own pixels could ever need is not a picture.
    const Result<QByteArray, RegularFileReader::Status> file =
        RegularFileReader::read(path, maxPixels * 4 + (1 << 20));
    if (file.kind() == RegularFileReader::Status::TooLarge)
        return fail(Failure::TooLarge, QStringLiteral("%1 is too large to be a picture").arg(path));
    if (!file)
        return fail(Failure::Unreadable, file.error());
    return read(*file, maxPixels);
}
