/*
 * Runs scripted undo and redo scenarios: each one is a list of steps that perform applies to a
 * fresh view, followed by checks of the stack sizes and of alpha probes in the main or history
 * layer. The scripts run on three screens of scale 1, 2 and 3. After every step, the undo and redo
 * stacks together must hold at most ten records, and the main layer must equal the history layer
 * with the undo stack replayed over it. Further tests check that undo and redo give back exact
 * pixels for each kind of action, that stroke records keep only the painted tiles, that the
 * history layer and stacks can be saved and restored, and that one-colour tiles replay exactly.
 */
#include "CanvasFixture.h"

#include <string>

using testsupport::maxChannelDifference;

namespace {

enum class Op {
    Brush,       // a ended brush pan from a to b
    Erase,       // a ended eraser pan from a to b
    BrushTap,    // at a
    EraseTap,    // at a
    Stamp,       // 30 x 30 point opaque stamp at a (zoom 1)
    CancelBrush, // a brush pan that is never ended
    CancelErase, // an eraser pan that is never ended
    Opacity,     // brush opacity = value
    Undo,
    Redo,
};

// The points and value default to zero, so a step such as {Op::Undo} needs nothing more.
struct Step {
    Op op;
    QPointF a{};
    QPointF b{};
    int value = 0;
};

// Alpha expected at a point of the main layer (or of the history layer) after the script.
struct Probe {
    QPointF at;
    // alphaMin and alphaMax are inclusive bounds; equal bounds ask for an exact alpha.
    int alphaMin;
    int alphaMax;
    bool inHistory = false;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    // undoCount and redoCount are the stack sizes expected after the last step.
    size_t undoCount;
    size_t redoCount;
    std::vector<Probe> probes;
};

// The taps run along row y at x = 15, 40, 65 and so on; with runAll's 30-point brush, a probe at x
// 40 hits the second dot's centre, outside the first dot, which ends at x 30.
std::vector<Step> taps(int count, qreal y)
{
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back({Op::BrushTap, {15.0 + 25 * i, y}});
    return steps;
}

// a is taken by value, so the result is a new list: a followed by b.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Step> repeat(Op op, int count)
{
    // Each copy holds only the op, with zero points and value.
    return std::vector<Step>(static_cast<size_t>(count), Step{op});
}

// wideStroke runs along y 200 from x 10 to 300, and crossingErase crosses it at (150, 200).
const Step wideStroke{Op::Brush, {10, 200}, {300, 200}};
const Step crossingErase{Op::Erase, {150, 150}, {150, 250}};

std::vector<Scenario> scenarios()
{
    // In the first scenario the eleventh tap pushes the first into the history layer, so ten undos
    // remove only the other ten and the first dot stays in both layers.
    return {
        {"eleven taps then ten undos keep the first, now in the history layer",
         taps(11, 100) + repeat(Op::Undo, 10),
         0,
         10,
         {{{15, 100}, 255, 255},
          {{40, 100}, 0, 0},
          {{15, 100}, 255, 255, true},
          {{40, 100}, 0, 0, true}}},
        {"a new stroke after five undos empties the redo stack",
         taps(6, 100) + repeat(Op::Undo, 5) + std::vector<Step>{wideStroke, {Op::Redo}},
         2,
         0,
         {{{15, 100}, 255, 255}, {{40, 100}, 0, 0}, {{150, 200}, 255, 255}}},
        {"undo and redo on empty stacks do nothing",
         {{Op::Undo}, {Op::Redo}},
         0,
         0,
         {{{150, 200}, 0, 0}}},
        {"undoing an eraser stroke brings the pixels back, redo clears them again",
         {wideStroke, crossingErase, {Op::Undo}},
         1,
         1,
         {{{150, 200}, 255, 255}}},
        {"redo of an eraser stroke",
         {wideStroke, crossingErase, {Op::Undo}, {Op::Redo}},
         2,
         0,
         {{{150, 200}, 0, 0}, {{100, 200}, 255, 255}}},
        {"mixed actions at 40 percent, undone and redone",
         {{Op::Opacity, {}, {}, 40},
          wideStroke,
          {Op::EraseTap, {100, 200}},
          {Op::Stamp, {200, 180}},
          crossingErase,
          {Op::BrushTap, {50, 200}},
          {Op::Undo},
          {Op::Undo},
          {Op::Undo},
          {Op::Redo},
          {Op::Redo}},
         4,
         1,
         {{{30, 200}, 101, 103}, {{100, 200}, 0, 0}, {{150, 200}, 0, 0}, {{220, 190}, 255, 255}}},
        {"a cancelled eraser pan is recorded before the next action",
         {wideStroke,
          {Op::CancelErase, {100, 150}, {100, 250}},
          {Op::BrushTap, {250, 100}},
          {Op::Undo},
          {Op::Undo}},
         1,
         2,
         {{{100, 200}, 255, 255}, {{250, 100}, 0, 0}}},
        {"a cancelled brush pan stays out of the history until the next brush stroke",
         {{Op::CancelBrush, {10, 50}, {300, 50}},
          {Op::BrushTap, {20, 100}},
          {Op::Undo},
          wideStroke,
          {Op::Undo}},
         0,
         1,
         {{{150, 50}, 0, 0}, {{150, 200}, 0, 0}}},
        {"more than ten records flatten the oldest into the history layer, exactly",
         std::vector<Step>{wideStroke, crossingErase, {Op::EraseTap, {50, 200}}} + taps(10, 100) +
             repeat(Op::Undo, 10),
         0,
         10,
         {{{150, 200}, 0, 0, true},
          {{50, 200}, 0, 0, true},
          {{250, 200}, 255, 255, true},
          {{15, 100}, 0, 0}}},
    };
}

void perform(CanvasFixture &f, const Step &step)
{
    CanvasEditor &view = *f.view;
    switch (step.op) {
    case Op::Brush:
        f.stroke(0, {step.a, step.b}, true);
        break;
    case Op::Erase:
        f.stroke(1, {step.a, step.b}, true);
        break;
    case Op::CancelBrush:
        f.stroke(0, {step.a, step.b}, false);
        break;
    case Op::CancelErase:
        f.stroke(1, {step.a, step.b}, false);
        break;
    case Op::BrushTap:
        view.drawDotWithUserAction(0, step.a);
        break;
    case Op::EraseTap:
        view.drawDotWithUserAction(1, step.a);
        break;
    case Op::Stamp: {
        const qreal s = f.scale();
        // The stamp is 30 x 30 points on any screen, because its pixel size and device pixel ratio
        // both use the view's scale.
        QImage stamp(int(30 * s), int(30 * s), QImage::Format_ARGB32_Premultiplied);
        stamp.fill(QColor(200, 100, 0));
        stamp.setDevicePixelRatio(s);
        view.drawStampView(stamp, 1.0f, 1.0f, step.a);
        break;
    }
    case Op::Opacity:
        view.resetBrushWithOpacity(step.value);
        break;
    case Op::Undo:
        view.undo();
        break;
    case Op::Redo:
        view.redo();
        break;
    }
}

} // namespace

