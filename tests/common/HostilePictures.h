#pragma once

#include "platform/ImageDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace testsupport {

// Picture files that must not be used, whichever way they come in (the photo picker, opening a
// file with the app): each is written into a folder by `make`, and is refused for `failure`.
struct HostilePicture {
    const char *name;
    std::function<QString(const QString &folder)> make;
    ImageDecoder::Failure failure;
};
const std::vector<HostilePicture> &hostilePictures();

// A PNG whose header claims the given size and that holds no pixels at all.
QByteArray pngHeaderClaiming(quint32 width, quint32 height);
// The picture in a format, at full quality.
QByteArray encoded(const QImage &image, const char *format);

} // namespace testsupport
