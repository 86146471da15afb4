/*
 * Tests how the canvas editor draws brush and eraser pans, dots and stamps into its layers. Each
 * test starts from the fixture's 320 x 480 point view at scale 2 with layers made; cases that need
 * another scale rebuild it with makeView. A point p is read at device pixel p * scale, so point
 * (100, 100) is pixel (200, 200). The shown picture (getCanvasImage) includes a pan in progress,
 * while the main layer holds only finished actions, and several checks replay the undo stack over
 * the history layer.
 */
#include "CanvasFixture.h"

using testsupport::pixelAt;

using CanvasRendering = CanvasFixture;

// Both segments are painted at 50 percent opacity, so where one pan crosses itself the colour must
// not add up.
TEST_F(CanvasRendering, OneStrokeDoesNotBuildUpWhereItOverlapsItselfTwoStrokesDo)
{
    view->setBrushColor(Color(1, 0, 0, 1));
    view->setBrushSize(20);
    view->resetBrushWithOpacity(50);
    // A cross: the two segments of one stroke overlap at (100, 100).
    stroke(0, {{50, 100}, {150, 100}, {100, 100}, {100, 50}, {100, 150}}, false);
    // A pan in progress is only in the shown picture, so it is read there rather than from the
    // main layer.
    const QImage shown = view->getCanvasImage();
    const auto crossing = pixelAt(shown, 200, 200);
    // Pixel (140, 200) is point (70, 100), which only the horizontal segment covers.
    const auto single = pixelAt(shown, 140, 200);
    EXPECT_EQ(crossing, single);
    // 50 percent of 255 is 127.5, so 128 with one step of rounding either way.
    EXPECT_NEAR(crossing.a, 128, 1);
    EXPECT_TRUE(testsupport::isTransparent(mainLayer())) << "a stroke in progress stays out of "
                                                            "the main layer";
    // Ending the pan merges the brush layer into the main layer and leaves the brush layer empty.
    view->handlePanEnd(0);
    EXPECT_EQ(pixelAt(mainLayer(), 200, 200), crossing) << "merging does not change the picture";
    EXPECT_TRUE(testsupport::isTransparent(canvas().mBrushLayer().image()));

    // This vertical line crosses point (100, 100) again but misses (70, 100), so only the crossing
    // darkens.
    stroke(0, {{100, 60}, {100, 140}});
    EXPECT_GT(pixelAt(mainLayer(), 200, 200).a, crossing.a + 40) << "a second stroke adds up";
    EXPECT_EQ(pixelAt(mainLayer(), 140, 200), single);
}

// tool is 0 for the brush and 1 for the eraser; expectedPixels is the visible thickness that
// countRun should find.
struct LineCase {
    qreal scale;
    int tool;
    float size;
    int expectedPixels;
};

TEST_F(CanvasRendering, LineWidthsInDevicePixels)
{
    // The brush size counts device pixels, the eraser size points.
    const LineCase cases[] = {{2, 0, 10, 10}, {1, 0, 10, 10}, {2, 1, 20, 40}, {1, 1, 20, 20}};
    // The eraser cases first paint the whole canvas opaque, so the cleared pixels (alpha below
    // 128) can be counted.
    for (const LineCase &c : cases) {
        makeView({320, 480}, c.scale);
        if (c.tool == 1) {
            paintEverything();
            view->setEraserSize(c.size);
        } else {
            view->setBrushSize(c.size);
        }
        stroke(c.tool, {{50, 100}, {250, 100}});
        // Point x 150 is the middle of the segment; the column scan crosses the line once and
        // gives its thickness.
        const int x = int(150 * c.scale);
        EXPECT_EQ(countRun(mainLayer(), x, 0, true, c.tool == 1), c.expectedPixels)
            << "scale " << c.scale << " tool " << c.tool;
    }
}

TEST_F(CanvasRendering, DotDiameters)
{
    struct DotCase {
        qreal scale;
        int tool;
        float size;
        int expectedPixels;
    } cases[] = {{2, 0, 20, 20}, {2, 1, 20, 40}, {1, 1, 20, 20}, {3, 0, 30, 30}};
    for (const DotCase &c : cases) {
        makeView({320, 480}, c.scale);
        if (c.tool == 1) {
            paintEverything();
            view->setEraserSize(c.size);
        } else {
            view->setBrushSize(c.size);
        }
        view->drawDotWithUserAction(c.tool, {100, 100});
        // The dot is measured along the row and the column through its centre, and both must give
        // the diameter.
        const int centre = int(100 * c.scale);
        EXPECT_EQ(countRun(mainLayer(), centre, centre, false, c.tool == 1), c.expectedPixels)
            << "scale " << c.scale << " tool " << c.tool;
        EXPECT_EQ(countRun(mainLayer(), centre, centre, true, c.tool == 1), c.expectedPixels);
        expectMainEqualsReplay("after the dot");
    }
}

