/*
 * Checks the colour tool's fixed palette, the swatch images it draws, colormath's RGB and HSV
 * conversions, and the colour wheel picture. Palette entries are compared bit for bit with a text
 * table parsed the way the palette writes its components, and each is round-tripped through
 * DrawingSettings' array form. Swatch tests sample pixels of images from createBgImageWithSize at
 * scales 1 and 2, and a contrast measure built on the sRGB relative-luminance formula checks that
 * the selection mark shows on every palette colour. The wheel test walks the picture's pixels and
 * compares each with the colour that wheelHueSaturation and colorWithHue give for that point.
 */
#include "TestSupport.h"

#include "colors/ColorMath.h"
#include "colors/ColorToolViewController.h"
#include "platform/ui/Images.h"
#include "session/DrawingSettings.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// One component as the palette's table writes it: a decimal is the nearest single-precision
// number, "n/255" is n divided by 255 in single precision.
float component(const std::string &text)
{
    // Text with a slash is read as a fraction, text without as a decimal.
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return std::strtof(text.c_str(), nullptr);
    // Both parts are divided as floats, so "128/255" gives float(128) / float(255), the same bits
    // the palette must hold for the exact comparison below.
    return float(std::stoi(text.substr(0, slash))) / float(std::stoi(text.substr(slash + 1)));
}

// Holds a preset's three components as text and, separately, the byte each must round to.
struct PaletteRow {
    const char *red, *green, *blue;
    int r, g, b; // the same colour in bytes
};

// Rows are in preset order; palette[i] is checked against row i.
const PaletteRow kTable[30] = {
    {"0", "0", "0", 0, 0, 0},
    {"33/255", "33/255", "33/255", 33, 33, 33},
    {"77/255", "77/255", "77/255", 77, 77, 77},
    {"192/255", "192/255", "192/255", 192, 192, 192},
    {"1", "1", "1", 255, 255, 255},
    {"1", "1", "0", 255, 255, 0},
    {"1", "0.8", "0", 255, 204, 0},
    {"0.8", "0.6", "0", 204, 153, 0},
    {"1", "0.6", "0.2", 255, 153, 51},
    {"1", "0.4", "0", 255, 102, 0},
    {"1", "0", "0", 255, 0, 0},
    {"1", "0", "0.4", 255, 0, 102},
    {"0.8", "0", "0", 204, 0, 0},
    {"128/255", "0", "128/255", 128, 0, 128},
    {"0.8", "0.4", "0", 204, 102, 0},
    {"0.6", "0.4", "0", 153, 102, 0},
    {"0.2", "0.8", "0.2", 51, 204, 51},
    {"0.4", "0.6", "0", 102, 153, 0},
    {"0", "0.4", "0", 0, 102, 0},
    {"0", "0.6", "0.6", 0, 153, 153},
    {"0", "0.8", "1", 0, 204, 255},
    {"0.2", "0.4", "1", 51, 102, 255},
    {"0", "0", "0.6", 0, 0, 153},
    {"0.4", "0", "0.8", 102, 0, 204},
    {"0", "0.2", "0.4", 0, 51, 102},
    {"238/255", "213/255", "210/255", 238, 213, 210},
    {"193/255", "205/255", "193/255", 193, 205, 193},
    {"139/255", "99/255", "108/255", 139, 99, 108},
    {"139/255", "137/255", "112/255", 139, 137, 112},
    {"205/255", "96/255", "144/255", 205, 96, 144},
};

} // namespace

TEST(Palette, EveryPresetIsBuiltExactlyFromTheTableAndSurvivesTheStoredColourArray)
{
    const auto &palette = ColorToolViewController::paletteColors();
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const PaletteRow &row = kTable[i];
        const Color expected(component(row.red), component(row.green), component(row.blue), 1.0f);
        // Exact equality, not a tolerance: the palette must build each component with the same
        // single-precision arithmetic.
        EXPECT_EQ(palette[std::size_t(i)], expected);
        // Scaling by 255 and rounding must give the row's byte; 128/255 times 255 rounds back to
        // 128.
        EXPECT_EQ(std::lround(palette[std::size_t(i)].red * 255.0f), row.r);
        EXPECT_EQ(std::lround(palette[std::size_t(i)].green * 255.0f), row.g);
        EXPECT_EQ(std::lround(palette[std::size_t(i)].blue * 255.0f), row.b);
        // A brush or custom colour written to the settings and read back still matches.
        const auto stored =
            DrawingSettings::uicolorWithArray(DrawingSettings::uicolorToArray(expected));
        // An empty optional stops this preset's checks at once, before the dereference below.
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, palette[std::size_t(i)]);
    }
}

