#pragma once

#include <QColor>

// An RGBA colour of four floats, each 0.0 to 1.0. Equality is exact, because the palette finds
// the brush colour among its presets by comparing components.
struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}

    bool operator==(const Color &) const = default;

    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // Only for drawing: QColor keeps 16 bits a channel, so a round trip is not exact.
    QColor toQColor() const { return QColor::fromRgbF(red, green, blue, alpha); }
    static Color fromQColor(const QColor &c)
    {
        const QColor rgb = c.toRgb();
        return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    }
};