TEST_F(CanvasRendering, TapAtThirtyPercentGoesStraightIntoTheMainLayer)
{
    // A tap skips the brush layer, so its opacity must already be applied when it reaches the main
    // layer.
    view->resetBrushWithOpacity(30);
    view->setBrushColor(Color(0, 0, 1, 1));
    view->drawDotWithUserAction(0, {60, 60});
    const auto p = pixelAt(mainLayer(), 120, 120);
    // 30 percent of 255 is 76.5, so about 77.
    EXPECT_NEAR(p.a, 77, 1);
    // With a fully saturated blue and premultiplied pixels, the blue channel equals the alpha.
    EXPECT_EQ(p.b, p.a);
    EXPECT_TRUE(testsupport::isTransparent(canvas().mBrushLayer().image()));
    const Record &record = *canvas().undoStack().back();
    EXPECT_EQ(record.type(), RecordTypeBrushDot);
    EXPECT_EQ(record.opacity(), 30);
    // The test sets no brush size, so the record carries the editor's starting size of 10.
    EXPECT_EQ(record.size(), 10.0f);
}

TEST_F(CanvasRendering, OpacityChangedMidStrokeAppliesToTheWholeStroke)
{
    view->setBrushSize(20);
    view->resetBrushWithOpacity(80);
    view->brushFrom({20, 20}, {100, 20});
    // The first segment was painted at 80 percent and the second at 20 percent.
    view->resetBrushWithOpacity(20);
    view->brushFrom({100, 20}, {100, 100});
    const QImage shown = view->getCanvasImage();
    // Pixel (100, 40) is point (50, 20) on the first segment, yet it shows 20 percent (51 of 255),
    // the same as point (100, 75) on the second.
    EXPECT_NEAR(pixelAt(shown, 100, 40).a, 51, 1);
    EXPECT_EQ(pixelAt(shown, 100, 40), pixelAt(shown, 200, 150));
    view->handlePanEnd(0);
    EXPECT_EQ(pixelAt(mainLayer(), 100, 40), pixelAt(shown, 100, 40));
    EXPECT_EQ(canvas().undoStack().back()->opacity(), 20);
}

