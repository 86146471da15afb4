/*
 * Tests the brush and eraser panels on their own, without a window. It checks the values they
 * show, where their labels sit, how slider moves and the plus and minus buttons change settings,
 * what the previews draw, and that the clear button goes to the toolkit delegate. Each test makes
 * fresh panels on the fixture's recording hub, with screen size and scale set through MainScreen.
 * Pictures are rendered offscreen into transparent images so that single pixels can be checked.
 */
#include "FakeToolkit.h"
#include "RecordingHub.h"

#include "platform/MainScreen.h"
#include "platform/ui/Slider.h"
#include "toolkit/EraseToolView.h"
#include "toolkit/EraseToolViewController.h"
#include "toolkit/PaintToolView.h"
#include "toolkit/PaintToolViewController.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <functional>
#include <optional>

namespace {

class ToolPanelsTest : public ::testing::Test {
protected:
    // There is one hub per test, shared by every panel the test makes. Its value fields are set
    // before a panel draws, and its call lists collect what the panels send.
    RecordingHub hub;
};

QAbstractButton *buttonIn(ViewController &panel, const char *name)
{
    return panel.view()->findChild<QAbstractButton *>(QLatin1String(name));
}

// The view's own drawing and its children's, without a window backdrop.
QImage picture(QWidget *view)
{
    // The transparent fill keeps undrawn pixels at alpha 0, which the preview tests check just
    // outside each disc.
    QImage image(view->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, so the widget's window background is left out of the picture.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y);
}

} // namespace

TEST_F(ToolPanelsTest, BrushPanelShowsTheSettingsAndSizesItsRangeByTheScreen)
{
    // The size slider's maximum follows the scale (50 at scale 1, 100 at scale 2), while the shown
    // values and the preview points stay the same.
    for (qreal scale : {1.0, 2.0}) {
        PaintToolViewController panel(&hub);
        panel.setScreen(MainScreen(QSizeF(320, 480), scale));
        panel.view();
        panel.populateValues();
        EXPECT_EQ(panel.lbBrushSize()->text(), "5");
        EXPECT_EQ(panel.lbBrushOpacity()->text(), "90%");
        EXPECT_FLOAT_EQ(panel.slBrushSize()->value(), 5.0f);
        EXPECT_FLOAT_EQ(panel.slOpacity()->value(), 90.0f);
        EXPECT_FLOAT_EQ(panel.slBrushSize()->maximum(), float(50 * scale));
        EXPECT_FLOAT_EQ(panel.slBrushSize()->minimum(), 1.0f);
        EXPECT_FLOAT_EQ(panel.slOpacity()->minimum(), 1.0f);
        EXPECT_FLOAT_EQ(panel.slOpacity()->maximum(), 100.0f);
        auto *root = qobject_cast<PaintToolView *>(panel.view());
        ASSERT_TRUE(root);
        EXPECT_EQ(root->sizePreviewPoint(), QPointF(290, 45));
        EXPECT_EQ(root->opacityPreviewPoint(), QPointF(254, 104));
    }
}

// The number beside each slider shows its widest value whole, clear of the plus button before it
// and of the preview after it, on both screen heights and scales.
TEST_F(ToolPanelsTest, NumberLabelsShowTheirWidestValueWhole)
{
    for (const QSizeF screen : {QSizeF(320, 480), QSizeF(320, 568)}) {
        for (qreal scale : {1.0, 2.0}) {
            PaintToolViewController brush(&hub);
            EraseToolViewController eraser(&hub);
            brush.setScreen(MainScreen(screen, scale));
            eraser.setScreen(MainScreen(screen, scale));
            // The widest size text is the slider's maximum, 50 at scale 1 and 100 at scale 2; for
            // opacity it is 100% and for the eraser 60. Each case is checked on four layouts: two
            // screen heights at two scales.
            const struct {
                ViewController *panel;
                const char *label, *plus;
                QString widest;
                int rightLimit; // where the panel's own drawing starts
            } cases[] = {
                {&brush, "lbBrushSize", "btnIncreaseSize", QString::number(int(50 * scale)), 260},
                {&brush, "lbBrushOpacity", "btnIncreaseOpacity", QStringLiteral("100%"), 251},
                {&eraser, "lbEraseSize", "btnIncreaseSize", QStringLiteral("60"), 236},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(c.label) + " " + std::to_string(int(screen.height())) +
                             "@" + std::to_string(int(scale)));
                auto *label = c.panel->view()->findChild<QLabel *>(QLatin1String(c.label));
                QAbstractButton *plus = buttonIn(*c.panel, c.plus);
                ASSERT_TRUE(label && plus);
                EXPECT_LE(label->fontMetrics().horizontalAdvance(c.widest), label->width());
                EXPECT_FALSE(label->geometry().intersects(plus->geometry()));
                // QRect::right() is the last pixel column, x + width - 1.
                EXPECT_LE(label->geometry().right(), c.rightLimit);
            }
        }
    }
}

