// Stroke edges: a stroke drawn segment by segment must look like one shape, its joints no darker
// than the rest of its edge, for the brush layer and the eraser mask alike, at every SIMD level.
#include "CanvasFixture.h"

#include "engine/PixelOps.h"
#include "engine/SegmentRaster.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Path = std::vector<QPointF>;

// The path cut into `pieces` segments, in points.
Path straight(QPointF from, QPointF to, int pieces)
{
    // Gives pieces + 1 evenly spaced points with both ends included. For example, pieces 60 gives
    // 61 points and 60 segments.
    Path path;
    for (int i = 0; i <= pieces; ++i)
        path.push_back(from + (to - from) * (double(i) / pieces));
    return path;
}

// A wave with a loop in it: its segments turn both ways and cross earlier ones.
Path curve(int pieces)
{
    Path path;
    for (int i = 0; i <= pieces; ++i) {
        // t runs from 0 to 1. The 40 * sin(9t) term outruns 200t in places, so x moves backwards
        // and the path loops, while cos(7t) makes y swing both ways.
        const double t = double(i) / pieces;
        path.push_back(QPointF(30 + 200 * t + 40 * std::sin(t * 9), 120 + 50 * std::cos(t * 7)));
    }
    return path;
}

// Projects p onto ab and clamps the parameter to [0, 1], so points past either end measure to that
// end. With a = b, t is 0 and this is the distance to a. For example, p (5, 3) on a (0, 0), b (10,
// 0) gives t 0.5 and distance 3, while p (-4, 3) clamps to t 0 and gives 5.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double ux = b.x() - a.x(), uy = b.y() - a.y();
    const double px = p.x() - a.x(), py = p.y() - a.y();
    const double lengthSquared = ux * ux + uy * uy;
    const double t =
        lengthSquared > 0 ? std::clamp((px * ux + py * uy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * ux, py - t * uy);
}

// The whole path stroked at once, round caps and joins, as a coverage level 0..255 per device
// pixel: the pixel's overlap with the stroke measured across the nearest edge.
QImage strokedAtOnce(QSize size, const Path &points, double scale, double width)
{
    QImage levels(size, QImage::Format_Grayscale8);
    levels.fill(0);
    // The width is in device pixels, while the path is in points and is multiplied by scale below.
    const double r = width / 2;
    Path pixels;
    QRectF bounds;
    for (const QPointF &p : points) {
        pixels.push_back(p * scale);
        // The tiny size keeps each point's rectangle from being null, because QRectF's union
        // ignores null rectangles.
        bounds |= QRectF(p * scale, QSizeF(0.001, 0.001));
    }
    // Pixels farther than r + 2 from the path's bounds can have no coverage, so only this clipped
    // area is measured.
    const QRect near =
        bounds.adjusted(-r - 2, -r - 2, r + 2, r + 2).toAlignedRect() & levels.rect();
    for (int y = near.top(); y <= near.bottom(); ++y) {
        uchar *line = levels.scanLine(y);
        for (int x = near.left(); x <= near.right(); ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            // Starting from the first point alone gives a one-point path a round dot.
            double d = distanceToSegment(p, pixels[0], pixels[0]);
            for (size_t i = 1; i < pixels.size(); ++i)
                d = std::min(d, distanceToSegment(p, pixels[i - 1], pixels[i]));
            // Coverage is the overlap of the pixel's span [d - 0.5, d + 0.5] with the stroke's
            // [-r, r]. With r 3.5 and d 3.5, the overlap is 4 - 3.5... precisely min(4, 3.5) -
            // max(3, -3.5) = 0.5, which gives level 128. With r 0.75 and d 0.5, the overlap is
            // 0.75 - 0 = 0.75, which gives level 191.
            const double coverage =
                std::clamp(std::min(d + 0.5, r) - std::max(d - 0.5, -r), 0.0, 1.0);
            line[x] = uchar(std::lround(coverage * 255));
        }
    }
    return levels;
}

// round(c * level / 255), channel by channel.
std::uint32_t scaled(std::uint32_t colour, int level)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= ((((colour >> shift) & 0xffu) * std::uint32_t(level) + 127) / 255) << shift;
    return r;
}

int channelDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    // Takes the largest absolute difference over all four bytes, alpha included.
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xffu) - int((b >> shift) & 0xffu)));
    return worst;
}

// Largest channel difference between the layer and colour at the reference's levels.
int differenceFromReference(const QImage &layer, const QImage &levels, std::uint32_t colour,
                            QPoint *where = nullptr)
{
    int worst = 0;
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const std::uint32_t pixel = *PixelOps::pixel(layer, x, y);
            const int level = levels.constScanLine(y)[x];
            // Skipping these does not change the result: level 0 scales the colour to 0, so the
            // difference would be 0.
            if (pixel == 0 && level == 0)
                continue;
            const int d = channelDifference(pixel, scaled(colour, level));
            // The strict comparison makes where hold the first pixel, in row-major order, that
            // reaches the worst difference.
            if (d > worst) {
                worst = d;
                if (where)
                    *where = {x, y};
            }
        }
    }
    return worst;
}

