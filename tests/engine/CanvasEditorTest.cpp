/*
 * Exercises the canvas editor view built by the CanvasFixture: its brush defaults, the first
 * display that creates the layers and restores the painting, the compositing of a stroke still in
 * progress, the undo and redo stacks and what they report, resetting or restoring a painting, and
 * drawing under a moved or zoomed painter. Each test reads the view, canvas(), the delegate's
 * restore count and report pairs, and the rectangles collected in displayed. In every report pair
 * the first value follows whether undo is possible and the second whether redo is; one dot undone
 * reports (false, true), for example.
 */
#include "CanvasFixture.h"

using testsupport::maxChannelDifference;
using testsupport::pixelAt;

using CanvasEditorTest = CanvasFixture;

TEST_F(CanvasEditorTest, StartsWithTheDefaultBrush)
{
    // A 320 by 568 point view at scale 2, so its layers are 640 by 1136 pixels.
    makeView({320, 568}, 2, false);
    EXPECT_EQ(view->brushColor(), Color::black());
    EXPECT_EQ(view->brushSize(), 10.0f);
    EXPECT_EQ(view->eraserSize(), 20.0f);
    EXPECT_EQ(canvas().mOpacity(), 100);
    EXPECT_EQ(canvas().contentsScale(), 2.0f);
    EXPECT_EQ(canvas().size(), QSizeF(320, 568));
    // Asking for an opacity of 140 leaves the canvas at its maximum of 100.
    view->resetBrushWithOpacity(140);
    EXPECT_EQ(canvas().mOpacity(), 100);
}