class HistoryScripts : public CanvasFixture,
                       public ::testing::WithParamInterface<std::pair<QSizeF, qreal>> {
public:
    // All scenarios run in a single test; each one rebuilds the view with this screen's bounds and
    // scale.
    void runAll()
    {
        for (const Scenario &scenario : scenarios()) {
            SCOPED_TRACE(scenario.name);
            makeView(GetParam().first, GetParam().second);
            // The brush size is given in device pixels and the eraser size in points, so both are
            // 30 and 20 points on every screen.
            view->setBrushSize(float(30 * scale()));
            view->setEraserSize(20);
            for (size_t i = 0; i < scenario.steps.size(); ++i) {
                perform(*this, scenario.steps[i]);
                // The undo and redo stacks together never hold more than ten records.
                EXPECT_LE(canvas().undoStack().size() + canvas().redoStack().size(), 10u);
                // An eraser pan in progress has cleared the main layer without a record yet.
                if (scenario.steps[i].op != Op::CancelErase)
                    expectMainEqualsReplay(("after step " + std::to_string(i)).c_str());
            }
            EXPECT_EQ(canvas().undoStack().size(), scenario.undoCount);
            EXPECT_EQ(canvas().redoStack().size(), scenario.redoCount);
            for (const Probe &probe : scenario.probes) {
                const QImage &image =
                    probe.inHistory ? canvas().mHistoryLayer().image() : mainLayer();
                // alphaAt converts the probe's point to device pixels with the view's scale.
                const int a = alphaAt(image, probe.at);
                EXPECT_GE(a, probe.alphaMin) << probe.at.x() << "," << probe.at.y();
                EXPECT_LE(a, probe.alphaMax) << probe.at.x() << "," << probe.at.y();
            }
        }
    }
};

TEST_P(HistoryScripts, MainLayerIsHistoryPlusReplayAfterEveryStep)
{
    runAll();
}

// Each parameter is a screen's size in points and its scale.
INSTANTIATE_TEST_SUITE_P(Screens, HistoryScripts,
                         ::testing::Values(std::make_pair(QSizeF(320, 480), 1.0),
                                           std::make_pair(QSizeF(320, 568), 2.0),
                                           std::make_pair(QSizeF(390, 844), 3.0)));

