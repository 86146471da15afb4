#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

// The compositing loops of the canvas, on ARGB32_Premultiplied pixels. The live merge of a stroke
// and its replay from a record run through the same loops, so that undo and redo restore pixels
// exactly; the vector and scalar paths compute the same rounding (x * a / 255, rounded to nearest).
class PixelOps {
public:
    // The instruction-set levels the loops are written for, lowest first. Every level computes
    // the same pixels. The best level the processor has is in force unless a test or a benchmark
    // picks a lower one, so that every level it has gets run.
    enum class SimdLevel { Scalar, Sse2, Avx2, Avx512 };
    static SimdLevel bestSimdLevel();
    static SimdLevel simdLevel();
    // Clamped to bestSimdLevel(); returns the level now in force. Main thread only.
    static SimdLevel setSimdLevel(SimdLevel level);
    // Every level up to bestSimdLevel(), lowest first.
    static std::vector<SimdLevel> simdLevels();
    static const char *simdLevelName(SimdLevel level);

    // Constant alpha 0..255 of an opacity in percent.
    static int alphaOfOpacity(int percent);

    // dst = src * alpha + dst * (1 - srcAlpha * alpha): source over with a constant alpha.
    static void blendRow(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha);
    // dst = src * alpha + base * (1 - srcAlpha * alpha): the blend written to another row.
    static void blendRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                 const std::uint32_t *src, int count, int alpha);
    // dst = dst * (1 - maskAlpha): clears in proportion to the mask's alpha.
    static void eraseRow(std::uint32_t *dst, const std::uint32_t *mask, int count);
    // dst = base * (1 - maskAlpha).
    static void eraseRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                 const std::uint32_t *mask, int count);
    // dst = max(dst, colour), byte by byte.
    static void maxRow(std::uint32_t *dst, std::uint32_t colour, int count);

    // A straight segment with round caps, in pixel coordinates (pixel centres at + 0.5): from
    // (ax, ay) by (ux, uy), radius half its width.
    struct Segment {
        float ax = 0, ay = 0, ux = 0, uy = 0;
        float invLengthSquared = 0; // 0 for a segment of no length (a disc)
        float radius = 0;
        static Segment between(double x0, double y0, double x1, double y1, double width);
    };
    // Coverage 0..255 of the pixel whose centre lies at distance d from a segment of that
    // radius: the pixel's overlap with the stroke measured across the edge, so that a stroke
    // narrower than a pixel keeps its weight.
    static int coverageAtDistance(float d, float radius);
    // The segment's coverage over pixels x .. x + count - 1 of row y, applied to colour (a
    // premultiplied pixel at full coverage) and merged into dst (the row's pixel x) by maximum:
    // a stroke made of many segments is the union of their shapes, anti-aliased once, and its
    // joints do not build up.
    static void maxSegmentRow(std::uint32_t *dst, int x, int y, int count, const Segment &segment,
                              std::uint32_t colour);

    static bool rowIsTransparent(const std::uint32_t *row, int count);
    static bool rowIsUniform(const std::uint32_t *row, int count, std::uint32_t value);
    // Copies count pixels of src to dst and gives the part [begin, end) of src holding every
    // pixel that is not fully transparent, made of whole blocks of PaintedSpanBlock pixels counted
    // from the row's start (the last may be cut short by the row's end); begin == end when there
    // is none. Blending or copying that part costs no more than the painted pixels alone, and
    // runs in whole vectors only.
    static constexpr int PaintedSpanBlock = 8;
    struct Span {
        int begin = 0;
        int end = 0;
    };
    static Span copyRowFindingPaint(std::uint32_t *dst, const std::uint32_t *src, int count);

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

    // An image's rows, found once: QImage's writable accessors check whether the image is shared
    // on every call, which costs as much as a short row's work in the per-row loops.
    struct Rows {
        uchar *bits = nullptr;
        qsizetype stride = 0;
        std::uint32_t *operator()(int x, int y) const
        {
            return reinterpret_cast<std::uint32_t *>(bits + y * stride) + x;
        }
    };
    static Rows rowsOf(QImage &image) { return {image.bits(), image.bytesPerLine()}; }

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