TEST(Palette, SwatchShowsTheColourInAGreyFrameOnAYellowOrClearBorder)
{
    const Color teal(0.0f, 0.6f, 0.6f, 1.0f);
    struct Case {
        bool selected;
        testsupport::Argb border;
    } cases[] = {{true, {255, 255, 255, 0}}, {false, {0, 0, 0, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        const QImage swatch =
            ColorToolViewController::createBgImageWithSize({32, 42}, teal, c.selected, 1.0);
        ASSERT_EQ(swatch.size(), QSize(32, 42));
        // Two opposite corners and a point one pixel in from the left edge all lie in the border.
        EXPECT_EQ(testsupport::pixelAt(swatch, 0, 0), c.border);
        EXPECT_EQ(testsupport::pixelAt(swatch, 31, 41), c.border);
        EXPECT_EQ(testsupport::pixelAt(swatch, 1, 20), c.border);
        // Inside the frame line: the colour itself.
        EXPECT_EQ(testsupport::pixelAt(swatch, 16, 21), (testsupport::Argb{255, 0, 153, 153}));
        // The centre and a point five pixels in both show the colour, 0.6 scaled to 153.
        EXPECT_EQ(testsupport::pixelAt(swatch, 5, 5), (testsupport::Argb{255, 0, 153, 153}));
        // The grey line crosses the border around x = 3.
        const testsupport::Argb line = testsupport::pixelAt(swatch, 3, 20);
        EXPECT_GT(line.a, 0);
        // Some opacity with red below 200 rules out both the clear and the yellow border, so the
        // frame line passes here.
        EXPECT_LT(line.r, 200);
    }
}

namespace {

// Linearises each channel, dividing by 12.92 up to 0.03928 and using the 2.4 power curve above,
// then weights them 0.2126, 0.7152 and 0.0722; white gives 1, black 0.
double luminance(QColor c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker luminance, each plus 0.05, so the ratio runs from 1 for equal colours to
    // 1.05 / 0.05 = 21 for white on black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast, against the colour itself, of what the selection adds to a swatch:
// the pixels where the marked picture differs from the unmarked one.
double markContrast(const QImage &marked, const QImage &plain, QColor colour)
{
    // Starting at 1 means a mark that changes no pixel scores 1 and fails the 3.0 bound.
    double best = 1.0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x) {
            const QColor m = marked.pixelColor(x, y);
            // Unchanged pixels are not part of the mark, and pixels under alpha 200 are skipped so
            // faint edge pixels do not count.
            if (m == plain.pixelColor(x, y) || m.alpha() < 200)
                continue;
            best = std::max(best, contrast(m, colour));
        }
    return best;
}

} // namespace

// Every preset and every slot colour shows its selection plainly, the yellow ones included.
TEST(Palette, TheSelectionMarkStandsOutOnEveryColour)
{
    // Converted to the slot's format so drawing it composites like for like.
    const QImage mark = Images::named(QStringLiteral("custcolorbg.png"), 1.0)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(mark.isNull());
    for (const Color &colour : ColorToolViewController::paletteColors()) {
        const QColor c = colour.toQColor();
        SCOPED_TRACE(c.name().toStdString());
        const QImage marked =
            ColorToolViewController::createBgImageWithSize({32, 42}, colour, true, 1.0);
        const QImage plain =
            ColorToolViewController::createBgImageWithSize({32, 42}, colour, false, 1.0);
        // Somewhere in the added pixels the mark must reach contrast 3 against the preset colour.
        EXPECT_GE(markContrast(marked, plain, c), 3.0) << "preset";

        // A slot shows its colour as its background, with the mark over it when selected.
        QImage slot(mark.size(), QImage::Format_ARGB32_Premultiplied);
        slot.fill(c);
        // The copy shares data with slot until the painter writes to it, so slot keeps the plain
        // fill for comparison.
        QImage slotMarked = slot;
        QPainter(&slotMarked).drawImage(0, 0, mark);
        EXPECT_GE(markContrast(slotMarked, slot, c), 3.0) << "custom slot";
    }
}

TEST(Palette, SwatchIsDrawnAtTheScreensScale)
{
    const QImage swatch =
        ColorToolViewController::createBgImageWithSize({32, 42}, Color::black(), true, 2.0);
    // At scale 2 the image holds twice the pixels each way and records the ratio, so pixel (2,2)
    // is still in the yellow border and (32,42), the middle, is black.
    EXPECT_EQ(swatch.size(), QSize(64, 84));
    EXPECT_EQ(swatch.devicePixelRatio(), 2.0);
    EXPECT_EQ(testsupport::pixelAt(swatch, 2, 2), (testsupport::Argb{255, 255, 255, 0}));
    EXPECT_EQ(testsupport::pixelAt(swatch, 32, 42), (testsupport::Argb{255, 0, 0, 0}));
}

TEST(ColorMath, RgbToHsvFollowsTheStatedBranches)
{
    struct Case {
        Color rgb;
        colormath::HSV hsv;
    } cases[] = {
        {{1.0f, 0.4f, 0.0f, 1.0f}, {(1.0f - 0.6f) / 6.0f, 1.0f, 1.0f}},
        {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}}, // pure red: a full turn
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.5f}},
        {{0.0f, 1.0f, 0.0f, 1.0f}, {(3.0f - 1.0f) / 6.0f, 1.0f, 1.0f}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, {(3.0f - -1.0f) / 6.0f, 1.0f, 1.0f}},
        {{0.2f, 0.4f, 0.8f, 1.0f}, {(3.0f - (0.4f - 0.8f) / 0.6f) / 6.0f, 0.6f / 0.8f, 0.8f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb.red << " " << c.rgb.green << " " << c.rgb.blue);
        const colormath::HSV hsv = colormath::hsvFromRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
        EXPECT_FLOAT_EQ(hsv.h, c.hsv.h);
        EXPECT_FLOAT_EQ(hsv.s, c.hsv.s);
        EXPECT_FLOAT_EQ(hsv.v, c.hsv.v);
        // And back again, the standard way.
        const Color back = colormath::colorWithHue(hsv.h, hsv.s, hsv.v, 1.0f);
        EXPECT_NEAR(back.red, c.rgb.red, 1e-6);
        EXPECT_NEAR(back.green, c.rgb.green, 1e-6);
        EXPECT_NEAR(back.blue, c.rgb.blue, 1e-6);
    }
}

