#include "CanvasFixture.h"

#include "engine/LayerMemento.h"

#include <cstring>
#include <functional>
#include <string>

using testsupport::maxChannelDifference;

namespace {

QImage solidStamp(QSize pixels, qreal scale, QColor colour)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    image.setDevicePixelRatio(scale);
    return image;
}

std::int64_t layerBytes(CanvasFixture &f)
{
    return f.canvas().mLayer().image().sizeInBytes();
}

} // namespace

// The newest action is undone by writing back the pixels it changed. Whatever the action (small,
// or over the whole layer so that the whole buffer is kept), undo must give back exactly the
// picture before it and redo the picture after it, again and again, with the main layer still the
// replay of the stack.
TEST_F(CanvasFixture, UndoOfTheNewestActionGivesBackThePictureBeforeIt)
{
    struct Kind {
        const char *name;
        std::function<void(CanvasFixture &)> act;
    };
    const std::vector<Kind> kinds = {
        {"sparse brush stroke",
         [](CanvasFixture &f) {
             f.view->resetBrushWithOpacity(45);
             f.stroke(0, {{20, 20}, {200, 300}, {60, 400}});
         }},
        {"brush stroke over the whole layer",
         [](CanvasFixture &f) { f.paintEverything(Color(0.9f, 0.2f, 0.1f, 0.6f)); }},
        {"eraser stroke",
         [](CanvasFixture &f) {
             f.stroke(1, {{0, 100}, {300, 120}, {310, 300}});
         }},
        {"eraser stroke over the whole layer",
         [](CanvasFixture &f) {
             f.view->setEraserSize(120);
             f.stroke(1, {{0, 40},
                          {320, 40},
                          {320, 160},
                          {0, 160},
                          {0, 280},
                          {320, 280},
                          {320, 400},
                          {0, 400},
                          {0, 480},
                          {320, 480}});
         }},
        {"cancelled eraser pan, recorded by the undo",
         [](CanvasFixture &f) {
             f.stroke(1, {{150, 0}, {150, 480}}, false);
         }},
        {"brush dot",
         [](CanvasFixture &f) {
             f.view->drawDotWithUserAction(0, {77.3, 91.7});
         }},
        {"eraser dot",
         [](CanvasFixture &f) {
             f.view->drawDotWithUserAction(1, {100.25, 80.5});
         }},
        {"stamp",
         [](CanvasFixture &f) {
             f.view->drawStampView(solidStamp({33, 17}, 2, QColor(10, 200, 30, 128)), 1.5f, 1.0f,
                                   {101.3, 57.9});
         }},
        {"stamp over the whole layer",
         [](CanvasFixture &f) {
             f.view->drawStampView(solidStamp({640, 960}, 2, QColor(0, 0, 200, 200)), 1.0f, 1.0f,
                                   {0, 0});
         }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        makeView();
        view->setBrushSize(40);
        paintEverything(Color(0.1f, 0.4f, 0.8f, 0.7f));
        stroke(0, {{0, 240}, {320, 250}});
        const QImage before = mainLayer().copy();
        kind.act(*this);
        const QImage after = mainLayer().copy();
        ASSERT_GT(maxChannelDifference(before, after), 0) << "the action changed nothing";
        for (int round = 0; round < 2; ++round) {
            view->undo();
            EXPECT_EQ(maxChannelDifference(mainLayer(), before), 0) << "undo, round " << round;
            EXPECT_GT(canvas().history().mementoBytes(), 0) << "kept for the redo";
            expectMainEqualsReplay("after undo");
            view->redo();
            EXPECT_EQ(maxChannelDifference(mainLayer(), after), 0) << "redo, round " << round;
            expectMainEqualsReplay("after redo");
        }
        // Undoing further goes back through the replay.
        view->undo();
        view->undo();
        expectMainEqualsReplay("two undos");
        EXPECT_LE(canvas().history().mementoBytes(), layerBytes(*this)) << "for the redo only";
        // Redone without anything kept, the record keeps its pixels again on the way.
        view->redo();
        view->redo();
        EXPECT_EQ(maxChannelDifference(mainLayer(), after), 0);
        view->undo();
        EXPECT_EQ(maxChannelDifference(mainLayer(), before), 0);
        expectMainEqualsReplay("undo after redos");
    }
}

// What is kept is about the area the action changed, for the top record only.
TEST_F(CanvasFixture, KeptPixelsFollowTheTopRecordAndItsArea)
{
    const CanvasHistory &history = canvas().history();
    EXPECT_EQ(history.mementoBytes(), 0);

    stroke(0, {{10, 10}, {40, 10}}); // two tiles, with the anti-aliasing margin at most four
    EXPECT_GT(history.mementoBytes(), 0);
    EXPECT_LE(history.mementoBytes(), 4 * 64 * 64 * 4);

    // The kept pixels move to the new top record: a dot of 10 pixels, with the margin.
    view->drawDotWithUserAction(0, {200, 300});
    EXPECT_GT(history.mementoBytes(), 0);
    EXPECT_LE(history.mementoBytes(), 16 * 16 * 4);

    paintEverything();
    EXPECT_EQ(history.mementoBytes(), layerBytes(*this)) << "the whole buffer, no more";

    view->undo();
    EXPECT_EQ(history.mementoBytes(), layerBytes(*this));
    // The first undone record is no longer at the redo stack's top; the buffer its pixels took
    // now holds the picture after the dot, for the dot's redo.
    view->undo();
    EXPECT_EQ(history.mementoBytes(), layerBytes(*this));
    view->undo(); // and so on: one buffer, passed on to the redo stack's top
    EXPECT_EQ(history.mementoBytes(), layerBytes(*this));
    view->redo();

    view->redo();
    view->drawDotWithUserAction(1, {50, 50}); // a new action empties the redo stack
    EXPECT_LE(history.mementoBytes(), 46 * 46 * 4);
    EXPECT_EQ(view->getRedoStack().size(), 0u);

    view->clearVorla();
    EXPECT_EQ(history.mementoBytes(), 0);
}

// Where the main layer is not known to be the replay, or holds drawing not recorded yet, undo
// rebuilds it: the picture afterwards is the replay, not the pixels kept before.
TEST_F(CanvasFixture, UndoRebuildsWhereTheKeptPixelsCannotBeTrusted)
{
    stroke(0, {{20, 20}, {300, 20}});
    view->setBrushSize(60);
    stroke(0, {{20, 100}, {300, 100}});

    // A dot drawn straight through the canvas and never recorded.
    canvas().brushDotWithSize(60, Color(1, 0, 0, 1), {160, 100}, view.get());
    view->undo();
    expectMainEqualsReplay("after an unrecorded dot");
    EXPECT_EQ(alphaAt(mainLayer(), {160, 100}), 0);

    // A picture loaded over the painting while the stacks stay.
    view->redo();
    view->restoreWithImage(solidStamp({640, 960}, 1, QColor(0, 255, 0)));
    view->undo();
    expectMainEqualsReplay("after a loaded picture");

    // A new painting from a picture: the next action's undo gives the picture back.
    const QImage picture = solidStamp({640, 960}, 1, QColor(200, 0, 0, 128));
    view->resetWithImage(picture);
    const QImage loaded = mainLayer().copy();
    stroke(0, {{20, 200}, {300, 200}});
    view->undo();
    EXPECT_EQ(maxChannelDifference(mainLayer(), loaded), 0);
    EXPECT_GT(canvas().history().mementoBytes(), 0);
}

// Past the undo depth the oldest record is flattened into the history layer; the newest one
// still undoes by its kept pixels, and a long script of actions, undos and redos keeps the main
// layer the replay of the stack after every step.
TEST_F(CanvasFixture, KeptPixelsAgreeWithTheReplayThroughALongScript)
{
    view->setEraserSize(30);
    view->setBrushSize(50);
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int step = 0; step < 60; ++step) {
        const qreal x = next(320), y = next(480);
        switch (next(8)) {
        case 0:
        case 1:
            view->resetBrushWithOpacity(int(20 + next(81)));
            view->setBrushColor(Color(next(10) / 10.0f, 0.5f, 0.3f, 1));
            stroke(0, {{x, y}, {qreal(next(320)), qreal(next(480))}});
            break;
        case 2:
            stroke(1, {{x, y}, {qreal(next(320)), qreal(next(480))}}, next(4) != 0);
            break;
        case 3:
            view->drawDotWithUserAction(int(next(2)), {x, y});
            break;
        case 4:
            if (next(4) == 0)
                paintEverything(Color(0.2f, next(10) / 10.0f, 0.7f, 0.5f));
            else
                view->drawStampView(solidStamp({30, 30}, 2, QColor(250, 120, 0)), 1.0f, 1.0f,
                                    {x, y});
            break;
        case 5:
        case 6:
            view->undo();
            break;
        default:
            view->redo();
            break;
        }
        ASSERT_LE(view->getUndoStack().size(), 10u);
        if (!canvas().mEraserLayer().isDirty())
            expectMainEqualsReplay(("step " + std::to_string(step)).c_str());
    }
}

