#include "platform/ClipboardPicture.h"

#include "platform/PictureLoader.h"
#include "platform/RegularFileReader.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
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

ClipboardPicture::Held ClipboardPicture::take(const QMimeData *data)
{
    Held held;
    if (!data)
        return held;
    for (const char *type : kPictureTypes) {
        const QString name = QString::fromLatin1(type);
        if (!data->hasFormat(name))
            continue;
        held.bytes = data->data(name);
        if (!held.bytes.isEmpty())
            return held;
    }
    // Several files (a drop of a whole selection) give their first picture. Only so many are
    // tried, so that a selection of thousands of files does not hold the window up.
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (!url.isLocalFile())
                continue;
            held.files.append(url.toLocalFile());
            if (held.files.size() == kMaxFilesTried)
                break;
        }
        if (!held.files.isEmpty())
            return held;
    }
    // Picture data in a format the decoder does not read (Qt's own image type among them, which
    // Qt would decode without bounds) is a picture that cannot be used, not an empty clipboard.
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) ||
            format == QLatin1String("application/x-qt-image")) {
            held.otherwise =
                decoded(fail(ImageDecoder::Failure::NotAPicture,
                             QStringLiteral("clipboard picture of type %1").arg(format)));
            break;
        }
    return held;
}

ClipboardPicture::Held ClipboardPicture::take(const QClipboard *clipboard)
{
    return clipboard ? take(clipboard->mimeData()) : Held{};
}

ClipboardPicture::Pasted ClipboardPicture::decode(const Held &held)
{
    if (!held.bytes.isEmpty())
        return decoded(ImageDecoder::read(held.bytes));
    // When no file is a picture, the first file's reason is the one to tell.
    std::optional<Pasted> first;
    for (const QString &path : held.files) {
        Pasted file = decoded(ImageDecoder::readFile(path));
        if (file.outcome == Outcome::Picture)
            return file;
        if (!first)
            first = std::move(file);
    }
    return first ? *first : held.otherwise;
}

bool ClipboardPicture::isQuick(const Held &held)
{
    // As the photo picker's loader: a header stating a small picture, or one the decoder
    // refuses at once (no size, beyond the bound).
    const auto quickHeader = [](const QByteArray &bytes) {
        const std::optional<QSize> stated = ImageDecoder::statedSize(bytes);
        const qint64 pixels = stated ? qint64(stated->width()) * stated->height() : 0;
        return pixels <= PictureLoader::InlinePixels || pixels > ImageDecoder::MaxPixels;
    };
    if (!held.bytes.isEmpty())
        return quickHeader(held.bytes);
    for (const QString &path : held.files) {
        // What is no regular file is refused without being read.
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        if (info.size() > PictureLoader::InlineBytes)
            return false;
        const Result<QByteArray, RegularFileReader::Status> file =
            RegularFileReader::read(path, PictureLoader::InlineBytes);
        if (file.ok() && !quickHeader(*file))
            return false;
    }
    return true;
}

ClipboardPicture::Pasted ClipboardPicture::read(const QMimeData *data)
{
    return decode(take(data));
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