// Dragging leaves the slider between whole numbers; the setting is the truncated value.
TEST_F(ToolPanelsTest, SliderMovesSetTheTruncatedValue)
{
    PaintToolViewController brush(&hub);
    brush.view();
    brush.populateValues();
    EraseToolViewController eraser(&hub);
    eraser.view();
    struct Row {
        Slider *slider;
        QLabel *label;
        std::function<int()> setting;
        const char *suffix;
    };
    const Row rows[] = {
        {brush.slBrushSize(), brush.lbBrushSize(), [&] { return hub.brushSize(); }, ""},
        {brush.slOpacity(), brush.lbBrushOpacity(), [&] { return hub.opacity(); }, "%"},
        {eraser.slEraseSize(), eraser.lbEraseSize(), [&] { return hub.eraserSize(); }, ""},
    };
    for (const Row &row : rows) {
        bool sawFraction = false;
        for (int step = 0; step < 6; ++step) {
            // Even steps press PageUp and odd steps press Right on the track widget, so the
            // track's page and single steps drive the panel's float value.
            QTest::keyClick(row.slider->track(), step % 2 ? Qt::Key_Right : Qt::Key_PageUp);
            const float value = row.slider->value();
            // At least one of the six positions must fall between whole numbers, or the truncation
            // check below would pass trivially.
            sawFraction = sawFraction || value != float(int(value));
            // int() truncates, so a value of 6.8 must reach the hub as 6 and be shown as 6.
            EXPECT_EQ(row.setting(), int(value)) << value;
            EXPECT_EQ(row.label->text(), QString::number(int(value)) + row.suffix);
        }
        EXPECT_TRUE(sawFraction);
    }
}