// A tile filled line by line may keep only the span of each line its change touches. Restoring
// writes the spans back; anything that keeps the tile again before changing the rest copies the
// rest in first.
TEST(LayerMementoSpans, TheRestOfATileIsTheLayersOwnUntilTheLayerChangesThere)
{
    QImage layer(100, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            layer.setPixel(x, y, qRgba(x, y, 7, 255));
    const QImage original = layer.copy();
    const auto paint = [&layer](int y, int from, int to) {
        for (int x = from; x < to; ++x)
            layer.setPixel(x, y, qRgba(1, 2, 3, 255));
    };
    // The tile at column 1 (x 64..99) and row 0: line 3 untouched, line 40 touched in x 74..83.
    const auto fillTile = [&](LayerMemento &memento) {
        const LayerMemento::TileFill fill = memento.tileToFill(layer, 1, 0);
        ASSERT_TRUE(fill);
        EXPECT_FALSE(memento.tileToFill(layer, 1, 0)) << "kept once";
        for (int y = 0; y < 64; ++y) {
            const int begin = y == 40 ? 10 : 0;
            const int end = y == 3 ? 0 : y == 40 ? 20 : 36;
            if (y != 17) // a line not mentioned is left alone like an empty one
                fill.keepLine(y, begin, end,
                              reinterpret_cast<const std::uint32_t *>(layer.constScanLine(y)) + 64);
            if (y != 3 && y != 17)
                paint(y, 64 + begin, 64 + end);
        }
    };
    const struct {
        const char *name;
        std::function<void(LayerMemento &)> keepAgain; // before the rest of the tile changes
    } cases[] = {
        {"nothing changes the rest", nullptr},
        {"kept as tiles again",
         [&](LayerMemento &m) {
             m.keepTiles(layer, {70, 0, 5, 64});
         }},
        {"a rectangle kept over it",
         [&](LayerMemento &m) {
             m.keepRect(layer, {60, 2, 20, 40});
         }},
        {"the tile read back", [&](LayerMemento &m) { m.tile(layer, 1, 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        layer = original.copy();
        LayerMemento memento;
        fillTile(memento);
        if (c.keepAgain) {
            c.keepAgain(memento);
            paint(3, 0, 100);
            paint(40, 0, 100);
        }
        QImage restored = layer.copy();
        memento.copyInto(restored);
        // Only the tile's columns come back; the rest of each painted line is not the memento's.
        EXPECT_EQ(restored.copy(64, 0, 36, 64), original.copy(64, 0, 36, 64));
        QImage whole = layer.copy();
        memento.makeWhole(layer);
        memento.copyInto(whole);
        EXPECT_EQ(whole.copy(64, 0, 36, 64), original.copy(64, 0, 36, 64)) << "as a whole buffer";
    }
}

// Pixels kept for records below the top undo them too, exactly, and take no more memory than the
// records themselves.
TEST_F(CanvasFixture, KeptPixelsOfOlderRecordsUndoFurtherBackExactly)
{
    std::vector<QImage> states{mainLayer().copy()};
    stroke(0, {{10, 10}, {300, 400}});
    states.push_back(mainLayer().copy());
    view->drawDotWithUserAction(0, {200, 300});
    states.push_back(mainLayer().copy());
    stroke(1, {{0, 200}, {320, 220}});
    states.push_back(mainLayer().copy());
    paintEverything();
    states.push_back(mainLayer().copy());
    stroke(0, {{30, 30}, {60, 420}});
    states.push_back(mainLayer().copy());

    const CanvasHistory &history = canvas().history();
    EXPECT_GT(history.olderMementoBytes(), 0);
    std::int64_t recordBytes = 0;
    for (const RecordPtr &record : canvas().undoStack())
        recordBytes += record->tiledImage().byteCount();
    EXPECT_LE(history.olderMementoBytes(), recordBytes);

    for (size_t i = states.size() - 1; i > 0; --i) {
        view->undo();
        EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), states[i - 1]), 0) << "undo " << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        view->redo();
        EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), states[i]), 0) << "redo " << i;
    }
    // Undone again after the redos, which kept the pixels once more.
    view->undo();
    view->undo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), states[states.size() - 3]), 0);
    expectMainEqualsReplay();
}

// Once the stack is full, every new action draws into the buffers that the oldest record's kept
// pixels leave behind; what those buffers held before must not leak into the new action's undo.
TEST_F(CanvasFixture, ActionsPastTheUndoDepthUndoExactlyInBuffersLeftByTheOldest)
{
    view->setBrushSize(6);
    std::vector<QImage> states{mainLayer().copy()};
    for (int i = 0; i < 16; ++i) {
        view->setBrushColor(Color(0.06f * float(i), 0.4f, 0.9f - 0.05f * float(i), 1));
        // Thin zigzags that cross tiles partly, shifted so that each action touches other lines.
        const qreal y = 20 + 25 * (i % 8);
        stroke(0, {{5, y}, {100, y + 40}, {200, y + 3 * i}, {310, y + 60}});
        states.push_back(mainLayer().copy());
    }
    EXPECT_GT(canvas().history().olderMementoBytes(), 0);
    for (int i = 0; i < CanvasHistory::UndoDepth; ++i) {
        view->undo();
        const QImage &expected = states[states.size() - 2 - size_t(i)];
        EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), expected), 0) << "undo " << i;
    }
    expectMainEqualsReplay();
}