// The picture under the wheel shows at every point the colour a touch there picks (at full
// brightness): the generator and the wheel share one mapping.
TEST(WheelPicture, EveryPixelShowsTheColourTheWheelPicksThere)
{
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage picture = Images::named(QStringLiteral("pickerColorWheel.png"), scale);
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.devicePixelRatio(), scale);
        ASSERT_EQ(Images::pointSize(picture), QSizeF(200, 200));
        int checked = 0;
        // Every third pixel each way is sampled at its centre in point coordinates, on a wheel 200
        // points wide centred at (100,100).
        for (int y = 0; y < picture.height(); y += 3) {
            for (int x = 0; x < picture.width(); x += 3) {
                const QPointF point((x + 0.5) / scale, (y + 0.5) / scale);
                const QPointF d = point - QPointF(100, 100);
                const double distance = std::hypot(d.x(), d.y());
                const QRgb pixel = picture.pixel(x, y);
                // Beyond the radius plus one device pixel, 101 points at scale 1 and 100.5 at
                // scale 2, the picture must be fully clear.
                if (distance > 100.0 + 1.0 / scale) {
                    ASSERT_EQ(qAlpha(pixel), 0) << x << "," << y;
                    continue;
                }
                if (distance > 99.0)
                    continue; // the smoothed rim
                const colormath::HueSaturation hs =
                    colormath::wheelHueSaturation(point, QSizeF(200, 200));
                const Color c = colormath::colorWithHue(hs.hue, hs.saturation, 1.0f, 1.0f);
                ASSERT_EQ(qAlpha(pixel), 255);
                // Each channel must be within one of the computed colour scaled to 255.
                ASSERT_NEAR(qRed(pixel), c.red * 255.0f, 1.0) << x << "," << y;
                ASSERT_NEAR(qGreen(pixel), c.green * 255.0f, 1.0) << x << "," << y;
                ASSERT_NEAR(qBlue(pixel), c.blue * 255.0f, 1.0) << x << "," << y;
                ++checked;
            }
        }
        // The count guards against the loop passing while checking almost nothing.
        EXPECT_GT(checked, 3000);
    }
    // The landmarks: red to the right, yellow a sixth of a turn counter-clockwise (up and to the
    // right), white in the dead zone at the centre.
    const QImage picture = Images::named(QStringLiteral("pickerColorWheel.png"), 1.0);
    // (196,100) lies just inside the rim, straight right of the centre.
    const QRgb right = picture.pixel(196, 100);
    EXPECT_EQ(qRed(right), 255);
    EXPECT_LT(qGreen(right), 16);
    EXPECT_LT(qBlue(right), 16);
    // Screen y grows downward, so a point up and to the right of the centre has x above 100 and y
    // below 100.
    const QPointF sixth = colormath::wheelPoint(1.0f / 6.0f, 0.96f, {200, 200});
    EXPECT_GT(sixth.x(), 100.0);
    EXPECT_LT(sixth.y(), 100.0);
    const QRgb yellow = picture.pixel(sixth.toPoint());
    EXPECT_GE(qRed(yellow), 250);
    EXPECT_GE(qGreen(yellow), 250);
    EXPECT_LT(qBlue(yellow), 16);
    // (105,97) lies about 5.8 points from the centre, inside the dead zone, which must be pure
    // white.
    EXPECT_EQ(picture.pixel(105, 97), qRgb(255, 255, 255));
}
