/*
 * Composites premultiplied ARGB32 rows: source-over blending at an opacity, erasing by a mask's
 * alpha, a per-byte maximum with a colour or an anti-aliased segment, copying while finding the
 * painted span, and transparency tests. Each row function hands the bulk of its pixels to
 * vectorBlocks, which runs the Loops of the active level and then each narrower level down to SSE2
 * on what is left. The function's own scalar loop then finishes the tail with the same arithmetic.
 * The active level lives in a function-local static, starts at the best level the processor
 * supports, and setSimdLevel can only lower it. The rectangle functions clip with clipToTarget,
 * then walk rows, prefetching a few rows ahead.
 */
#include "engine/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// x * a / 255 rounded to nearest without a division: x = 255, a = 255 gives t = 65153, then (65153
// + 254) >> 8 = 255; x = 128, a = 128 gives 64, as 16384 / 255 = 64.25 rounds.
inline std::uint32_t mulChannel(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = x * a + 0x80u;
    return (t + (t >> 8)) >> 8;
}

// Scales each of the four bytes by a / 255, so a premultiplied pixel stays premultiplied at the
// lower opacity.
inline std::uint32_t mulPixel(std::uint32_t p, std::uint32_t a)
{
    return mulChannel(p & 0xffu, a) | (mulChannel((p >> 8) & 0xffu, a) << 8) |
           (mulChannel((p >> 16) & 0xffu, a) << 16) | (mulChannel(p >> 24, a) << 24);
}

// Each byte's sum is capped at 255 on its own, so no carry spills into the next channel.
inline std::uint32_t addSaturated(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= std::min(((a >> shift) & 0xffu) + ((b >> shift) & 0xffu), 0xffu) << shift;
    return r;
}

// Source-over: the source is scaled by alpha, and the destination by what the scaled source leaves
// uncovered. For opaque white over opaque black at alpha 128, sa = 0x80808080 and the black
// becomes 0x7f000000, giving 0xff808080.
inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t alpha)
{
    const std::uint32_t sa = mulPixel(s, alpha);
    return addSaturated(sa, mulPixel(d, 255u - (sa >> 24)));
}

// The scalar steps of the segment coverage, in the order of the vector loops (PixelKernels.inc)
// and with the vector instructions' min and max, so that every level gives the same pixels.
inline float minF(float a, float b)
{
    // With a < b ? a : b, a tie or a NaN yields b, as the vector min does.
    return a < b ? a : b;
}

inline float maxF(float a, float b)
{
    return a > b ? a : b;
}

// How much of the pixel's span [d - 0.5, d + 0.5] lies inside [-radius, radius], clamped to 0..1.
// For d = 1 and radius 1 that is 1 - 0.5 = 0.5.
inline float coverageOf(float d, float radius)
{
    return minF(maxF(minF(d + 0.5f, radius) - maxF(d - 0.5f, -radius), 0.0f), 1.0f);
}

// Rounds a coverage in 0..1 to a level in 0..255, so 0.5 becomes 128.
inline int levelOf(float coverage)
{
    return static_cast<int>(coverage * 255.0f + 0.5f);
}

// The larger of each pair of bytes, so painting the same colour over itself keeps the strongest
// coverage instead of piling it up.
inline std::uint32_t maxBytes(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= std::max((a >> shift) & 0xffu, (b >> shift) & 0xffu) << shift;
    return r;
}

#if defined(__SSE2__)

// The vector loops, once per level. Each level's region is compiled for its instruction set; the
// loops are written once (PixelKernels.inc) over the level's operations. They are included into
// each region rather than instantiated from one template because a function only gets a level's
// instructions when it is defined inside that level's region.