// Undo then redo of each kind of action gives back the pixels before and after it exactly.
TEST_F(CanvasFixture, UndoRedoRestoreEveryKindOfActionExactly)
{
    // act performs exactly one recorded action on the fixture.
    struct Kind {
        const char *name;
        std::function<void(CanvasFixture &)> act;
    };
    const std::vector<Kind> kinds = {
        {"brush stroke at 40 percent",
         [](CanvasFixture &f) {
             f.view->resetBrushWithOpacity(40);
             f.stroke(0, {{20, 20}, {200, 300}, {60, 400}});
         }},
        {"eraser stroke",
         [](CanvasFixture &f) {
             f.stroke(1, {{0, 100}, {300, 120}, {310, 300}, {5, 250}});
         }},
        {"brush dot at 30 percent",
         [](CanvasFixture &f) {
             f.view->resetBrushWithOpacity(30);
             f.view->drawDotWithUserAction(0, {77.3, 91.7});
         }},
        {"eraser dot",
         [](CanvasFixture &f) {
             f.view->drawDotWithUserAction(1, {100.25, 80.5});
         }},
        {"stamp at a fractional point",
         [](CanvasFixture &f) {
             QImage stamp(33, 17, QImage::Format_ARGB32_Premultiplied);
             stamp.fill(QColor(10, 200, 30, 128));
             stamp.setDevicePixelRatio(2);
             f.view->drawStampView(stamp, 1.5f, 1.0f, {101.3, 57.9});
         }},
    };
    // Each kind runs on a fresh view over a translucent background and a 60 percent stroke, so
    // undo has to restore mixed pixels, not only transparent ones.
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        makeView();
        view->setBrushColor(Color(0.9f, 0.3f, 0.1f, 1.0f));
        paintEverything(Color(0.1f, 0.4f, 0.8f, 0.7f));
        view->resetBrushWithOpacity(60);
        stroke(0, {{0, 240}, {320, 240}});
        const QImage before = mainLayer().copy();
        kind.act(*this);
        const QImage after = mainLayer().copy();
        // If the action changed nothing, the ASSERT stops the test, because an exact undo would
        // then prove nothing.
        ASSERT_GT(maxChannelDifference(before, after), 0) << "the action changed nothing";
        view->undo();
        EXPECT_EQ(maxChannelDifference(mainLayer(), before), 0);
        view->redo();
        EXPECT_EQ(maxChannelDifference(mainLayer(), after), 0);
    }
}

TEST_F(CanvasFixture, RecordsKeepOnlyThePaintedTiles)
{
    stroke(0, {{10, 10}, {40, 10}}, false);
    // The snapshot is taken before the pan ends, because ending it empties the brush layer.
    const QImage snapshot = canvas().UIImageFromLayer(canvas().mBrushLayer());
    view->handlePanEnd(0);
    const Record &record = *canvas().undoStack().back();
    EXPECT_EQ(record.type(), RecordTypeBrushStroke);
    EXPECT_EQ(record.location(), QPointF(0, 0));
    EXPECT_EQ(record.tiledImage().size(), QSize(640, 960));
    // With 64-pixel tiles, x 15..85 spans tile columns 0 and 1 and y 15..25 stays in row 0, which
    // gives two tiles.
    EXPECT_EQ(record.tiledImage().tiles().size(), 2u); // 15..85 x 15..25 device pixels
    EXPECT_EQ(maxChannelDifference(record.image(), snapshot), 0);
    EXPECT_TRUE(testsupport::isTransparent(canvas().mBrushLayer().image()));
    // An ended stroke with nothing painted still makes a record, of an empty picture.
    view->handlePanEnd(0);
    EXPECT_EQ(canvas().undoStack().size(), 2u);
    EXPECT_TRUE(canvas().undoStack().back()->hasImage());
    EXPECT_TRUE(canvas().undoStack().back()->tiledImage().tiles().empty());
}

TEST_F(CanvasFixture, HistoryLayerRoundTripsThroughItsImage)
{
    paintEverything();
    view->drawDotWithUserAction(1, {100, 100});
    // After the reset, the history layer holds the main layer's picture, which getHistoryLayerImg
    // then returns at scale 1.
    canvas().resetHistoryLayer();
    const QImage saved = view->getHistoryLayerImg();
    EXPECT_EQ(saved.devicePixelRatio(), 1.0);
    EXPECT_EQ(maxChannelDifference(saved, mainLayer()), 0);

    makeView();
    view->restoreWithHistoryLayer(saved);
    EXPECT_EQ(maxChannelDifference(canvas().mHistoryLayer().image(), saved), 0);
    // Restoring the history layer does not change the main layer.
    EXPECT_TRUE(testsupport::isTransparent(mainLayer()));
    const QImage untouched = canvas().mHistoryLayer().image().copy();
    // A null image leaves the history layer unchanged.
    view->restoreWithHistoryLayer(QImage());
    EXPECT_EQ(maxChannelDifference(canvas().mHistoryLayer().image(), untouched), 0);
}