TEST_F(CanvasEditorTest, FirstDisplayCreatesTheLayersAndRestoresThePaintingBeforeDrawing)
{
    makeView({320, 480}, 2, false);
    QImage saved(640, 960, QImage::Format_ARGB32_Premultiplied);
    saved.fill(QColor(255, 0, 0));
    // The restore hook must find the layers already made, and it runs during the first drawRect,
    // before anything is composited.
    delegate.onRestore = [&] {
        EXPECT_TRUE(canvas().hasLayers());
        view->restoreWithImage(saved);
    };
    QImage target(640, 960, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    target.setDevicePixelRatio(2);
    {
        QPainter painter(&target);
        view->drawRect(QRectF(0, 0, 320, 480), painter);
        // The second draw must not restore again; restores stays at one and initLayers then
        // reports that nothing was created.
        view->drawRect(QRectF(0, 0, 320, 480), painter);
    }
    EXPECT_EQ(delegate.restores, 1);
    EXPECT_EQ(canvas().mLayer().pixelSize(), QSize(640, 960));
    // Pixel (320, 480) of the 640 by 960 target is point (160, 240), the centre, which shows the
    // restored red.
    EXPECT_EQ(pixelAt(target, 320, 480), (testsupport::Argb{255, 255, 0, 0}));
    EXPECT_FALSE(view->initLayers());
    EXPECT_EQ(delegate.restores, 1);
}

TEST_F(CanvasEditorTest, DisplayCompositesTheStrokeInProgressAsItWillBeMerged)
{
    paintEverything(Color(0, 0.5f, 0.5f, 0.5f));
    view->resetBrushWithOpacity(37);
    view->setBrushColor(Color(1, 0.5f, 0, 1));
    view->setBrushSize(30);
    displayed.clear();
    view->brushFrom({100, 100}, {180, 130});
    ASSERT_EQ(displayed.size(), 1u);
    // A single redraw rectangle is expected for the segment, and it must hold the box 7.5 points
    // past the segment's ends on each side, from 92.5 to 187.5 across and from 92.5 to 137.5 down.
    const QRectF dirty = displayed.front();
    EXPECT_TRUE(dirty.contains(QRectF(92.5, 92.5, 95, 45))) << "covers the segment and its caps";
    EXPECT_LT(dirty.width() * dirty.height(), 150 * 100) << "only the touched area";

    QImage target(640, 960, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    target.setDevicePixelRatio(2);
    {
        QPainter painter(&target);
        view->drawRect(dirty, painter);
    }
    // Points become pixels at the target's ratio of 2, so only the dirty area is compared with the
    // canvas image.
    const QRect px(int(dirty.x() * 2), int(dirty.y() * 2), int(dirty.width() * 2),
                   int(dirty.height() * 2));
    const QImage shown = view->getCanvasImage();
    EXPECT_EQ(maxChannelDifference(target.copy(px), shown.copy(px)), 0);
    // The pixel just above and left of the dirty area stays clear, because drawRect paints only
    // the rectangle it is given.
    EXPECT_EQ(pixelAt(target, px.left() - 1, px.top() - 1).a, 0) << "nothing outside the rectangle";

    // Ending the pan merges the stroke, and the merged layer must match what was displayed while
    // it was in progress.
    view->handlePanEnd(0);
    EXPECT_EQ(maxChannelDifference(mainLayer(), shown), 0) << "merging does not shift the picture";
}

TEST_F(CanvasEditorTest, EraserTapOnAnEmptyPaintingIsStillAnAction)
{
    view->setBrushColor(Color(0.1f, 0.2f, 0.3f, 1));
    view->setEraserSize(25);
    // Index 1 selects the eraser; even with nothing to erase the tap records the eraser size,
    // location, brush colour and full opacity.
    view->drawDotWithUserAction(1, {50, 60});
    ASSERT_EQ(view->getUndoStack().size(), 1u);
    const Record &record = *view->getUndoStack().back();
    EXPECT_EQ(record.type(), RecordTypeEraserDot);
    EXPECT_EQ(record.size(), 25.0f);
    EXPECT_EQ(record.location(), QPointF(50, 60));
    EXPECT_EQ(record.color(), Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(record.opacity(), 100);
    ASSERT_FALSE(delegate.reports.empty());
    EXPECT_EQ(delegate.reports.back(), std::make_pair(true, false));
    EXPECT_TRUE(testsupport::isTransparent(mainLayer()));
}

TEST_F(CanvasEditorTest, CancelledPanStaysVisibleAndJoinsTheNextStrokesRecord)
{
    // Without handlePanEnd the stroke stays out of the main layer and off the undo stack, yet the
    // canvas image shows it at pixel (120, 40), which is point (60, 20) on the segment.
    view->brushFrom({20, 20}, {100, 20}); // the system cancels this pan: no end
    EXPECT_TRUE(view->getUndoStack().empty());
    EXPECT_TRUE(testsupport::isTransparent(mainLayer()));
    EXPECT_EQ(pixelAt(view->getCanvasImage(), 120, 40).a, 255);

    stroke(0, {{20, 200}, {100, 200}});
    ASSERT_EQ(view->getUndoStack().size(), 1u);
    // The next finished stroke's record holds both strokes, so a single undo removes the cancelled
    // one as well.
    const QImage recorded = view->getUndoStack().back()->image();
    EXPECT_EQ(pixelAt(recorded, 120, 40).a, 255);
    EXPECT_EQ(pixelAt(recorded, 120, 400).a, 255);
    view->undo();
    EXPECT_TRUE(testsupport::isTransparent(view->getCanvasImage()));
}

TEST_F(CanvasEditorTest, EveryActionEmptiesRedoAndReports)
{
    struct Action {
        const char *name;
        std::function<void()> run;
    };
    QImage stamp(20, 20, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::red);
    const std::vector<Action> actions = {
        {"brush pan",
         [&] {
             stroke(0, {{10, 10}, {50, 50}});
         }},
        {"eraser pan",
         [&] {
             stroke(1, {{10, 10}, {50, 50}});
         }},
        {"brush tap",
         [&] {
             view->drawDotWithUserAction(0, {30, 30});
         }},
        {"eraser tap",
         [&] {
             view->drawDotWithUserAction(1, {30, 30});
         }},
        {"stamp",
         [&] {
             view->drawStampView(stamp, 1.0f, 1.0f, {30, 30});
         }},
    };
    for (const Action &action : actions) {
        SCOPED_TRACE(action.name);
        // Each action starts from a fresh view with one dot on the undo stack and one on the redo
        // stack, so emptying redo is visible.
        makeView();
        view->drawDotWithUserAction(0, {100, 100});
        view->drawDotWithUserAction(0, {120, 100});
        view->undo();
        EXPECT_EQ(delegate.reports.back(), std::make_pair(true, true));
        action.run();
        EXPECT_EQ(view->getUndoStack().size(), 2u);
        EXPECT_TRUE(view->getRedoStack().empty());
        EXPECT_EQ(delegate.reports.back(), std::make_pair(true, false));
    }
}

TEST_F(CanvasEditorTest, UndoRedoReportAndRedrawTheWholeView)
{
    view->drawDotWithUserAction(0, {100, 100});
    displayed.clear();
    view->undo();
    EXPECT_EQ(delegate.reports.back(), std::make_pair(false, true));
    ASSERT_FALSE(displayed.empty());
    // Undo redraws the whole view rather than only the area the dot touched.
    EXPECT_EQ(displayed.back(), view->bounds());
    view->redo();
    EXPECT_EQ(delegate.reports.back(), std::make_pair(true, false));
    // On empty stacks: reported again, nothing changes.
    view->redo();
    EXPECT_EQ(delegate.reports.back(), std::make_pair(true, false));
    EXPECT_EQ(view->getUndoStack().size(), 1u);
}

TEST_F(CanvasEditorTest, ClearVorlaEmptiesEverythingAndDisablesBoth)
{
    paintEverything();
    view->drawDotWithUserAction(1, {10, 10});
    view->undo();
    // Clearing happens with records on both stacks and empties them, the canvas and the history
    // image, then redraws the whole view.
    view->clearVorla();
    EXPECT_EQ(delegate.reports.back(), std::make_pair(false, false));
    EXPECT_TRUE(view->getUndoStack().empty());
    EXPECT_TRUE(view->getRedoStack().empty());
    EXPECT_TRUE(testsupport::isTransparent(view->getCanvasImage()));
    EXPECT_TRUE(testsupport::isTransparent(view->getHistoryLayerImg()));
    EXPECT_EQ(displayed.back(), view->bounds());
}

TEST_F(CanvasEditorTest, ResetWithImageOpensAPictureAsANewPainting)
{
    view->drawDotWithUserAction(0, {100, 100});
    view->drawDotWithUserAction(0, {150, 100});
    view->undo();
    const auto reports = delegate.reports.size();
    const auto shown = displayed.size();
    // A null image is ignored: the stacks, reports and redraws are all unchanged.
    view->resetWithImage(QImage());
    EXPECT_EQ(view->getUndoStack().size(), 1u);
    EXPECT_EQ(view->getRedoStack().size(), 1u);
    EXPECT_EQ(delegate.reports.size(), reports);
    EXPECT_EQ(displayed.size(), shown);

    QImage picture(640, 960, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255, 128));
    view->resetWithImage(picture);
    EXPECT_TRUE(view->getUndoStack().empty());
    EXPECT_TRUE(view->getRedoStack().empty());
    EXPECT_EQ(delegate.reports.back(), std::make_pair(false, false));
    // The opened picture is kept in premultiplied form, both in the main layer and as the history
    // image undo falls back to.
    const QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(maxChannelDifference(mainLayer(), expected), 0);
    EXPECT_EQ(maxChannelDifference(view->getHistoryLayerImg(), expected), 0);
    // Drawing on it and undoing goes back to the picture.
    stroke(1, {{0, 0}, {320, 480}});
    view->undo();
    EXPECT_EQ(maxChannelDifference(mainLayer(), expected), 0);
}

TEST_F(CanvasEditorTest, RestoringTheStacksLeavesButtonsAndDisplayAlone)
{
    auto record = std::make_shared<Record>(RecordTypeBrushDot);
    record->setSize(20);
    record->setColor(Color::black());
    record->setOpacity(100);
    record->setLocation(QPointF(50, 50));
    const auto reports = delegate.reports.size();
    const auto shown = displayed.size();
    // The same record may sit on both stacks; restoring them neither redraws nor reports nor
    // replays any record.
    view->restoreWithUndoStack(RecordStack{record}, RecordStack{record, record});
    EXPECT_EQ(delegate.reports.size(), reports);
    EXPECT_EQ(displayed.size(), shown);
    EXPECT_EQ(view->getUndoStack().size(), 1u);
    EXPECT_EQ(view->getRedoStack().size(), 2u);
    EXPECT_TRUE(testsupport::isTransparent(mainLayer())) << "no replay until the next undo or redo";
    // Only this call sends the report that matches the restored stacks.
    view->updateUndoRedoState();
    EXPECT_EQ(delegate.reports.back(), std::make_pair(true, true));
}

TEST_F(CanvasEditorTest, NullStampAndUnusableZoomDoNothing)
{
    // A null stamp is dropped first; a zoom of zero on the canvas is dropped too, so nothing is
    // drawn, recorded or reported.
    view->drawStampView(QImage(), 1.0f, 1.0f, {10, 10});
    QImage stamp(10, 10, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::red);
    canvas().drawStampView(stamp, 0.0f, 1.0f, {10, 10});
    EXPECT_TRUE(view->getUndoStack().empty());
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_TRUE(testsupport::isTransparent(mainLayer()));
}

// The painting screen draws through a painter that may be moved (the board's position) or zoomed.
TEST_F(CanvasEditorTest, DisplayFollowsThePaintersTransform)
{
    view->setBrushColor(Color(0, 1, 0, 1));
    view->setBrushSize(8);
    view->drawDotWithUserAction(0, {50, 60});
    struct Case {
        QTransform transform;
        // Each expected point is the dot at (50, 60) mapped by the transform; in the last case the
        // scale applies first, giving (50 × 0.8 + 32, 60 × 0.8 + 48) = (72, 96).
        QPointF expectedPoint; // where the dot's centre lands, in points of the target
    } cases[] = {
        {QTransform(), {50, 60}},
        {QTransform::fromTranslate(10, 20), {60, 80}},
        {QTransform::fromScale(2, 2), {100, 120}},
        {QTransform::fromScale(0.8, 0.8) * QTransform::fromTranslate(32, 48), {72, 96}},
    };
    for (const Case &c : cases) {
        QImage target(800, 1000, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        target.setDevicePixelRatio(2);
        {
            QPainter painter(&target);
            painter.setTransform(c.transform);
            view->drawRect(view->bounds(), painter);
        }
        // The target's device pixel ratio is 2, so a point in the target is two pixels in the
        // image.
        const int x = int(c.expectedPoint.x() * 2), y = int(c.expectedPoint.y() * 2);
        EXPECT_EQ(pixelAt(target, x, y), (testsupport::Argb{255, 0, 255, 0}))
            << c.expectedPoint.x() << "," << c.expectedPoint.y();
        EXPECT_EQ(pixelAt(target, x + 12, y).a, 0);
        EXPECT_EQ(pixelAt(target, x, y - 12).a, 0);
    }
}
