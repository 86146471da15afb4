#include "platform/ClipboardPicture.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include <optional>

namespace {

// The picture formats the decoder reads, as the clipboard names them.
constexpr const char *kPictureTypes[] = {"image/png", "image/jpeg", "image/gif", "image/bmp"};
constexpr int kMaxFilesTried = 8;

ClipboardPicture::Pasted decoded(const Result<QImage, ImageDecoder::Failure> &result)
{
    if (result)
        return {ClipboardPicture::Outcome::Picture, *result, ImageDecoder::Failure::None, {}};
    return {ClipboardPicture::Outcome::Refused, {}, result.kind(), result.error()};
}

} // namespace

ClipboardPicture::Pasted ClipboardPicture::read(const QMimeData *data)
{
    if (!data)
        return {};
    for (const char *type : kPictureTypes) {
        const QString name = QString::fromLatin1(type);
        if (!data->hasFormat(name))
            continue;
        const QByteArray bytes = data->data(name);
        if (!bytes.isEmpty())
            return decoded(ImageDecoder::read(bytes));
    }
    if (data->hasUrls()) {
        // Several files (a drop of a whole selection) give their first picture; when none is
        // one, the first file's reason is the one to tell. Only so many are tried, so that a
        // selection of thousands of files does not hold the window up.
        std::optional<Pasted> first;
        int tried = 0;
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            Pasted file = decoded(ImageDecoder::readFile(url.toLocalFile()));
            if (file.outcome == Outcome::Picture)
                return file;
            if (!first)
                first = std::move(file);
            if (++tried == kMaxFilesTried)
                break;
        }
        if (first)
            return *first;
    }
    // Picture data in a format the decoder does not read (Qt's own image type among them, which
    // Qt would decode without bounds) is a picture that cannot be used, not an empty clipboard.
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) ||
            format == QLatin1String("application/x-qt-image"))
            return decoded(fail(ImageDecoder::Failure::NotAPicture,
                                QStringLiteral("clipboard picture of type %1").arg(format)));
    return {};
}

bool ClipboardPicture::mayHoldPicture(const QMimeData *data)
{
    if (!data)
        return false;
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) ||
            format == QLatin1String("application/x-qt-image"))
            return true;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

ClipboardPicture::Pasted ClipboardPicture::read(const QClipboard *clipboard)
{
    return clipboard ? read(clipboard->mimeData()) : Pasted{};
}

bool ClipboardPicture::copy(const QImage &image, QClipboard *clipboard)
{
    if (image.isNull() || !clipboard)
        return false;
    QImage picture = image;
    picture.setDevicePixelRatio(1.0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return false;
    auto *data = new QMimeData;
    data->setImageData(picture);
    data->setData(QStringLiteral("image/png"), png);
    clipboard->setMimeData(data);
    return true;
}