// What a backup restores: the shown picture, the history layer and both stacks, with records
// whose pictures came back at scale 1 (as from an archive). The next undo replays them.
TEST_F(CanvasFixture, RestoredStacksReplayLikeTheOriginals)
{
    // Each record is copied, and its picture is set again from image(), as a restore from an
    // archive would give it back.
    auto archived = [](const RecordStack &stack) {
        RecordStack copy;
        for (const RecordPtr &r : stack) {
            auto c = std::make_shared<Record>(*r);
            if (r->hasImage())
                c->setImage(r->image());
            copy.push_back(c);
        }
        return copy;
    };
    paintEverything(Color(1, 1, 0, 1));
    for (int i = 0; i < 3; ++i)
        view->drawDotWithUserAction(0, {20.0 + 30 * i, 20});
    QImage stamp(40, 40, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(QColor(0, 0, 255));
    stamp.setDevicePixelRatio(2);
    view->drawStampView(stamp, 1.0f, 1.0f, {150, 150});
    // The six records are the fill, three dots, the stamp and the erase; the undo below leaves 5
    // undo and 1 redo.
    stroke(1, {{10, 300}, {300, 300}});
    view->undo();
    const QImage shown = view->getCanvasImage();
    const QImage history = view->getHistoryLayerImg();
    const RecordStack undo = archived(view->getUndoStack());
    const RecordStack redo = archived(view->getRedoStack());
    view->undo();
    const QImage oneUndoMore = mainLayer().copy();

    makeView();
    view->restoreWithImage(shown);
    view->restoreWithHistoryLayer(history);
    const auto reports = delegate.reports.size();
    // std::nullopt leaves that stack alone, so each of the two calls restores one stack.
    view->restoreWithUndoStack(undo, std::nullopt);
    view->restoreWithUndoStack(std::nullopt, redo);
    EXPECT_EQ(delegate.reports.size(), reports) << "restoring the stacks reports nothing";
    EXPECT_EQ(view->getUndoStack().size(), 5u);
    EXPECT_EQ(view->getRedoStack().size(), 1u);
    expectMainEqualsReplay("restored");
    view->undo();
    // The restored stacks replay the stamp's undo to the same pixels as the original view did.
    EXPECT_EQ(maxChannelDifference(mainLayer(), oneUndoMore), 0);
}

// The inside of a stroke is kept as one pixel value per tile; replaying such a record must give
// the same pixels as the tile's full pixels would.
TEST_F(CanvasFixture, OneColourTilesReplayLikeTheirPixels)
{
    paintEverything(Color(0.3f, 0.2f, 0.1f, 0.6f));
    view->resetBrushWithOpacity(45);
    view->setBrushColor(Color(0.9f, 0.1f, 0.5f, 1));
    // A 300-pixel brush (150 points at scale 2) and a 90-point eraser cover whole tiles, which the
    // record can keep as one value each.
    view->setBrushSize(300);
    stroke(0, {{20, 100}, {300, 140}});
    view->setEraserSize(90);
    stroke(1, {{100, 0}, {120, 470}});
    const QImage expected = mainLayer().copy();
    // Record 0 is paintEverything's fill, 1 is the brush stroke and 2 is the eraser stroke.
    const Record &brush = *canvas().undoStack()[1];
    const Record &eraser = *canvas().undoStack()[2];
    for (const Record *record : {&brush, &eraser}) {
        const auto &tiles = record->tiledImage().tiles();
        EXPECT_GT(std::count_if(tiles.begin(), tiles.end(),
                                [](const TiledImage::Tile &t) { return t.isUniform(); }),
                  3);
        // The record must take less than three quarters of the bytes that full 64 x 64 tiles of
        // 4-byte pixels would need.
        EXPECT_LT(record->tiledImage().byteCount(), int64_t(tiles.size()) * 64 * 64 * 4 * 3 / 4);
    }
    // The same records with every tile spelled out pixel by pixel.
    auto spelledOut = [](const Record &r) {
        TiledImage full(r.tiledImage().width(), r.tiledImage().height());
        const QImage whole = r.image();
        for (const TiledImage::Tile &t : r.tiledImage().tiles())
            full.addTile({t.column, t.row, whole.copy(t.rect()), 0, {}});
        auto copy = std::make_shared<Record>(r);
        copy->setTiledImage(full);
        return copy;
    };
    // The replay starts from the history layer and applies the fill, then the two spelled-out
    // records, in stack order.
    QImage replay = canvas().mHistoryLayer().image().copy();
    canvas().renderRecordWithContext(replay, *canvas().undoStack()[0]);
    canvas().renderRecordWithContext(replay, *spelledOut(brush));
    canvas().renderRecordWithContext(replay, *spelledOut(eraser));
    EXPECT_EQ(maxChannelDifference(replay, expected), 0);
    expectMainEqualsReplay();
}
