/*
 * Gives files whose suffix the image decoder accepts an icon made from their decoded thumbnail;
 * folders, other files and failed decodes fall back to the base provider's icon.
 */
#include "platform/ui/PhotoIconProvider.h"

#include "platform/ImageDecoder.h"
#include "platform/ui/ImageIconEngine.h"

#include <QFileInfo>

QIcon PhotoIconProvider::icon(const QFileInfo &info) const
{
    if (info.isFile() && ImageDecoder::isAcceptedFormat(info.suffix().toLatin1())) {
        const Result<QImage, ImageDecoder::Failure> thumbnail =
            ImageDecoder::readThumbnail(info.absoluteFilePath(), ThumbnailSide);
        if (thumbnail.ok())
            return QIcon(new ImageIconEngine(*thumbnail));
    }
    return QFileIconProvider::icon(info);
}
