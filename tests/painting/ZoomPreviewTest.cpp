/*
 * Tests three display pieces: the zoom label writes the scale as a whole percentage held between
 * 80% and 1600%, the eyedropper loupe paints its ring in the dropper colour while its centre stays
 * transparent, and a 320 x 568 screen counts as tall while 320 x 480 does not.
 */
#include "painting/EyeDropperView.h"
#include "toolkit/ZoomPreview.h"
#include "platform/MainScreen.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>

TEST(ZoomPreview, ShowsTheScaleAsAPercentageBetween80And1600)
{
    // Scales outside 0.8 to 16 are clamped: 0.5 and 0.79 both read 80%, and 20 reads 1600%.
    const std::pair<float, const char *> cases[] = {
        {0.5f, "80%"}, {0.8f, "80%"}, {0.79f, "80%"}, {1.0f, "100%"}, {1.25f, "125%"},
        {2.5f, "250%"}, {16.0f, "1600%"}, {20.0f, "1600%"},
    };
    ZoomPreview preview(QRect(120, 20, 80, 35));
    for (const auto &[scale, text] : cases) {
        preview.updateScale(scale);
        EXPECT_EQ(preview.lbScale()->text(), QString::fromLatin1(text)) << scale;
    }
    EXPECT_EQ(preview.geometry(), QRect(120, 20, 80, 35));
}

TEST(EyeDropperView, RingShowsTheDropperColourAndTheCentreStaysClear)
{
    EyeDropperView loupe;
    EXPECT_EQ(loupe.geometry(), QRect(0, 0, 150, 150));
    loupe.setDropperColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    QImage image(150, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    loupe.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The ring is 20 wide around radius 65: (75 + 65, 75) lies in it.
    EXPECT_EQ(testsupport::pixelAt(image, 140, 75), (testsupport::Argb{255, 255, 0, 0}));
    // The centre pixel stays fully transparent, while the one five pixels above it is opaque
    // white.
    EXPECT_EQ(testsupport::pixelAt(image, 75, 75).a, 0);
    EXPECT_EQ(testsupport::pixelAt(image, 75, 70), (testsupport::Argb{255, 255, 255, 255}));
}

TEST(MainScreen, TallScreen)
{
    EXPECT_TRUE(MainScreen({320, 568}, 2.0).is568h());
    EXPECT_FALSE(MainScreen({320, 480}, 2.0).is568h());
}
