/*
 * Image checks for tests, all done on premultiplied ARGB copies so that pixels compare by their
 * stored components. Also provides a touch device shared by the whole run, and a PDF rasterizer
 * that shells out to pdftoppm, answering a null image whenever the tool is missing or fails.
 */
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

Argb pixelAt(const QImage &image, int x, int y)
{
    // The image is converted only when it is not already in this format, so a premultiplied image
    // is read as it is.
    const QImage converted = image.format() == QImage::Format_ARGB32_Premultiplied
                                 ? image
                                 : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Components come out premultiplied: red (255, 0, 0) at alpha 128 reads as a=128, r=128, g=0,
    // b=0.
    const QRgb p = reinterpret_cast<const QRgb *>(converted.constScanLine(y))[x];
    return {qAlpha(p), qRed(p), qGreen(p), qBlue(p)};
}

bool isTransparent(const QImage &image)
{
    // A null or zero-sized image has no pixels to count, so it counts as transparent.
    return countOpaque(image) == 0;
}

int countOpaque(const QImage &image)
{
    const QImage c = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int n = 0;
    for (int y = 0; y < c.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(c.constScanLine(y));
        for (int x = 0; x < c.width(); ++x)
            n += qAlpha(row[x]) != 0;
    }
    return n;
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes and give 0.
    if (a.size() != b.size())
        return -1;
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < ca.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(ca.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            // Differences are taken on premultiplied values, so a colour change under a low alpha
            // shows up smaller.
            worst = std::max({worst, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])),
                              std::abs(qRed(ra[x]) - qRed(rb[x])),
                              std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
        }
    }
    return worst;
}

QPointingDevice *touchDevice()
{
    // A function-local static, so the device is created on the first call only.
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

QImage rasterizePdf(const QString &pdf, int dpi)
{
    const QString pdftoppm = findProgram(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        return {};
    // With -singlefile, pdftoppm renders only the first page and writes stem + ".png" without a
    // page number, which is the name read back below.
    const QString stem = pdf + QStringLiteral(".page");
    QProcess process;
    process.start(pdftoppm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                             QStringLiteral("-singlefile"), pdf, stem});
    // A run that takes longer than 60 seconds, or exits with a nonzero code, gives a null image.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QImage(stem + QStringLiteral(".png"));
}

} // namespace testsupport
