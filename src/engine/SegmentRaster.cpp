#include "engine/SegmentRaster.h"

#include "engine/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Pixels are counted in or out of the edge with this much to spare, far more than the rounding
// of the coverage's float steps.
constexpr double Spare = 0.01;

// The x-interval of the points of the row y = py at most rho from the segment from (ax, ay) by
// (ux, uy). The stroke is convex, so the interval is the hull of those of its two end discs and
// of the band between them. False when the row misses it.
bool spanOfRow(const PixelOps::Segment &s, double rho, double py, double &lo, double &hi)
{
    const double ax = s.ax, ay = s.ay, ux = s.ux, uy = s.uy;
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    auto disc = [&](double cx, double cy) {
        const double h = rho * rho - (py - cy) * (py - cy);
        if (h < 0)
            return;
        const double w = std::sqrt(h);
        lo = std::min(lo, cx - w);
        hi = std::max(hi, cx + w);
    };
    disc(ax, ay);
    disc(ax + ux, ay + uy);
    const double lengthSquared = ux * ux + uy * uy;
    if (lengthSquared > 0) {
        const double dy = py - ay;
        double bandLo = -std::numeric_limits<double>::infinity();
        double bandHi = -bandLo;
        // low <= coef * (x - ax) + constant <= high
        auto within = [&](double coef, double constant, double low, double high) {
            if (coef == 0) {
                if (constant < low || constant > high)
                    bandLo = std::numeric_limits<double>::infinity();
                return;
            }
            double a = (low - constant) / coef + ax;
            double b = (high - constant) / coef + ax;
            if (a > b)
                std::swap(a, b);
            bandLo = std::max(bandLo, a);
            bandHi = std::min(bandHi, b);
        };
        within(ux, dy * uy, 0, lengthSquared); // projects onto the segment
        const double reach = rho * std::sqrt(lengthSquared);
        within(uy, -dy * ux, -reach, reach); // close enough to its line
        if (bandLo <= bandHi) {
            lo = std::min(lo, bandLo);
            hi = std::max(hi, bandHi);
        }
    }
    return lo <= hi;
}

} // namespace

void SegmentRaster::maxSegment(QImage &image, QPointF from, QPointF to, qreal width,
                               std::uint32_t colour)
{
    if (image.isNull() || !(width > 0) || colour == 0)
        return;
    const PixelOps::Segment s =
        PixelOps::Segment::between(from.x(), from.y(), to.x(), to.y(), width);
    const double radius = s.radius;
    const double outer = radius + 0.5 + Spare; // coverage beyond this is 0
    const double inner = radius - 0.5 - Spare; // and within this full
    const double ay = s.ay, by = double(s.ay) + double(s.uy);
    const int top = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - outer)));
    const int bottom =
        std::min(image.height() - 1, static_cast<int>(std::ceil(std::max(ay, by) + outer)));
    const int right = image.width() - 1;
    for (int y = top; y <= bottom; ++y) {
        const double py = y + 0.5;
        double lo = 0, hi = 0;
        if (!spanOfRow(s, outer, py, lo, hi))
            continue;
        // Pixels whose centres lie in [lo, hi].
        const int x0 = std::max(0, static_cast<int>(std::ceil(lo - 0.5)));
        const int x1 = std::min(right, static_cast<int>(std::floor(hi - 0.5)));
        if (x0 > x1)
            continue;
        std::uint32_t *row = PixelOps::pixel(image, 0, y);
        double innerLo = 0, innerHi = 0;
        if (inner > 0 && spanOfRow(s, inner, py, innerLo, innerHi)) {
            const int i0 = std::max(x0, static_cast<int>(std::ceil(innerLo - 0.5)));
            const int i1 = std::min(x1, static_cast<int>(std::floor(innerHi - 0.5)));
            if (i0 <= i1) {
                // Only the edges need the coverage; the inside takes the colour itself.
                PixelOps::maxSegmentRow(row + x0, x0, y, i0 - x0, s, colour);
                PixelOps::maxRow(row + i0, colour, i1 - i0 + 1);
                PixelOps::maxSegmentRow(row + i1 + 1, i1 + 1, y, x1 - i1, s, colour);
                continue;
            }
        }
        PixelOps::maxSegmentRow(row + x0, x0, y, x1 - x0 + 1, s, colour);
    }
}
