#include "engine/PixelOps.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

std::vector<std::uint32_t> randomPremultiplied(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(count));
    for (auto &p : pixels) {
        const std::uint32_t kind = random.bounded(4u);
        const std::uint32_t a = kind == 0 ? 0u : kind == 1 ? 255u : random.bounded(256u);
        p = a << 24 | random.bounded(a + 1) << 16 | random.bounded(a + 1) << 8 |
            random.bounded(a + 1);
    }
    return pixels;
}

// Every SIMD level the processor has, one after the other; the best level again afterwards.
template <class Body> void atEveryLevel(Body body)
{
    for (PixelOps::SimdLevel level : PixelOps::simdLevels()) {
        SCOPED_TRACE(PixelOps::simdLevelName(level));
        ASSERT_EQ(PixelOps::setSimdLevel(level), level);
        body(level);
    }
    PixelOps::setSimdLevel(PixelOps::bestSimdLevel());
}

} // namespace

TEST(PixelOps, LevelsUpToTheBestCanBeChosenAndNoneAboveIt)
{
    const auto levels = PixelOps::simdLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), PixelOps::SimdLevel::Scalar);
    EXPECT_EQ(levels.back(), PixelOps::bestSimdLevel());
    EXPECT_EQ(PixelOps::simdLevel(), PixelOps::bestSimdLevel());
    EXPECT_EQ(PixelOps::setSimdLevel(PixelOps::SimdLevel::Avx512), PixelOps::bestSimdLevel());
    EXPECT_EQ(PixelOps::setSimdLevel(PixelOps::SimdLevel::Scalar), PixelOps::SimdLevel::Scalar);
    EXPECT_EQ(PixelOps::simdLevel(), PixelOps::SimdLevel::Scalar);
    PixelOps::setSimdLevel(PixelOps::bestSimdLevel());
}

// At every level, rows are also cut into runs of 1 to 23 pixels, which reach every vector width
// and every tail: a pixel must come out the same whichever level and path reaches it, or a live
// merge over a tile row and a replay over a differently cut row would disagree.
TEST(PixelOps, EveryLevelAgreesWithTheScalarLoops)
{
    const int n = 4099;
    const auto src = randomPremultiplied(n, 1);
    const auto dst = randomPremultiplied(n, 2);
    auto inRuns = [&](auto op) {
        for (int i = 0, run = 1; i < n; i += run, run = run % 23 + 1)
            op(i, std::min(run, n - i));
    };
    // What the scalar loops give, pixel by pixel.
    PixelOps::setSimdLevel(PixelOps::SimdLevel::Scalar);
    const std::vector<int> alphas = {0, 1, 102, 128, 254, 255};
    std::vector<std::vector<std::uint32_t>> blended;
    for (int alpha : alphas) {
        auto expected = dst;
        PixelOps::blendRow(expected.data(), src.data(), n, alpha);
        blended.push_back(expected);
    }
    auto erased = dst;
    PixelOps::eraseRow(erased.data(), src.data(), n);
    std::vector<std::uint32_t> maxed = dst;
    PixelOps::maxRow(maxed.data(), 0x80402010u, n);

    atEveryLevel([&](PixelOps::SimdLevel) {
        for (size_t k = 0; k < alphas.size(); ++k) {
            auto whole = dst;
            auto cut = dst;
            PixelOps::blendRow(whole.data(), src.data(), n, alphas[k]);
            inRuns([&](int i, int m) {
                PixelOps::blendRow(cut.data() + i, src.data() + i, m, alphas[k]);
            });
            ASSERT_EQ(whole, blended[k]) << "blend alpha " << alphas[k];
            ASSERT_EQ(cut, blended[k]) << "blend alpha " << alphas[k];
            // Written to another row, the base left as it was.
            std::vector<std::uint32_t> apart(n, 0xdeadbeefu);
            PixelOps::blendRowFromBase(apart.data(), dst.data(), src.data(), n, alphas[k]);
            ASSERT_EQ(apart, blended[k]) << "blend from a base, alpha " << alphas[k];
        }
        auto whole = dst;
        auto cut = dst;
        PixelOps::eraseRow(whole.data(), src.data(), n);
        inRuns([&](int i, int m) { PixelOps::eraseRow(cut.data() + i, src.data() + i, m); });
        EXPECT_EQ(whole, erased);
        EXPECT_EQ(cut, erased);

        std::vector<std::uint32_t> fromBase(n), fromBaseCut(n);
        PixelOps::eraseRowFromBase(fromBase.data(), dst.data(), src.data(), n);
        inRuns([&](int i, int m) {
            PixelOps::eraseRowFromBase(fromBaseCut.data() + i, dst.data() + i, src.data() + i, m);
        });
        EXPECT_EQ(fromBase, erased) << "erasing in place and from a base must agree";
        EXPECT_EQ(fromBaseCut, erased);

        auto maxWhole = dst;
        auto maxCut = dst;
        PixelOps::maxRow(maxWhole.data(), 0x80402010u, n);
        inRuns([&](int i, int m) { PixelOps::maxRow(maxCut.data() + i, 0x80402010u, m); });
        EXPECT_EQ(maxWhole, maxed);
        EXPECT_EQ(maxCut, maxed);
    });
}

