/*
 * Builds the two HTML mail bodies, each with kAppLink filled into the %1 of its anchor, and
 * encodes a picture into an in-memory JPEG that is used as the mail's attachment.
 */
#include "session/MailComposition.h"

#include <QBuffer>

QString MailComposition::paintingBody()
{
    return QStringLiteral("这张图片由iPhone软件“沃拉画板”创作而成. 沃拉画板是一款非常好玩的软件。"
                          "<br /><a href=\"%1\">下载iPhone沃拉画板</a>")
        .arg(kAppLink);
}

QString MailComposition::galleryBody()
{
    return QStringLiteral("这张图片由iPhone软件“沃拉画板”创作而成. 沃拉画板是一款非常有意思的软件。"
                          "<br /><a href=\"%1\">下载iPhone沃拉画板软件</a>")
        .arg(kAppLink);
}

QByteArray MailComposition::attachment(QImage picture)
{
    if (picture.isNull())
        return {};
    // JPEG has no alpha channel, so the picture is first made opaque 32-bit RGB.
    picture.convertTo(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return jpeg;
}
