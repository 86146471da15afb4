#pragma once

#include "platform/ImageDecoder.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace testsupport {

// Picture files that are no usable picture, each with the reason the decoder gives for it: the
// one table that every way a picture comes in from outside is tested with.
struct HostilePicture {
    const char *name;
    QString fileName;
    std::optional<QByteArray> bytes; // none: the file does not exist
    ImageDecoder::Failure failure;
};

std::vector<HostilePicture> hostilePictures();

// A PNG whose header claims the given size and that holds no pixels at all.
QByteArray pngHeaderClaiming(quint32 width, quint32 height);

} // namespace testsupport