// The segment's coverage goes through float steps; every level must take the same ones.
TEST(PixelOps, EveryLevelGivesTheSameSegmentCoverage)
{
    struct Case {
        double x0, y0, x1, y1, width;
    } cases[] = {
        {3.2, 4.7, 600.1, 40.3, 25},   {300, 2, 301, 900, 3.5},  {100.5, 20.5, 100.5, 20.5, 40},
        {590.7, 60.2, 10.4, 8.9, 0.6}, {2000, 3, 2001.5, 4, 80}, {0, 0, 0, 0, 0},
    };
    const int width = 640;
    const auto background = randomPremultiplied(width, 3);
    const std::uint32_t colour = 0xcc336699u;
    for (const Case &c : cases) {
        const auto segment = PixelOps::Segment::between(c.x0, c.y0, c.x1, c.y1, c.width);
        std::vector<std::vector<std::uint32_t>> expected;
        PixelOps::setSimdLevel(PixelOps::SimdLevel::Scalar);
        for (int y = 0; y < 64; y += 3) {
            auto row = background;
            PixelOps::maxSegmentRow(row.data(), 0, y, width, segment, colour);
            expected.push_back(row);
        }
        atEveryLevel([&](PixelOps::SimdLevel) {
            for (int y = 0, k = 0; y < 64; y += 3, ++k) {
                auto row = background;
                for (int i = 0, run = 1; i < width; i += run, run = run % 37 + 1) {
                    const int m = std::min(run, width - i);
                    PixelOps::maxSegmentRow(row.data() + i, i, y, m, segment, colour);
                }
                ASSERT_EQ(row, expected[size_t(k)]) << "row " << y << " width " << c.width;
            }
        });
    }
    // The coverage of a pixel is its overlap with the stroke across the edge.
    EXPECT_EQ(PixelOps::coverageAtDistance(0, 10), 255);
    EXPECT_EQ(PixelOps::coverageAtDistance(10, 10), 128);
    EXPECT_EQ(PixelOps::coverageAtDistance(10.5f, 10), 0);
    EXPECT_EQ(PixelOps::coverageAtDistance(0, 0.25f), 128) << "a half-pixel line keeps its weight";
}

TEST(PixelOps, ExactEndPoints)
{
    const std::uint32_t red = 0xffff0000u, halfGreen = 0x80008000u, background = 0xff102030u;
    struct Case {
        std::uint32_t dst, src;
        int alpha;
        std::uint32_t expected;
    } cases[] = {
        {background, red, 255, red},               // opaque source replaces
        {background, 0, 255, background},          // nothing drawn, nothing changed
        {background, red, 0, background},          // zero opacity draws nothing
        {0, halfGreen, 255, halfGreen},            // onto transparent: a copy
        {0, red, 128, 0x80800000u},                // constant alpha scales every channel
        {background, halfGreen, 255, 0xff089018u}, // background kept at 127/255
    };
    atEveryLevel([&](PixelOps::SimdLevel) {
        for (const Case &c : cases) {
            // A row of sixteen of the same, so that every vector width sees the case.
            std::vector<std::uint32_t> d(16, c.dst);
            const std::vector<std::uint32_t> s(16, c.src);
            PixelOps::blendRow(d.data(), s.data(), 16, c.alpha);
            EXPECT_EQ(d, std::vector<std::uint32_t>(16, c.expected))
                << std::hex << c.dst << " " << c.src << " " << std::dec << c.alpha;
        }
        std::uint32_t d[4] = {background, background, background, background};
        const std::uint32_t mask[4] = {0xff000000u, 0, 0x80000000u, 0xff000000u};
        PixelOps::eraseRow(d, mask, 4);
        EXPECT_EQ(d[0], 0u);
        EXPECT_EQ(d[1], background);
        EXPECT_EQ(d[2], 0x7f081018u);
    });
    EXPECT_EQ(PixelOps::alphaOfOpacity(40), 102);
    EXPECT_EQ(PixelOps::alphaOfOpacity(100), 255);
    EXPECT_EQ(PixelOps::alphaOfOpacity(-5), 0);
}

// The merge of a stroke keeps, blends and clears only this span of each tile line: a painted
// pixel outside it would be lost from the undo and left in the brush layer.
TEST(PixelOps, PaintedSpanHoldsEveryPaintedPixelInTheFewestWholeBlocks)
{
    constexpr int B = PixelOps::PaintedSpanBlock;
    struct Case {
        int count;
        std::vector<int> painted;
        PixelOps::Span expected;
    };
    const std::vector<Case> cases = {
        {64, {}, {0, 0}},
        {64, {0}, {0, B}},
        {64, {7, 8}, {0, 2 * B}},
        {64, {63}, {64 - B, 64}},
        {64, {20, 41}, {2 * B, 6 * B}},
        {18, {17}, {16, 18}}, // the short block at a right-hand edge tile's end
        {18, {3, 16}, {0, 18}},
        {18, {}, {0, 0}},
        {5, {4}, {0, 5}},
        {0, {}, {0, 0}},
    };
    for (const Case &c : cases) {
        std::vector<std::uint32_t> row(static_cast<size_t>(c.count), 0u);
        for (int x : c.painted)
            row[static_cast<size_t>(x)] = 0x01000000u; // faintest paint: alpha 1 only
        std::vector<std::uint32_t> copy(row.size(), 0xdeadbeefu);
        const PixelOps::Span span = PixelOps::copyRowFindingPaint(copy.data(), row.data(), c.count);
        EXPECT_EQ(span.begin, c.expected.begin) << "count " << c.count;
        EXPECT_EQ(span.end, c.expected.end) << "count " << c.count;
        EXPECT_EQ(copy, row) << "the whole row is copied";
    }
}
