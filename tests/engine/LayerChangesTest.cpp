// The main layer keeps what any drawing changes, by itself: a tool written here, which knows
// nothing of the history, is still undone and redone exactly.

#include "CanvasFixture.h"

#include "engine/LayerObject.h"
#include "engine/TiledImage.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace {

constexpr int T = TiledImage::TileSize;

std::uint32_t *pixelAt(QImage &image, int x, int y)
{
    return reinterpret_cast<std::uint32_t *>(image.scanLine(y)) + x;
}

void fillRect(QImage &image, const QRect &r, std::uint32_t colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(pixelAt(image, r.left(), y), r.width(), colour);
}

// A patterned layer, so that a pixel restored from the wrong place shows.
LayerObject patternedLayer(bool keepsChanges)
{
    LayerObject layer(QSizeF(100, 70), 2.0); // 200 x 140 pixels: 4 x 3 tiles, partial at the edges
    QImage &image = layer.pixels();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            *pixelAt(image, x, y) = (x * 7 + y * 13) % 5 == 0 ? 0u : 0xff000000u | uint(x * 977 + y);
    layer.setKeepsChanges(keepsChanges);
    return layer;
}

} // namespace

TEST(LayerChanges, EveryWriteAccessKeepsThePixelsOnceAndTheyRestoreTheLayer)
{
    LayerObject layer = patternedLayer(true);
    const QImage before = layer.image().copy();
    int firstChanges = 0;
    layer.setFirstChangeHandler([&](LayerMemento &) { ++firstChanges; });

    // Overlapping writes of every kind: the second write to a tile must not keep it again, or
    // the first write's pixels would come back on undo.
    fillRect(layer.tilesToChange(QRect(10, 10, 80, 20)), QRect(10, 10, 80, 20), 0xff112233u);
    fillRect(layer.tilesToChange(QRect(60, 0, 10, 140)), QRect(60, 0, 10, 140), 0xff445566u);
    fillRect(layer.rectToChange(QRect(150, 100, 50, 40)), QRect(150, 100, 50, 40), 0x80400000u);
    fillRect(layer.rectToChange(QRect(140, 90, 30, 30)), QRect(140, 90, 30, 30), 0u);
    const QImage &base = layer.tileBeforeChange(0, 0);
    EXPECT_EQ(base, before.copy(0, 0, T, T)) << "the tile as the action found it";
    if (LayerMemento::TileFill fill = layer.tileToChangeLineByLine(3, 0)) {
        for (int y = 0; y < T; ++y) {
            fill.keepLine(y, 0, 8, pixelAt(layer.linesToChange(), 3 * T, y));
            std::fill_n(pixelAt(layer.linesToChange(), 3 * T, y), 8, 0xffffffffu);
        }
    } else {
        ADD_FAILURE() << "a tile not kept yet is offered line by line";
    }
    EXPECT_FALSE(layer.tileToChangeLineByLine(0, 0)) << "kept already";
    EXPECT_EQ(firstChanges, 1);
    ASSERT_TRUE(layer.hasChanges());

    const LayerMemento changes = layer.takeChanges();
    EXPECT_FALSE(layer.hasChanges()) << "taking the changes ends the action";
    QImage restored = layer.image().copy();
    changes.copyInto(restored);
    EXPECT_EQ(testsupport::maxChannelDifference(restored, before), 0);

    // The next action starts afresh.
    fillRect(layer.tilesToChange(QRect(0, 0, 1, 1)), QRect(0, 0, 1, 1), 0xffffffffu);
    EXPECT_EQ(firstChanges, 2);
}

TEST(LayerChanges, ALayerThatKeepsNothingHandsOutItsPixelsAsTheyAre)
{
    LayerObject layer = patternedLayer(false);
    QImage &pixels = layer.tilesToChange(QRect(0, 0, 50, 50));
    EXPECT_EQ(&pixels, &layer.image());
    layer.rectToChange(QRect(0, 0, 10, 10));
    EXPECT_FALSE(layer.tileToChangeLineByLine(1, 1));
    EXPECT_FALSE(layer.hasChanges());
}