namespace sse2 {

// The operations the shared loops are written over, four pixels per 128-bit vector.
struct Ops {
    using V = __m128i;
    using F = __m128;
    static constexpr int Width = 4;
    static V load(const std::uint32_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const V *>(p));
    }
    static void store(std::uint32_t *p, V v) { _mm_storeu_si128(reinterpret_cast<V *>(p), v); }
    static bool isZero(V v)
    {
        // Each 32-bit lane compared to zero; all sixteen mask bits set means every pixel is zero.
        return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
    }
    static V widenLo(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V widenHi(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V narrow(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V set16(short x) { return _mm_set1_epi16(x); }
    static V set32(int x) { return _mm_set1_epi32(x); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    // The unsigned high half of each 16-bit product.
    static V mulhi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    // Each pixel's alpha (16-bit lane 3 of each half) spread over its four lanes.
    static V spreadAlpha(V v)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                   _MM_SHUFFLE(3, 3, 3, 3));
    }
    static V maxU8(V a, V b) { return _mm_max_epu8(a, b); }
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V or32(V a, V b) { return _mm_or_si128(a, b); }
    template <int N> static V shiftLeft32(V v) { return _mm_slli_epi32(v, N); }
    static V lanes() { return _mm_setr_epi32(0, 1, 2, 3); }
    static F setF(float x) { return _mm_set1_ps(x); }
    static F toFloat(V v) { return _mm_cvtepi32_ps(v); }
    // Truncation toward zero, as static_cast does in levelOf.
    static V truncate(F f) { return _mm_cvttps_epi32(f); }
    static F addF(F a, F b) { return _mm_add_ps(a, b); }
    static F subF(F a, F b) { return _mm_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F minF(F a, F b) { return _mm_min_ps(a, b); }
    static F maxF(F a, F b) { return _mm_max_ps(a, b); }
    static F sqrtF(F a) { return _mm_sqrt_ps(a); }
};

#include "PixelKernels.inc" // private to this file: beside it, not on the include roots

} // namespace sse2

// GCC takes the level from its target pragma; clang ignores that pragma and takes an attribute
// applied to every function of the region instead.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {

// Eight pixels per vector. The 256-bit unpack and pack instructions work within each 128-bit half,
// so narrow(widenLo(v), widenHi(v)) gives the pixels back in their order.
struct Ops {
    using V = __m256i;
    using F = __m256;
    static constexpr int Width = 8;
    static V load(const std::uint32_t *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const V *>(p));
    }
    static void store(std::uint32_t *p, V v) { _mm256_storeu_si256(reinterpret_cast<V *>(p), v); }
    // testz of v with itself is true only when no bit of v is set.
    static bool isZero(V v) { return _mm256_testz_si256(v, v); }
    static V widenLo(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V widenHi(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V narrow(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V set16(short x) { return _mm256_set1_epi16(x); }
    static V set32(int x) { return _mm256_set1_epi32(x); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V spreadAlpha(V v)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    }
    static V maxU8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V or32(V a, V b) { return _mm256_or_si256(a, b); }
    template <int N> static V shiftLeft32(V v) { return _mm256_slli_epi32(v, N); }
    static V lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static F setF(float x) { return _mm256_set1_ps(x); }
    static F toFloat(V v) { return _mm256_cvtepi32_ps(v); }
    static V truncate(F f) { return _mm256_cvttps_epi32(f); }
    static F addF(F a, F b) { return _mm256_add_ps(a, b); }
    static F subF(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm256_mul_ps(a, b); }
    static F minF(F a, F b) { return _mm256_min_ps(a, b); }
    static F maxF(F a, F b) { return _mm256_max_ps(a, b); }
    static F sqrtF(F a) { return _mm256_sqrt_ps(a); }
};

#include "PixelKernels.inc" // private to this file: beside it, not on the include roots

} // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Sixteen pixels at a time where the processor has AVX-512 with byte and word instructions:
// about a third faster again than AVX2, which counts when an undo replays ten screen-sized
// strokes. (This file is compiled without floating-point contraction, which AVX-512 would
// otherwise bring, so that the segment coverage stays that of the other levels.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif

namespace avx512 {

struct Ops {
    using V = __m512i;
    using F = __m512;
    static constexpr int Width = 16;
    // The plain forms of a few instructions pass an undefined vector that the compiler then
    // warns about; the zero-masked forms with every lane on are the same instructions.
    static constexpr __mmask16 All = 0xffff;
    static V load(const std::uint32_t *p) { return _mm512_loadu_si512(p); }
    static void store(std::uint32_t *p, V v) { _mm512_storeu_si512(p, v); }
    // The mask has a bit for each lane with any bit set, so an empty mask means a zero vector.
    static bool isZero(V v) { return !_mm512_test_epi32_mask(v, v); }
    static V widenLo(V v) { return _mm512_unpacklo_epi8(v, _mm512_setzero_si512()); }
    static V widenHi(V v) { return _mm512_unpackhi_epi8(v, _mm512_setzero_si512()); }
    static V narrow(V lo, V hi) { return _mm512_packus_epi16(lo, hi); }
    static V set16(short x) { return _mm512_set1_epi16(x); }
    static V set32(int x) { return _mm512_set1_epi32(x); }
    static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhi16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V spreadAlpha(V v)
    {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    }
    static V maxU8(V a, V b) { return _mm512_max_epu8(a, b); }
    static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    static V or32(V a, V b) { return _mm512_or_si512(a, b); }
    template <int N> static V shiftLeft32(V v) { return _mm512_maskz_slli_epi32(All, v, N); }
    static V lanes()
    {
        return _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    }
    static F setF(float x) { return _mm512_set1_ps(x); }
    static F toFloat(V v) { return _mm512_maskz_cvtepi32_ps(All, v); }
    static V truncate(F f) { return _mm512_maskz_cvttps_epi32(All, f); }
    static F addF(F a, F b) { return _mm512_add_ps(a, b); }
    static F subF(F a, F b) { return _mm512_sub_ps(a, b); }
    static F mulF(F a, F b) { return _mm512_mul_ps(a, b); }
    static F minF(F a, F b) { return _mm512_maskz_min_ps(All, a, b); }
    static F maxF(F a, F b) { return _mm512_maskz_max_ps(All, a, b); }
    static F sqrtF(F a) { return _mm512_maskz_sqrt_ps(All, a); }
};

#include "PixelKernels.inc" // private to this file: beside it, not on the include roots

} // namespace avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

PixelOps::SimdLevel detectSimdLevel()
{
#if defined(__SSE2__)
    // Tests may ask before the run-time library's own detection has run.
    __builtin_cpu_init();
    // Both features are needed: the AVX-512 loops use byte and word instructions as well as the
    // base set.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return PixelOps::SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return PixelOps::SimdLevel::Avx2;
    return PixelOps::SimdLevel::Sse2;
#else
    // Built without SSE2, only the scalar loops exist.
    return PixelOps::SimdLevel::Scalar;
#endif
}

PixelOps::SimdLevel &activeLevel()
{
    // Set from the processor on the first call; setSimdLevel writes through the returned
    // reference.
    static PixelOps::SimdLevel level = PixelOps::bestSimdLevel();
    return level;
}

// Runs op with the loops of every level from the active one down to SSE2, each on what the wider
// ones left (op(loops, first, count)); returns how many pixels they did together, the scalar loop
// doing the rest.
template <class Op> int vectorBlocks(int count, Op op)
{
    int done = 0;
#if defined(__SSE2__)
    switch (activeLevel()) {
    case PixelOps::SimdLevel::Avx512:
        // Each case falls through so that a narrower level takes what the wider one left, and done
        // is the running offset of the first pixel not yet done.
        done += op(avx512::Loops(), done, count - done);
        [[fallthrough]];
    case PixelOps::SimdLevel::Avx2:
        done += op(avx2::Loops(), done, count - done);
        [[fallthrough]];
    case PixelOps::SimdLevel::Sse2:
        done += op(sse2::Loops(), done, count - done);
        break;
    // The scalar level does nothing here, so the caller's loop does every pixel.
    case PixelOps::SimdLevel::Scalar:
        break;
    }
#else
    Q_UNUSED(op)
    Q_UNUSED(count)
#endif
    return done;
}

} // namespace

PixelOps::SimdLevel PixelOps::bestSimdLevel()
{
    static const SimdLevel best = detectSimdLevel();
    return best;
}

PixelOps::SimdLevel PixelOps::simdLevel()
{
    return activeLevel();
}

PixelOps::SimdLevel PixelOps::setSimdLevel(SimdLevel level)
{
    // std::min compares the levels' values, so asking for more than the processor has gives the
    // best it has; the level in effect is returned.
    activeLevel() = std::min(level, bestSimdLevel());
    return activeLevel();
}

std::vector<PixelOps::SimdLevel> PixelOps::simdLevels()
{
    std::vector<SimdLevel> levels;
    // Every level from Scalar up to the best one, in the order of their values.
    for (int l = 0; l <= static_cast<int>(bestSimdLevel()); ++l)
        levels.push_back(static_cast<SimdLevel>(l));
    return levels;
}

const char *PixelOps::simdLevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Scalar:
        return "scalar";
    case SimdLevel::Sse2:
        return "SSE2";
    case SimdLevel::Avx2:
        return "AVX2";
    case SimdLevel::Avx512:
        return "AVX-512";
    }
    return "?";
}