class StrokeEdges : public CanvasFixture,
                    public ::testing::WithParamInterface<PixelOps::SimdLevel> {
public:
    void SetUp() override
    {
        // Each test runs entirely at its parameter's pixel-routine level. TearDown puts back the
        // best level so that later tests are unaffected.
        PixelOps::setSimdLevel(GetParam());
        // A small canvas keeps the brute-force reference quick.
        makeView({160, 120}, 2.0);
    }
    void TearDown() override { PixelOps::setSimdLevel(PixelOps::bestSimdLevel()); }

    void drawSegments(int tool, const Path &points)
    {
        for (size_t i = 1; i < points.size(); ++i) {
            // Tool 1 erases and anything else brushes. Each segment goes through its own call,
            // which is what puts joints between segments.
            if (tool == 1)
                view->eraseFrom(points[i - 1], points[i]);
            else
                view->brushFrom(points[i - 1], points[i]);
        }
    }
};

std::string levelName(const ::testing::TestParamInfo<PixelOps::SimdLevel> &info)
{
    std::string name = PixelOps::simdLevelName(info.param);
    // Google Test parameter names may only use letters, digits and underscores, so hyphens are
    // dropped.
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}

struct PathCase {
    const char *name;
    Path points;
    // The brush takes this size as it is, while the eraser test divides it by the scale.
    float size; // device pixels
};

std::vector<PathCase> pathCases()
{
    Path wave;
    // Shrinks the looped curve and lifts it so that it lies on the 160 x 120 view.
    for (const QPointF &p : curve(80))
        wave.push_back(QPointF(p.x() * 0.6, p.y() * 0.6 - 20));
    return {
        {"straight line, 60 segments", straight({10, 20}, {150, 70}, 60), 7},
        {"straight thin line, 40 segments", straight({12, 100}, {140, 96}, 40), 1.5f},
        {"curve with a loop, 80 segments", wave, 12},
        {"curve, thin", wave, 3},
        {"segments of no length along a line",
         [] {
             Path p = straight({20, 60}, {60, 80}, 10);
             // Repeats point 5, which puts one segment of zero length in the middle of the line.
             p.insert(p.begin() + 5, p[5]);
             return p;
         }(),
         9},
    };
}

} // namespace

TEST_P(StrokeEdges, BrushSegmentsGiveThePixelsOfThePathStrokedAtOnce)
{
    for (const PathCase &c : pathCases()) {
        // Clearing the layers first means each comparison sees only its own case's path.
        canvas().clearLayers();
        const Color colour(0.9f, 0.3f, 0.1f, 1.0f);
        view->setBrushColor(colour);
        view->setBrushSize(c.size);
        drawSegments(0, c.points);
        const QImage &layer = canvas().mBrushLayer().image();
        const QImage levels = strokedAtOnce(layer.size(), c.points, scale(), c.size);
        QPoint where;
        // A difference of 1 per channel is allowed for rounding. The reference colour is
        // premultiplied to match the layer's format.
        EXPECT_LE(
            differenceFromReference(layer, levels, qPremultiply(colour.toQColor().rgba()), &where),
            1)
            << c.name << " at " << where.x() << "," << where.y();
    }
}

TEST_P(StrokeEdges, HalfOpacityStrokeIsNowhereDarkerThanItsOwnAlpha)
{
    // Black at 50 % onto a transparent main layer: the merged stroke's alpha is half its shape's
    // coverage everywhere, joints and crossings included.
    const Path path = pathCases()[2].points;
    view->setBrushColor(Color(0, 0, 0, 1));
    view->setBrushSize(10);
    view->resetBrushWithOpacity(50);
    drawSegments(0, path);
    // Ending the pan is what puts the stroke onto the main layer that the loop below reads.
    view->handlePanEnd(0);
    const QImage levels = strokedAtOnce(mainLayer().size(), path, scale(), 10);
    const int alpha = PixelOps::alphaOfOpacity(50);
    int darker = 0, full = 0;
    for (int y = 0; y < mainLayer().height(); ++y) {
        for (int x = 0; x < mainLayer().width(); ++x) {
            const int a = testsupport::pixelAt(mainLayer(), x, y).a;
            // This is the stroke's alpha scaled by the shape's coverage and rounded. For example,
            // an alpha of 128 at level 128 gives (16384 + 127) / 255 = 64. Any pixel above this by
            // more than 1 was covered twice, as at a joint or crossing.
            const int own = (alpha * levels.constScanLine(y)[x] + 127) / 255;
            darker += a > own + 1;
            // Counting full-alpha pixels shows that the interior reached the stroke's alpha, so
            // the stroke was actually drawn.
            full += a == alpha;
        }
    }
    EXPECT_EQ(darker, 0);
    EXPECT_GT(full, 1000) << "the stroke was drawn";
    expectMainEqualsReplay("after the stroke");
}