TEST_F(ToolPanelsTest, PlusAndMinusMoveByOneUpToTheirStops)
{
    enum Control { Size, Opacity, Eraser };
    struct Case {
        qreal scale;
        Control control;
        const char *button;
        float start;
        float slider;            // the slider's value afterwards
        std::optional<int> sent; // what reached the hub, if anything
    };
    // At scale 2 the slider reaches 100 but plus stops at 50: from 49.5 it goes to 50.5 and sends
    // 50, while from 50.5 or 50 it does nothing. At scale 1 the slider's own maximum clamps 49.5 +
    // 1 to 50. Minus from 1.5 clamps at the minimum of 1 and sends 1. A button already at its stop
    // sends nothing and leaves the label alone.
    const Case cases[] = {
        {2.0, Size, "btnIncreaseSize", 49.5f, 50.5f, 50},
        {2.0, Size, "btnIncreaseSize", 50.5f, 50.5f, std::nullopt}, // 50, not the maximum of 100
        {2.0, Size, "btnIncreaseSize", 50.0f, 50.0f, std::nullopt},
        {1.0, Size, "btnIncreaseSize", 49.5f, 50.0f, 50}, // the slider keeps to its range
        {1.0, Size, "btnReduceSize", 7.8f, 6.8f, 6},
        {1.0, Size, "btnReduceSize", 1.5f, 1.0f, 1},
        {1.0, Size, "btnReduceSize", 1.0f, 1.0f, std::nullopt},
        {1.0, Opacity, "btnIncreaseOpacity", 99.5f, 100.0f, 100},
        {1.0, Opacity, "btnIncreaseOpacity", 100.0f, 100.0f, std::nullopt},
        {1.0, Opacity, "btnReduceOpacity", 90.0f, 89.0f, 89},
        {1.0, Opacity, "btnReduceOpacity", 1.0f, 1.0f, std::nullopt},
        {1.0, Eraser, "btnIncreaseSize", 59.5f, 60.0f, 60},
        {1.0, Eraser, "btnIncreaseSize", 60.0f, 60.0f, std::nullopt},
        {1.0, Eraser, "btnIncreaseSize", 12.3f, 13.3f, 13},
        {1.0, Eraser, "btnReduceSize", 1.0f, 1.0f, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " from " + std::to_string(c.start));
        // The hub outlives the cases, so its lists are cleared here, while the panels are made new
        // each time.
        hub.sizeCalls.clear();
        hub.opacityCalls.clear();
        hub.eraserCalls.clear();
        PaintToolViewController brush(&hub);
        EraseToolViewController eraser(&hub);
        brush.setScreen(MainScreen(QSizeF(320, 480), c.scale));
        eraser.setScreen(MainScreen(QSizeF(320, 480), c.scale));
        // The cast gives both branches of the conditional their common base type.
        ViewController &panel = c.control == Eraser ? static_cast<ViewController &>(eraser) : brush;
        panel.view();
        Slider *slider = c.control == Size      ? brush.slBrushSize()
                         : c.control == Opacity ? brush.slOpacity()
                                                : eraser.slEraseSize();
        QLabel *label = c.control == Size      ? brush.lbBrushSize()
                        : c.control == Opacity ? brush.lbBrushOpacity()
                                               : eraser.lbEraseSize();
        const QList<int> &calls = c.control == Size      ? hub.sizeCalls
                                  : c.control == Opacity ? hub.opacityCalls
                                                         : hub.eraserCalls;
        slider->setValue(c.start);
        // The label is read after setValue, so an unchanged label means the click itself did
        // nothing.
        const QString labelBefore = label->text();
        QAbstractButton *button = buttonIn(panel, c.button);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FLOAT_EQ(slider->value(), c.slider);
        if (c.sent) {
            EXPECT_EQ(calls, QList<int>{*c.sent});
            EXPECT_TRUE(label->text().startsWith(QString::number(*c.sent)));
        } else {
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_EQ(label->text(), labelBefore);
        }
    }
}

TEST_F(ToolPanelsTest, BrushPreviewDrawsTheSizeDiscAndTheOpacityStroke)
{
    // Hub fields are set before the view is drawn. Opacity is changed between grabs, and each new
    // picture reflects it.
    hub.brushSizeValue = 20;
    hub.brush = Color(1.0f, 0.0f, 0.0f, 1.0f);
    PaintToolViewController panel(&hub);
    auto *view = panel.view();
    auto grabAt = [&](int opacity) {
        hub.opacityValue = opacity;
        return picture(view);
    };
    const QImage full = grabAt(100);
    // Disc of 20 points centred on (290, 45), inside a dark translucent rim 1 point wide.
    EXPECT_EQ(pixel(full, 290, 45), qRgba(255, 0, 0, 255));
    // 282 is 8 points left of the centre, inside the 10-point radius; 300 lies on the radius and
    // so on the rim, and 302 is beyond it.
    EXPECT_EQ(pixel(full, 282, 45), qRgba(255, 0, 0, 255));
    const QRgb rim = pixel(full, 300, 45);
    EXPECT_NEAR(qAlpha(rim), 128, 16);
    EXPECT_LT(qRed(rim), 60);
    EXPECT_EQ(qAlpha(pixel(full, 302, 45)), 0);

    // The stroke from (254, 104), 60 long and 15 wide, at the brush opacity over the backdrop.
    EXPECT_EQ(pixel(full, 284, 104), qRgba(255, 0, 0, 255));
    // 97 is 7 points above the centre line, inside the 7.5-point half-width; 284 is 30 points
    // along, mid-stroke.
    EXPECT_EQ(pixel(full, 254, 97), qRgba(255, 0, 0, 255));
    EXPECT_NE(pixel(full, 252, 104), qRgba(255, 0, 0, 255)); // butt caps: backdrop beyond the end
    // The pixel is opaque there, so the backdrop is drawn right up past the stroke's end.
    EXPECT_EQ(qAlpha(pixel(full, 252, 104)), 255);
    const QRgb faint = pixel(grabAt(1), 284, 104);
    const QRgb half = pixel(grabAt(50), 284, 104);
    // The stroke is red, so green comes only from the backdrop. At opacity 1 nearly all of it
    // shows, and at 50 it falls to between 40% and 60% of that.
    EXPECT_GT(qGreen(faint), 180);
    EXPECT_LT(qGreen(half), qGreen(faint) * 0.6);
    EXPECT_GT(qGreen(half), qGreen(faint) * 0.4);
}