int PixelOps::alphaOfOpacity(int percent)
{
    // Percent to 0..255, rounded to nearest: 50 gives (12750 + 50) / 100 = 128, 100 gives 255;
    // values outside 0..100 are clamped first.
    return (std::clamp(percent, 0, 100) * 255 + 50) / 100;
}

void PixelOps::blendRow(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha)
{
    // Blending in place: the destination is its own base.
    blendRowFromBase(dst, dst, src, count, alpha);
}

void PixelOps::blendRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                const std::uint32_t *src, int count, int alpha)
{
    // Alpha is clamped to 0..255 before the vector loops and the scalar tail see it.
    const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    int i = vectorBlocks(count, [&](auto loops, int from, int n) {
        return loops.blendBlocks(dst + from, base + from, src + from, n, static_cast<int>(a));
    });
    for (; i < count; ++i)
        dst[i] = src[i] != 0 ? blendPixel(base[i], src[i], a) : base[i];
}

void PixelOps::eraseRow(std::uint32_t *dst, const std::uint32_t *mask, int count)
{
    // In place: the row is both the destination and the base of eraseBlocks.
    int i = vectorBlocks(count, [&](auto loops, int from, int n) {
        return loops.eraseBlocks(dst + from, dst + from, mask + from, n);
    });
    for (; i < count; ++i) {
        if (mask[i] != 0)
            dst[i] = mulPixel(dst[i], 255u - (mask[i] >> 24));
    }
}