TEST_P(StrokeEdges, EraserMaskIsThePathStrokedAtOnceAndClearsNoMore)
{
    // An opaque painting first means every erased pixel shows up as a drop in alpha.
    paintEverything(Color(0.2f, 0.6f, 0.4f, 1.0f));
    for (const PathCase &c : pathCases()) {
        // The eraser's size counts points.
        const float size = c.size / float(scale());
        view->setEraserSize(size);
        drawSegments(1, c.points);
        const QImage levels = strokedAtOnce(mainLayer().size(), c.points, scale(), c.size);
        // Comparing against opaque black makes each mask pixel's alpha match the reference level.
        EXPECT_LE(differenceFromReference(canvas().mEraserLayer().image(), levels, 0xff000000u), 1)
            << c.name;
        int wrong = 0;
        for (int y = 0; y < mainLayer().height(); ++y) {
            for (int x = 0; x < mainLayer().width(); ++x) {
                const int level = levels.constScanLine(y)[x];
                if (level == 0)
                    continue;
                // Where this path is all that erased, what is left is what its shape leaves.
                const int a = testsupport::pixelAt(mainLayer(), x, y).a;
                // This only bounds the remaining alpha from below: the path must not clear more
                // than its own coverage, give or take 1.
                wrong += a < 255 - level - 1;
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
        // The erase is committed before the replay check. The painting is then repainted so that
        // the next case starts from opaque pixels.
        view->handlePanEnd(1);
        expectMainEqualsReplay(c.name);
        paintEverything(Color(0.2f, 0.6f, 0.4f, 1.0f));
    }
}

// One instance of the suite runs for each level that simdLevels lists, named by levelName.
INSTANTIATE_TEST_SUITE_P(EveryLevel, StrokeEdges, ::testing::ValuesIn(PixelOps::simdLevels()),
                         levelName);

// The segment keeps the width and round caps the raster engine's line had (the same area), and
// each edge pixel stays close to its exact share of the shape (counted on a 16 x 16 grid inside
// the pixel).
TEST(SegmentRaster, SameShapeAsARoundCappedLineOfTheSameWidth)
{
    struct Case {
        QPointF from, to;
        qreal width;
    } cases[] = {
        {{20.3, 30.7}, {180.2, 95.1}, 24},    {{40, 40}, {41, 160}, 6},
        {{100.5, 100.5}, {100.5, 100.5}, 30}, {{10, 10}, {190, 12}, 2.5},
        {{30, 170}, {170, 30}, 11},
    };
    for (const Case &c : cases) {
        QImage ours(200, 200, QImage::Format_ARGB32_Premultiplied);
        ours.fill(0);
        // Our segment is drawn in opaque black, so each pixel's alpha is its coverage.
        SegmentRaster::maxSegment(ours, c.from, c.to, c.width, 0xff000000u);
        QImage theirs(200, 200, QImage::Format_ARGB32_Premultiplied);
        theirs.fill(0);
        {
            QPainter painter(&theirs);
            painter.setRenderHint(QPainter::Antialiasing);
            // A segment of zero length is compared with a filled disc of the same diameter.
            if (c.from == c.to) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.drawEllipse(c.from, c.width / 2, c.width / 2);
            } else {
                painter.setPen(QPen(Qt::black, c.width, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(c.from, c.to);
            }
        }
        double ourArea = 0, theirArea = 0;
        int worst = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const int a = testsupport::pixelAt(ours, x, y).a;
                ourArea += a;
                theirArea += testsupport::pixelAt(theirs, x, y).a;
                const int b = testsupport::pixelAt(theirs, x, y).a;
                // Only pixels where the two renderings differ, or where either is partly covered,
                // are measured against the sampled shape.
                if ((a == 255 && b == 255) || (a == 0 && b == 0))
                    continue;
                // Counts which of the 16 x 16 sample points lie within width / 2 of the segment.
                // Multiplying by 255 / 256 maps the count to 0..255; for example, 128 samples
                // inside gives 127.
                int inside = 0;
                for (int j = 0; j < 16; ++j)
                    for (int i = 0; i < 16; ++i)
                        inside += distanceToSegment(QPointF(x + (i + 0.5) / 16, y + (j + 0.5) / 16),
                                                    c.from, c.to) <= c.width / 2;
                worst = std::max(worst, std::abs(a - inside * 255 / 256));
            }
        }
        // The total coverage must match the painter's line within 1 %.
        EXPECT_NEAR(ourArea / theirArea, 1.0, 0.01) << c.width;
        // Each measured pixel must stay within 16 levels of its sampled share.
        EXPECT_LE(worst, 16) << c.width;
    }
}
