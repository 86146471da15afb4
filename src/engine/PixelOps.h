#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

// The compositing loops of the canvas, on ARGB32_Premultiplied pixels. The live merge of a stroke
// and its replay from a record run through the same loops, so that undo and redo restore pixels
// exactly; the vector and scalar paths compute the same rounding (x * a / 255, rounded to nearest).
class PixelOps {
public:
    // Constant alpha 0..255 of an opacity in percent.
    static int alphaOfOpacity(int percent);

    // dst = src * alpha + dst * (1 - srcAlpha * alpha): source over with a constant alpha.
    static void blendRow(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha);
    // dst = dst * (1 - maskAlpha): clears in proportion to the mask's alpha.
    static void eraseRow(std::uint32_t *dst, const std::uint32_t *mask, int count);
    // dst = base * (1 - maskAlpha).
    static void eraseRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                 const std::uint32_t *mask, int count);
    static bool rowIsTransparent(const std::uint32_t *row, int count);
    static bool rowIsUniform(const std::uint32_t *row, int count, std::uint32_t value);

    // The same over rectangles: src/mask rectangles of their own images drawn at dstOrigin of dst,
    // clipped to dst. Images are ARGB32_Premultiplied.
    static void blend(QImage &dst, QPoint dstOrigin, const QImage &src, const QRect &srcRect,
                      int alpha);
    static void erase(QImage &dst, QPoint dstOrigin, const QImage &mask, const QRect &maskRect);
    static bool isTransparent(const QImage &image, const QRect &rect);
    static void fillTransparent(QImage &image, const QRect &rect);

    // Layer rows are further apart than a memory page, so walking a rectangle row by row defeats
    // the processor's own prefetching: loops over rectangles ask for a row a few rows ahead.
    static constexpr int PrefetchRows = 4;
    static void prefetch(const std::uint32_t *row, int count)
    {
        const char *bytes = reinterpret_cast<const char *>(row);
        for (int i = 0; i < count * 4; i += 64)
            __builtin_prefetch(bytes + i, 0, 3);
    }
    // Copies a rectangle of src to dst at dstOrigin (both ARGB32_Premultiplied), clipped to dst.
    static void copy(QImage &dst, QPoint dstOrigin, const QImage &src, const QRect &srcRect);

    static std::uint32_t *pixel(QImage &image, int x, int y)
    {
        return reinterpret_cast<std::uint32_t *>(image.bits() + y * image.bytesPerLine()) + x;
    }
    static const std::uint32_t *pixel(const QImage &image, int x, int y)
    {
        return reinterpret_cast<const std::uint32_t *>(image.constBits() +
                                                       y * image.bytesPerLine()) +
               x;
    }
};