namespace {

// A picture stored as the stamp placement hands it over: vertically mirrored. Its first row is
// red, the rest blue, so upright on screen the red row is at the bottom.
QImage storedStamp(QSize pixels, qreal scale)
{
    // Every pixel starts blue, then row 0 is painted red.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 255));
    for (int x = 0; x < pixels.width(); ++x)
        image.setPixel(x, 0, qRgb(255, 0, 0));
    // The device pixel ratio gives the size in points: 20 x 10 pixels at ratio 2 are 10 x 5
    // points.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

TEST_F(CanvasRendering, StampLandsAtTheUnzoomedPointMirroredBackUpright)
{
    // The view point (200, 100) divided by the 2.0 passed in gives the record's canvas location
    // (100, 50).
    view->drawStampView(storedStamp({20, 10}, 2), 2.0f, 1.0f, {200, 100});
    ASSERT_EQ(canvas().undoStack().size(), 1u);
    const Record &record = *canvas().undoStack().back();
    EXPECT_EQ(record.type(), RecordTypeStamp);
    EXPECT_EQ(record.location(), QPointF(100, 50));
    // 10 x 5 points at (100, 50): device pixels 200..219 x 100..109.
    EXPECT_EQ(pixelAt(mainLayer(), 205, 109), (testsupport::Argb{255, 255, 0, 0}));
    EXPECT_EQ(pixelAt(mainLayer(), 205, 100), (testsupport::Argb{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(mainLayer(), 219, 108).a, 255);
    // Pixels just past the right, bottom and left edges must stay transparent, so the stamp is
    // neither shifted nor enlarged.
    EXPECT_EQ(pixelAt(mainLayer(), 220, 105).a, 0);
    EXPECT_EQ(pixelAt(mainLayer(), 205, 110).a, 0);
    EXPECT_EQ(pixelAt(mainLayer(), 199, 105).a, 0);
    expectMainEqualsReplay("stamp replay");
    // The delegate's last report enables undo and disables redo.
    EXPECT_EQ(delegate.reports.back(), std::make_pair(true, false));
}

TEST_F(CanvasRendering, StampOfAnotherScaleKeepsItsSizeInPointsNowAndOnReplay)
{
    // 20 x 10 pixels at scale 1 are 20 x 10 points: 40 x 20 pixels on this screen.
    view->drawStampView(storedStamp({20, 10}, 1), 1.0f, 1.0f, {10, 10});
    // Points 10..29 x 10..19 are pixels 20..59 x 20..39, with the red stored row at the bottom row
    // 39.
    EXPECT_GT(pixelAt(mainLayer(), 59, 39).r, 200);
    EXPECT_EQ(pixelAt(mainLayer(), 59, 20).b, 255);
    EXPECT_EQ(pixelAt(mainLayer(), 60, 30).a, 0);
    EXPECT_EQ(pixelAt(mainLayer(), 30, 40).a, 0);
    // The record's picture has the layer's resolution, so its archived copy (scale 1) replays
    // at the same place and size.
    EXPECT_EQ(canvas().undoStack().back()->image().size(), QSize(40, 20));
    expectMainEqualsReplay();
}

TEST_F(CanvasRendering, ClearLayersEmptiesAllFourAndKeepsTheStacks)
{
    // Eleven dots already exceed the ten records the stacks keep.
    for (int i = 0; i < 11; ++i)
        view->drawDotWithUserAction(0, {10.0 + 20 * i, 30});
    stroke(0, {{10, 100}, {200, 100}}, false); // in progress
    paintEverything();
    stroke(1, {{10, 200}, {200, 200}}, false); // erasing, in progress
    const auto undoCount = canvas().undoStack().size();
    canvas().clearLayers();
    for (const LayerObject *layer : {&canvas().mLayer(), &canvas().mBrushLayer(),
                                     &canvas().mEraserLayer(), &canvas().mHistoryLayer()})
        EXPECT_TRUE(testsupport::isTransparent(layer->image()));
    EXPECT_EQ(canvas().undoStack().size(), undoCount);
    // Clearing the layers leaves the stacks as they were, still holding ten records.
    EXPECT_EQ(canvas().undoStack().size(), 10u);
}

TEST_F(CanvasRendering, RestoreCanvasStretchesThePictureOverTheLayer)
{
    // 160 x 240 pixels over a 640 x 960 layer is a stretch of 4 in both directions.
    QImage picture(160, 240, QImage::Format_ARGB32);
    picture.fill(QColor(0, 255, 0));
    for (int x = 0; x < 160; ++x)
        picture.setPixel(x, 0, qRgb(255, 0, 0)); // top row red: upright
    canvas().restoreCanvasWithImage(picture);
    // Row 0 stays red at the top, so the restored picture is not mirrored.
    EXPECT_EQ(pixelAt(mainLayer(), 300, 0).r, 255);
    EXPECT_EQ(pixelAt(mainLayer(), 300, 500), (testsupport::Argb{255, 0, 255, 0}));
    EXPECT_EQ(pixelAt(mainLayer(), 639, 959).a, 255);
    // A restore is not an action, so nothing is recorded.
    EXPECT_TRUE(canvas().undoStack().empty());

    const QImage before = mainLayer().copy();
    // A null image leaves the main layer as it was.
    canvas().restoreCanvasWithImage(QImage());
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), before), 0);
}

TEST_F(CanvasRendering, DrawingBeforeTheLayersExistDoesNothing)
{
    makeView({320, 480}, 2, false);
    // With no layers made, none of these calls paints anything or asks for a redraw.
    view->brushFrom({0, 0}, {100, 100});
    view->erasePoint({10, 10});
    view->brushPoint({10, 10});
    EXPECT_FALSE(canvas().hasLayers());
    EXPECT_TRUE(displayed.empty());
    // The canvas image still has the view's full size in device pixels, 320 x 480 at scale 2.
    EXPECT_TRUE(view->getCanvasImage().size() == QSize(640, 960));
    EXPECT_TRUE(testsupport::isTransparent(view->getCanvasImage()));
}

TEST_F(CanvasRendering, SnapshotsAreUprightCopiesOfScaleOne)
{
    view->brushFrom({0, 0}, {0, 1}); // top left corner
    const QImage snapshot = canvas().UIImageFromLayer(canvas().mBrushLayer());
    EXPECT_EQ(snapshot.devicePixelRatio(), 1.0);
    EXPECT_EQ(snapshot.size(), QSize(640, 960));
    // The mark appears at the top of the snapshot rather than the bottom, so the picture is
    // upright.
    EXPECT_GT(pixelAt(snapshot, 1, 1).a, 0);
    EXPECT_EQ(pixelAt(snapshot, 1, 958).a, 0);
    // A layer that was never given a size gives a null image.
    EXPECT_TRUE(canvas().UIImageFromLayer(LayerObject()).isNull());
}
