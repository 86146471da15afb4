#pragma once

#include <QImage>
#include <QPointingDevice>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Colour of one pixel as premultiplied ARGB components, for exact pixel assertions.
struct Argb {
    int a, r, g, b;
    bool operator==(const Argb &) const = default;
};

Argb pixelAt(const QImage &image, int x, int y);

// True when every pixel of the image is fully transparent.
bool isTransparent(const QImage &image);

// Number of pixels whose alpha is not zero.
int countOpaque(const QImage &image);

// Largest difference of any channel between two images of the same size; -1 when the sizes differ.
int maxChannelDifference(const QImage &a, const QImage &b);

// The touch screen synthesized touches come from: one for the whole run, as Qt keeps every
// registered device until the end.
QPointingDevice *touchDevice();

// Path of a program's interpreter or tool, empty when it is not installed.
QString findProgram(const QString &name);

// The first page of a PDF file as a picture at the given resolution (pdftoppm, of
// poppler-utils); a null image when it cannot be made.
QImage rasterizePdf(const QString &pdf, int dpi);

} // namespace testsupport