// No write access skips the keeping: the plain one keeps the whole layer first, and the one
// that keeps nothing takes a key only the history can make.
static_assert(!std::is_assignable_v<decltype(std::declval<LayerObject &>().image()), QImage>,
              "image() is read-only");
static_assert(!std::is_default_constructible_v<LayerObject::RestoreKey>,
              "only the history restores a layer without keeping");

TEST(LayerChanges, ThePlainWriteAccessOfAKeepingLayerKeepsAllOfIt)
{
    LayerObject layer = patternedLayer(true);
    const QImage before = layer.image().copy();
    fillRect(layer.pixels(), QRect(30, 20, 150, 100), 0xff00ff00u);
    fillRect(layer.pixels(), QRect(0, 0, 200, 10), 0u);
    ASSERT_TRUE(layer.hasChanges());
    EXPECT_EQ(layer.changedBytes(), before.sizeInBytes()) << "kept once, not per access";
    QImage restored = layer.image().copy();
    layer.takeChanges().copyInto(restored);
    EXPECT_EQ(testsupport::maxChannelDifference(restored, before), 0);
}

// A tool of the test's own: it pastes opaque one-colour tiles into the main layer through the
// layer's write access, and records them as a stroke of such tiles, which replays the same pixels.
class PasteTool {
public:
    explicit PasteTool(Canvas &canvas) : m_canvas(canvas) {}

    void paste(const std::vector<QPoint> &tiles, std::uint32_t colour)
    {
        LayerObject &layer = m_canvas.drawingLayer();
        TiledImage picture(layer.pixelSize().width(), layer.pixelSize().height());
        for (const QPoint &at : tiles) {
            const QRect r = QRect(at.x() * T, at.y() * T, T, T) & layer.image().rect();
            fillRect(layer.tilesToChange(r), r, colour);
            TiledImage::Tile tile;
            tile.column = at.x();
            tile.row = at.y();
            tile.colour = colour;
            tile.uniformSize = r.size();
            picture.addTile(tile);
        }
        m_canvas.setMOpacity(100);
        m_canvas.saveHistoryWithType(RecordTypeBrushStroke, std::move(picture), QPointF(0, 0));
    }

private:
    Canvas &m_canvas;
};

TEST_F(CanvasFixture, ADrawingPathThatNeverCallsTheHistoryUndoesAndRedoesExactly)
{
    stroke(0, {{20, 20}, {300, 400}});
    view->drawDotWithUserAction(0, {100, 100});
    view->undo(); // something to redo, which the new action must drop
    const QImage before = mainLayer().copy();

    PasteTool tool(canvas());
    // Far apart, over painted and empty tiles, one of them at the layer's partial bottom edge.
    tool.paste({{0, 0}, {1, 1}, {8, 14}, {9, 14}, {2, 5}}, 0xff2050a0u);
    const QImage after = mainLayer().copy();
    EXPECT_TRUE(canvas().redoStack().empty()) << "a new action leaves nothing to redo";
    EXPECT_GT(canvas().history().mementoBytes(), 0) << "the layer's kept pixels became the memento";
    expectMainEqualsReplay("after the new tool");

    view->undo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), before), 0) << "undo";
    view->redo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), after), 0) << "redo";

    // A second action of the tool over the first: undone one at a time, then both redone.
    tool.paste({{1, 1}, {3, 3}}, 0xffe0e0e0u);
    const QImage second = mainLayer().copy();
    view->undo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), after), 0) << "undo of the second";
    view->undo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), before), 0) << "undo of both";
    view->redo();
    view->redo();
    EXPECT_EQ(testsupport::maxChannelDifference(mainLayer(), second), 0) << "redo of both";
    expectMainEqualsReplay("at the end");
}
