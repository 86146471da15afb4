#include "platform/ImageDecoder.h"

#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace {

void fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

QImage ImageDecoder::decode(const QByteArray &data, QString *error, qint64 maxPixels)
{
    if (data.isEmpty()) {
        fail(error, QStringLiteral("the picture is empty"));
        return {};
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || reader.format().isEmpty()) {
        fail(error, QStringLiteral("not a picture in a known format"));
        return {};
    }
    if (qint64(size.width()) * size.height() > maxPixels) {
        fail(error, QStringLiteral("the picture (%1 × %2 pixels) is too large")
                        .arg(size.width())
                        .arg(size.height()));
        return {};
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        fail(error, QStringLiteral("the picture is damaged: %1").arg(reader.errorString()));
        return {};
    }
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ImageDecoder::decodeFile(const QString &path, QString *error, qint64 maxPixels)
{
    // A picture file larger than its own pixels could ever need is not one we wrote.
    const RegularFileReader::Result file = RegularFileReader::read(path, maxPixels * 4 + (1 << 20));
    if (!file.ok()) {
        fail(error, file.status == RegularFileReader::Status::TooLarge
                        ? QStringLiteral("%1 is too large to be a picture").arg(path)
                        : file.error);
        return {};
    }
    return decode(file.data, error, maxPixels);
}
