#pragma once

#include "platform/Color.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <numbers>

// The arithmetic of the colour picker, kept free of widgets so that the generator of the wheel
// picture (tools/render_colors.cpp) paints with exactly the mapping the wheel reads touches with.
namespace colormath {

// Hue (a full turn from 0 to 1), saturation and brightness (value), each 0 to 1.
struct HSV {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    bool operator==(const HSV &) const = default;
};

// A touch this close to the wheel's centre gives a grey: the centre is easy to hit.
inline constexpr double kWheelDeadZone = 10.0;

// x rounded to the nearest whole number, halves away from zero.
inline double nearest(double x)
{
    return std::round(x);
}

// Red, green and blue to hue, saturation and brightness. Pure red comes out as hue 1.0, the same
// angle as 0.
inline HSV hsvFromRgb(float red, float green, float blue)
{
    const float max = std::max({red, green, blue});
    const float min = std::min({red, green, blue});
    HSV hsv;
    hsv.v = max;
    if (max == min)
        return hsv;
    const float d = max - min;
    float f;
    float i;
    if (red == min) {
        f = green - blue;
        i = 3.0f;
    } else if (green == min) {
        f = blue - red;
        i = 5.0f;
    } else {
        f = red - green;
        i = 1.0f;
    }
    hsv.h = (i - f / d) / 6.0f;
    hsv.s = d / max;
    return hsv;
}

// The standard conversion from hue, saturation and brightness; hue 1 is hue 0.
inline Color colorWithHue(float hue, float saturation, float brightness, float alpha)
{
    const float s = std::clamp(saturation, 0.0f, 1.0f);
    const float v = std::clamp(brightness, 0.0f, 1.0f);
    float h6 = (hue - std::floor(hue)) * 6.0f;
    if (h6 >= 6.0f)
        h6 = 0.0f;
    const int sector = int(h6);
    const float f = h6 - float(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

// The hue and saturation under a point of the wheel picture (in its coordinates, points), for a
// picture of the given size: hue 0 to the right of the centre, growing counter-clockwise on the
// screen; saturation 0 within the dead zone, then the distance over the radius, capped at 1.
struct HueSaturation {
    float hue = 0.0f;
    float saturation = 0.0f;
};

inline HueSaturation wheelHueSaturation(QPointF point, QSizeF pictureSize)
{
    const double cx = pictureSize.width() / 2.0;
    const double cy = pictureSize.height() / 2.0;
    const double radius = pictureSize.width() / 2.0;
    const double dx = std::abs(point.x() - cx);
    const double dy = std::abs(point.y() - cy);
    double a = std::atan(dy / dx);
    if (std::isnan(a))
        a = 0.0;
    if (point.x() < cx)
        a = std::numbers::pi - a;
    if (point.y() > cy)
        a = 2.0 * std::numbers::pi - a;
    const double d = std::sqrt(dx * dx + dy * dy);
    HueSaturation result;
    result.saturation = d < kWheelDeadZone ? 0.0f : float(std::min(d / radius, 1.0));
    result.hue = float(a / (2.0 * std::numbers::pi));
    return result;
}

// Where a hue and saturation lie on the wheel picture: the inverse of wheelHueSaturation outside
// the dead zone.
inline QPointF wheelPoint(float hue, float saturation, QSizeF pictureSize)
{
    const double theta = double(hue) * 2.0 * std::numbers::pi;
    const double cx = pictureSize.width() / 2.0;
    const double cy = pictureSize.height() / 2.0;
    const double r = pictureSize.width() / 2.0 * double(saturation);
    return {cx + std::cos(theta) * r, cy - r * std::sin(theta)};
}

} // namespace colormath

namespace colormath {

// Whether a rectangle holds a point, its left and top edges included and its right and bottom
// edges not, so that two rectangles side by side never both hold a point.
inline bool rectContains(const QRectF &rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() &&
           point.y() >= rect.top() && point.y() < rect.top() + rect.height();
}

} // namespace colormath