TEST_F(ToolPanelsTest, BrushSizeDiscIsInPointsOnATwoTimesScreen)
{
    // 40 pixels at scale 2 are a disc of 20 points: the same picture as 20 pixels at scale 1.
    hub.brushSizeValue = 40;
    PaintToolViewController panel(&hub);
    panel.setScreen(MainScreen(QSizeF(320, 480), 2.0));
    const QImage image = picture(panel.view());
    // No brush colour is set here, so the disc has the hub's own colour; 282 is inside and 302
    // beyond the same 10-point radius as at scale 1.
    EXPECT_EQ(pixel(image, 282, 45), qRgba(0, 0, 0, 255));
    EXPECT_LT(qAlpha(pixel(image, 300, 45)), 200);
    EXPECT_EQ(qAlpha(pixel(image, 302, 45)), 0);
}

TEST_F(ToolPanelsTest, EraserPreviewIsAWhiteDiscOfTheSizeInPoints)
{
    for (qreal scale : {1.0, 2.0}) {
        // 41 is used at both scales and gives the same disc, so the eraser size is taken as
        // points. A radius of 20.5 about (266.5, 77) puts 285 inside, 287 on the rim and 289
        // outside.
        hub.eraserSizeValue = 41;
        EraseToolViewController panel(&hub);
        panel.setScreen(MainScreen(QSizeF(320, 480), scale));
        auto *root = qobject_cast<EraseToolView *>(panel.view());
        ASSERT_TRUE(root);
        EXPECT_EQ(root->sizePreviewPoint(), QPointF(266.5, 77));
        EXPECT_EQ(panel.lbEraseSize()->text(), "41");
        const QImage image = picture(root);
        EXPECT_EQ(pixel(image, 266, 77), qRgba(255, 255, 255, 255));
        EXPECT_EQ(pixel(image, 285, 77), qRgba(255, 255, 255, 255));
        EXPECT_NEAR(qAlpha(pixel(image, 287, 77)), 128, 16);
        EXPECT_EQ(qAlpha(pixel(image, 289, 77)), 0);
    }
}

TEST_F(ToolPanelsTest, ClearButtonAsksTheToolkit)
{
    FakeToolkit toolkit;
    EraseToolViewController panel(&hub);
    panel.setToolkitDelegate(&toolkit);
    // The click reaches the toolkit delegate, which the fake counts as a new painting.
    QTest::mouseClick(buttonIn(panel, "btnClear"), Qt::LeftButton);
    EXPECT_EQ(toolkit.newPaintings, 1);
    // Changing the size never clears anything.
    QTest::mouseClick(buttonIn(panel, "btnReduceSize"), Qt::LeftButton);
    EXPECT_EQ(toolkit.newPaintings, 1);
}