void PixelOps::eraseRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                const std::uint32_t *mask, int count)
{
    int i = vectorBlocks(count, [&](auto loops, int from, int n) {
        return loops.eraseBlocks(dst + from, base + from, mask + from, n);
    });
    for (; i < count; ++i)
        dst[i] = mask[i] != 0 ? mulPixel(base[i], 255u - (mask[i] >> 24)) : base[i];
}

void PixelOps::maxRow(std::uint32_t *dst, std::uint32_t colour, int count)
{
    int i = vectorBlocks(
        count, [&](auto loops, int from, int n) { return loops.maxBlocks(dst + from, colour, n); });
    for (; i < count; ++i)
        dst[i] = maxBytes(dst[i], colour);
}

PixelOps::Segment PixelOps::Segment::between(double x0, double y0, double x1, double y1,
                                             double width)
{
    Segment s;
    s.ax = static_cast<float>(x0);
    s.ay = static_cast<float>(y0);
    // Stores the start point and the direction vector; t in maxSegmentRow is a fraction along that
    // vector.
    s.ux = static_cast<float>(x1 - x0);
    s.uy = static_cast<float>(y1 - y0);
    const float lengthSquared = s.ux * s.ux + s.uy * s.uy;
    // A zero-length segment gets 0, so t is always 0 and the segment draws a round dot at its
    // start.
    s.invLengthSquared = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
    // A negative width counts as zero, giving radius 0.
    s.radius = static_cast<float>(std::max(width, 0.0) / 2);
    return s;
}

int PixelOps::coverageAtDistance(float d, float radius)
{
    return levelOf(coverageOf(d, radius));
}

void PixelOps::maxSegmentRow(std::uint32_t *dst, int x, int y, int count, const Segment &segment,
                             std::uint32_t colour)
{
    int i = vectorBlocks(count, [&](auto loops, int from, int n) {
        return loops.segmentBlocks(dst + from, x + from, y, n, segment, colour);
    });
    if (i == count)
        return;
    // The steps of the vector loops, one for one.
    const float dy = (static_cast<float>(y) + 0.5f) - segment.ay;
    const float dyuy = dy * segment.uy;
    for (; i < count; ++i) {
        const float dx = (static_cast<float>(x + i) + 0.5f) - segment.ax;
        // t is the projection onto the segment, clamped to its ends. For a segment from (0, 0) to
        // (10, 0) of width 2, pixel (4, 0) has t = 0.45 and distance 0.5, so level 255; pixel (4,
        // 1) has distance 1.5, so level 0.
        const float t = minF(maxF((dx * segment.ux + dyuy) * segment.invLengthSquared, 0.0f), 1.0f);
        const float ex = dx - t * segment.ux;
        const float ey = dy - t * segment.uy;
        const int level = levelOf(coverageOf(std::sqrt(ex * ex + ey * ey), segment.radius));
        // A level of zero leaves the pixel untouched.
        if (level != 0)
            dst[i] = maxBytes(dst[i], mulPixel(colour, static_cast<std::uint32_t>(level)));
    }
}

// ORs every pixel without stopping early; a count of zero is transparent.
bool PixelOps::rowIsTransparent(const std::uint32_t *row, int count)
{
    std::uint32_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= row[i];
    return any == 0;
}

// Any pixel that differs leaves a bit set in the XOR.
bool PixelOps::rowIsUniform(const std::uint32_t *row, int count, std::uint32_t value)
{
    std::uint32_t differs = 0;
    for (int i = 0; i < count; ++i)
        differs |= row[i] ^ value;
    return differs == 0;
}

