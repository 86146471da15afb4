/*
 * Checks PicturePrinter in two ways. First, fitToPage's rectangle is checked against a table of
 * pictures and pages. Second, a full print to PDF is rasterised with pdftoppm, and the box of
 * non-white pixels is compared with the rectangle fitToPage gives for the printable area converted
 * to rendered pixels. The four-colour picture's sampled regions then confirm it is neither turned
 * nor mirrored.
 */
#include "platform/ui/PicturePrinter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

// The print of a picture: as large as the page allows, centred, proportions kept, and on paper
// (a PDF read back by the desktop's own PDF renderer) where the page-fitting says.
namespace {

TEST(PicturePrinter, FitsThePictureToThePageCentredWithItsProportions)
{
    // The scale is the smaller of the two page-to-picture ratios. For 400×200 on a 200×300 page
    // that is min(0.5, 1.5) = 0.5, giving 200×100 placed at y = 20 + (300 − 100)/2 = 120. For
    // 320×480 on 600×300 it is 0.625, giving 200×300 at x = (600 − 200)/2 = 200. An empty picture
    // or page gives an empty rectangle.
    const struct {
        const char *name;
        QSizeF picture;
        QRectF page;
        QRectF expected;
    } cases[] = {
        {"wide picture on a tall page: full width, centred up and down",
         {400, 200},
         {10, 20, 200, 300},
         {10, 120, 200, 100}},
        {"tall picture on a wide page: full height, centred across",
         {320, 480},
         {0, 0, 600, 300},
         {200, 0, 200, 300}},
        {"a small picture grows to the page", {32, 48}, {0, 0, 320, 480}, {0, 0, 320, 480}},
        {"same shape, page offset", {100, 100}, {5, 5, 50, 50}, {5, 5, 50, 50}},
        {"empty picture", {0, 480}, {0, 0, 100, 100}, {}},
        {"empty page", {320, 480}, {0, 0, 0, 100}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF placed = PicturePrinter::fitToPage(c.picture, c.page);
        EXPECT_NEAR(placed.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(placed.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(placed.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(placed.height(), c.expected.height(), 1e-9);
        // Empty results are left out of the containment check.
        if (!placed.isEmpty()) {
            EXPECT_TRUE(c.page.contains(placed));
        }
    }
}

// A picture of four colours: red and blue halves side by side, with a green band along the top of
// the red half, so that a picture turned or mirrored on paper shows.
QImage fourColours(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    painter.fillRect(0, 0, size.width() / 2, size.height() / 4, Qt::green);
    return image;
}

// Allows each channel to differ by under 40, to absorb the renderer's colour and edge smoothing.
bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 40 &&
           std::abs(qGreen(pixel) - expected.green()) < 40 &&
           std::abs(qBlue(pixel) - expected.blue()) < 40;
}

TEST(PicturePrinter, APdfPrintShowsThePicturesColoursWhereTheyBelongOnThePage)
{
    // The test needs the external pdftoppm program and is skipped without it.
    if (testsupport::findProgram(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    const struct {
        const char *name;
        QSize picture;
        QPageLayout::Orientation orientation;
    } cases[] = {
        {"wide painting, portrait page", {400, 200}, QPageLayout::Portrait},
        {"tall painting at scale 2, landscape page", {640, 960}, QPageLayout::Landscape},
    };
    // A low resolution keeps the pixel scan small. Points convert to pixels by dpi/72, so an A4
    // page of about 595×842 points comes out near 331×468 pixels.
    constexpr int dpi = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("painting.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // A4 with margins of 15 mm left and right and 10 mm top and bottom, so the printable area
        // is smaller than the page.
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), c.orientation,
                                          QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter));
        QImage picture = fourColours(c.picture);
        // The 640×960 case gets a device pixel ratio of 2. Only the proportions matter to
        // fitToPage, so the expected box is still computed from the pixel size.
        picture.setDevicePixelRatio(c.picture.width() > 400 ? 2.0 : 1.0);
        ASSERT_TRUE(PicturePrinter::printPicture(&printer, picture));

        const QImage page = testsupport::rasterizePdf(pdf, dpi);
        ASSERT_FALSE(page.isNull()) << "pdftoppm read no page";
        const QPageLayout layout = printer.pageLayout();
        const QSizeF full = layout.fullRectPoints().size() * (dpi / 72.0);
        EXPECT_NEAR(page.width(), full.width(), 1.5);
        EXPECT_NEAR(page.height(), full.height(), 1.5);
        // The printable area and where the picture should be, in the rendered page's pixels.
        const QRectF paint(QRectF(layout.paintRectPoints()).topLeft() * (dpi / 72.0),
                           QRectF(layout.paintRectPoints()).size() * (dpi / 72.0));
        const QRectF expected = PicturePrinter::fitToPage(c.picture, paint);
        // Where it is: the box of everything that is not paper.
        QRect inked;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (!near(page.pixel(x, y), Qt::white))
                    inked |= QRect(x, y, 1, 1);
        ASSERT_FALSE(inked.isEmpty()) << "nothing printed";
        EXPECT_NEAR(inked.left(), expected.left(), 2.0);
        EXPECT_NEAR(inked.top(), expected.top(), 2.0);
        // QRect's right and bottom are inclusive, hence the +1 before comparing with the exclusive
        // edges of the QRectF.
        EXPECT_NEAR(inked.right() + 1, expected.right(), 2.0);
        EXPECT_NEAR(inked.bottom() + 1, expected.bottom(), 2.0);
        // It fills the printable area one way and is centred the other.
        const bool fullWidth = std::abs(inked.width() - paint.width()) <= 2.0;
        EXPECT_TRUE(fullWidth || std::abs(inked.height() - paint.height()) <= 2.0);
        if (fullWidth) {
            EXPECT_NEAR(inked.top() - paint.top(), paint.bottom() - inked.bottom() - 1, 2.0);
        } else {
            EXPECT_NEAR(inked.left() - paint.left(), paint.right() - inked.right() - 1, 2.0);
        }
        EXPECT_NEAR(double(inked.width()) / inked.height(),
                    double(c.picture.width()) / c.picture.height(), 0.03);
        // Samples the inked box at fractions of its size. (0.25, 0.1) lies in the green band on
        // the left, (0.25, 0.6) in the red left half, and both right-hand points in blue.
        const auto at = [&inked, &page](double fx, double fy) {
            return page.pixel(int(inked.x() + inked.width() * fx),
                              int(inked.y() + inked.height() * fy));
        };
        EXPECT_TRUE(near(at(0.25, 0.1), Qt::green));
        EXPECT_TRUE(near(at(0.25, 0.6), Qt::red));
        EXPECT_TRUE(near(at(0.75, 0.1), Qt::blue));
        EXPECT_TRUE(near(at(0.75, 0.9), Qt::blue));
    }
}

} // namespace
