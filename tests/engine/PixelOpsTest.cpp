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

} // namespace

// Rows are cut into runs of eight, four and single pixels for the wide vector, narrow vector and
// scalar paths: a pixel must come out the same whichever path reaches it, or a live merge over a
// tile row and a replay over a differently cut row would disagree.
TEST(PixelOps, VectorAndScalarPathsAgree)
{
    const int n = 4099;
    const auto src = randomPremultiplied(n, 1);
    const auto dst = randomPremultiplied(n, 2);
    // Runs of 1 to 23 pixels reach every path and every tail.
    auto inRuns = [&](auto op) {
        for (int i = 0, run = 1; i < n; i += run, run = run % 23 + 1)
            op(i, std::min(run, n - i));
    };
    for (int alpha : {0, 1, 102, 128, 254, 255}) {
        auto wide = dst;
        auto cut = dst;
        auto narrow = dst;
        PixelOps::blendRow(wide.data(), src.data(), n, alpha);
        inRuns([&](int i, int k) { PixelOps::blendRow(cut.data() + i, src.data() + i, k, alpha); });
        for (int i = 0; i < n; ++i)
            PixelOps::blendRow(narrow.data() + i, src.data() + i, 1, alpha);
        ASSERT_EQ(wide, narrow) << "blend alpha " << alpha;
        ASSERT_EQ(cut, narrow) << "blend alpha " << alpha;
    }
    auto wide = dst;
    auto cut = dst;
    auto narrow = dst;
    PixelOps::eraseRow(wide.data(), src.data(), n);
    inRuns([&](int i, int k) { PixelOps::eraseRow(cut.data() + i, src.data() + i, k); });
    for (int i = 0; i < n; ++i)
        PixelOps::eraseRow(narrow.data() + i, src.data() + i, 1);
    EXPECT_EQ(wide, narrow);
    EXPECT_EQ(cut, narrow);

    std::vector<std::uint32_t> fromBaseWide(n), fromBaseCut(n), fromBaseNarrow(n);
    PixelOps::eraseRowFromBase(fromBaseWide.data(), dst.data(), src.data(), n);
    inRuns([&](int i, int k) {
        PixelOps::eraseRowFromBase(fromBaseCut.data() + i, dst.data() + i, src.data() + i, k);
    });
    for (int i = 0; i < n; ++i)
        PixelOps::eraseRowFromBase(fromBaseNarrow.data() + i, dst.data() + i, src.data() + i, 1);
    EXPECT_EQ(fromBaseWide, fromBaseNarrow);
    EXPECT_EQ(fromBaseCut, fromBaseNarrow);
    EXPECT_EQ(fromBaseWide, wide) << "erasing in place and from a base must agree";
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
    for (const Case &c : cases) {
        std::uint32_t d = c.dst;
        PixelOps::blendRow(&d, &c.src, 1, c.alpha);
        EXPECT_EQ(d, c.expected) << std::hex << c.dst << " " << c.src << " " << std::dec << c.alpha;
    }
    std::uint32_t d[4] = {background, background, background, background};
    const std::uint32_t mask[4] = {0xff000000u, 0, 0x80000000u, 0xff000000u};
    PixelOps::eraseRow(d, mask, 4);
    EXPECT_EQ(d[0], 0u);
    EXPECT_EQ(d[1], background);
    EXPECT_EQ(d[2], 0x7f081018u);
    EXPECT_EQ(PixelOps::alphaOfOpacity(40), 102);
    EXPECT_EQ(PixelOps::alphaOfOpacity(100), 255);
    EXPECT_EQ(PixelOps::alphaOfOpacity(-5), 0);
}