// Copies the row and returns the painted span. Whole blocks of PaintedSpanBlock pixels are tested,
// so the span ends on block bounds, except for the tail, which ends at count; a row with no paint
// gives {0, 0}.
PixelOps::Span PixelOps::copyRowFindingPaint(std::uint32_t *dst, const std::uint32_t *src,
                                             int count)
{
    constexpr int B = PaintedSpanBlock;
    int begin = -1;
    int end = 0;
    int x = 0;
    for (; x + B <= count; x += B) {
        std::uint64_t any = 0;
        for (int i = 0; i < B; i += 2) {
            // Two pixels per 64-bit move: the same word is copied and tested for paint.
            std::uint64_t two;
            std::memcpy(&two, src + x + i, sizeof two);
            std::memcpy(dst + x + i, &two, sizeof two);
            any |= two;
        }
        if (any != 0) {
            if (begin < 0)
                begin = x;
            end = x + B;
        }
    }
    if (x < count) {
        std::copy(src + x, src + count, dst + x);
        if (!rowIsTransparent(src + x, count - x)) {
            if (begin < 0)
                begin = x;
            end = count;
        }
    }
    return begin < 0 ? Span{0, 0} : Span{begin, end};
}

namespace {

// The part of srcRect that lands inside dst when drawn at dstOrigin, as a source rectangle.
QRect clipToTarget(const QImage &dst, QPoint dstOrigin, const QImage &src, const QRect &srcRect)
{
    const QRect source = srcRect & src.rect();
    const QRect target = source.translated(dstOrigin - source.topLeft()) & dst.rect();
    return target.translated(source.topLeft() - dstOrigin);
}

} // namespace

void PixelOps::blend(QImage &dst, QPoint dstOrigin, const QImage &src, const QRect &srcRect,
                     int alpha)
{
    const QRect r = clipToTarget(dst, dstOrigin, src, srcRect);
    if (r.isEmpty())
        return;
    // Where the clipped rectangle's corner lands: any rows or columns trimmed from the source's
    // top or left move the target by as much.
    const QPoint to = dstOrigin + (r.topLeft() - srcRect.topLeft());
    for (int y = 0; y < r.height(); ++y) {
        // Prefetching only rows that lie inside the rectangle, so nothing past its last row is
        // touched.
        if (y + PrefetchRows < r.height()) {
            prefetch(pixel(std::as_const(dst), to.x(), to.y() + y + PrefetchRows), r.width());
            prefetch(pixel(src, r.left(), r.top() + y + PrefetchRows), r.width());
        }
        blendRow(pixel(dst, to.x(), to.y() + y), pixel(src, r.left(), r.top() + y), r.width(),
                 alpha);
    }
}

void PixelOps::copy(QImage &dst, QPoint dstOrigin, const QImage &src, const QRect &srcRect)
{
    const QRect r = clipToTarget(dst, dstOrigin, src, srcRect);
    if (r.isEmpty())
        return;
    const QPoint to = dstOrigin + (r.topLeft() - srcRect.topLeft());
    for (int y = 0; y < r.height(); ++y) {
        if (y + PrefetchRows < r.height())
            prefetch(pixel(src, r.left(), r.top() + y + PrefetchRows), r.width());
        // The rows are copied with memcpy, so the source and destination rows must not overlap.
        std::memcpy(pixel(dst, to.x(), to.y() + y), pixel(src, r.left(), r.top() + y),
                    static_cast<size_t>(r.width()) * 4);
    }
}

void PixelOps::erase(QImage &dst, QPoint dstOrigin, const QImage &mask, const QRect &maskRect)
{
    const QRect r = clipToTarget(dst, dstOrigin, mask, maskRect);
    if (r.isEmpty())
        return;
    const QPoint to = dstOrigin + (r.topLeft() - maskRect.topLeft());
    for (int y = 0; y < r.height(); ++y) {
        if (y + PrefetchRows < r.height()) {
            prefetch(pixel(std::as_const(dst), to.x(), to.y() + y + PrefetchRows), r.width());
            prefetch(pixel(mask, r.left(), r.top() + y + PrefetchRows), r.width());
        }
        eraseRow(pixel(dst, to.x(), to.y() + y), pixel(mask, r.left(), r.top() + y), r.width());
    }
}

bool PixelOps::isTransparent(const QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    // A rectangle outside the image clips to empty, the loop does not run, and the answer is true.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (!rowIsTransparent(pixel(image, r.left(), y), r.width()))
            return false;
    }
    return true;
}

void PixelOps::fillTransparent(QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    // All-zero bytes are a transparent premultiplied pixel.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(pixel(image, r.left(), y), 0, static_cast<size_t>(r.width()) * 4);
}
