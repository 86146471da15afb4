/*
 * Checks that a stamp fixed on the painting lands upright at the expected canvas place, both at
 * zoom 1 and zoomed in, and that it survives undo, redo, saving and reopening. stampAndFix() puts
 * the 100 x 80 two-colour picture straight into the overlay and presses OK. canvasAt() samples the
 * canvas image in points, and expectStampAt() checks red above blue with clear pixels around them.
 */
#include "StampFixture.h"

#include "TestSupport.h"

#include "engine/CanvasEditor.h"
#include "engine/Record.h"
#include "painting/BoardItem.h"
#include "painting/PaintingViewController.h"
#include "platform/ui/ZoomingScrollView.h"
#include "stamps/StampToolViewController.h"
#include "stamps/StampViewController.h"

using testsupport::Argb;
using testsupport::pixelAt;

namespace {

const Argb kRed{255, 255, 0, 0};
const Argb kBlue{255, 0, 0, 255};
const Argb kClear{0, 0, 0, 0};

class StampPainting : public StampFixture {
protected:
    // Places the 100 x 80 two-colour picture as the panel does and fixes it with OK.
    void stampAndFix()
    {
        // The overlay view is made visible before the picture is loaded into it, as taking a stamp
        // from the panel does.
        overlay->view()->show();
        overlay->resetImageViewWithImage(twoColourPicture(100, 80, 1.0));
        panel()->okAction();
    }

    Argb canvasAt(QPointF p) const
    {
        const QImage image = canvasImage();
        // Pixels are points times the ratio: at ratio 2, the point (75, 66) reads pixel (150,
        // 132).
        const qreal s = image.devicePixelRatio();
        return pixelAt(image, int(p.x() * s), int(p.y() * s));
    }

    // The picture of the stamp fixed at the box (0, 36) on a painting at `zoom` scrolled by
    // `offset`: where its red and blue halves and its clear margin land in the canvas.
    void expectStampAt(QPointF boxCorner, qreal size)
    {
        // The picture sits 25 x 20 points inside the box, scaled by size. At size 1 from (0, 36),
        // red is sampled at (75, 66), blue at (75, 126), and the margin at (5, 41) and (145, 151);
        // the last check, (200, 236), is not scaled.
        const QPointF picture = boxCorner + QPointF(25, 20) * size;
        EXPECT_EQ(canvasAt(picture + QPointF(50, 10) * size), kRed) << "upright: red on top";
        EXPECT_EQ(canvasAt(picture + QPointF(50, 70) * size), kBlue);
        EXPECT_EQ(canvasAt(boxCorner + QPointF(5, 5) * size), kClear) << "the margin is clear";
        EXPECT_EQ(canvasAt(boxCorner + QPointF(145, 115) * size), kClear);
        EXPECT_EQ(canvasAt(boxCorner + QPointF(200, 200)), kClear);
    }
};

} // namespace

TEST_F(StampPainting, AFixedStampLeavesItsPictureUprightAtThePlaceShown)
{
    const struct {
        qreal zoom;
        QPointF offset;
        QPointF canvasCorner;
        qreal size;
    } cases[] = {
        {1.0, {0, 0}, {0, 36}, 1.0},
        {2.0, {100, 50}, {50, 43}, 0.5},
    };
    // Each case opens a fresh fixture, and TearDown() ends it so the next case starts clean. At
    // zoom 2 with offset (100, 50), the box's screen corner (0, 36) maps to ((100 + 0) / 2, (50 +
    // 36) / 2) = (50, 43) on the canvas, at half size.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoom);
        open();
        if (c.zoom != 1.0) {
            painting->scrollView()->setZoomScale(c.zoom);
            // Called by hand so the controller takes up the new scale, as at the end of a pinch.
            painting->scrollViewDidEndZooming(painting->scrollView(), painting->boundView(),
                                              c.zoom);
            painting->scrollView()->setContentOffset(c.offset);
        }
        stampAndFix();
        const RecordStack &undo = painting->canvasView()->getUndoStack();
        // One fixed stamp makes exactly one undo record, of stamp type, located at the box corner
        // in canvas points.
        ASSERT_EQ(undo.size(), 1u);
        EXPECT_EQ(undo.back()->type(), RecordTypeStamp);
        EXPECT_EQ(undo.back()->location(), c.canvasCorner);
        expectStampAt(c.canvasCorner, c.size);
        TearDown();
    }
}

TEST_F(StampPainting, AStampIsUndoneRedoneAndRestoredFromTheBackup)
{
    // At scale 2, canvasAt() goes through the device pixel ratio, so the same point positions as
    // at scale 1 apply.
    open(2.0);
    stampAndFix();
    CanvasEditor *view = painting->canvasView();
    expectStampAt({0, 36}, 1.0);
    view->undo();
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
    view->redo();
    expectStampAt({0, 36}, 1.0);
    // The save comes before reopening because reopenPainting() builds the painting from the backup
    // in documents.
    ASSERT_TRUE(painting->saveCurrentPainting());

    reopenPainting(); // the next start
    view = painting->canvasView();
    expectStampAt({0, 36}, 1.0);
    // The reopened painting brings back the undo history too, so an undo after a restart still
    // removes the stamp.
    ASSERT_EQ(view->getUndoStack().size(), 1u);
    EXPECT_EQ(view->getUndoStack().back()->type(), RecordTypeStamp);
    view->undo();
    EXPECT_TRUE(testsupport::isTransparent(canvasImage()));
    view->redo();
    expectStampAt({0, 36}, 1.0);
}
