#include "engine/PixelOps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

inline std::uint32_t mulChannel(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = x * a + 0x80u;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t mulPixel(std::uint32_t p, std::uint32_t a)
{
    return mulChannel(p & 0xffu, a) | (mulChannel((p >> 8) & 0xffu, a) << 8) |
           (mulChannel((p >> 16) & 0xffu, a) << 16) | (mulChannel(p >> 24, a) << 24);
}

inline std::uint32_t addSaturated(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= std::min(((a >> shift) & 0xffu) + ((b >> shift) & 0xffu), 0xffu) << shift;
    return r;
}

inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t s, std::uint32_t alpha)
{
    const std::uint32_t sa = mulPixel(s, alpha);
    return addSaturated(sa, mulPixel(d, 255u - (sa >> 24)));
}

#if defined(__SSE2__)
// Eight 16-bit channels times eight 16-bit factors, divided by 255 with rounding:
// ((x * a + 128) * 257) >> 16 equals the scalar (t + (t >> 8)) >> 8 for every t below 65536.
inline __m128i mul16(__m128i x, __m128i a)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel's alpha (16-bit lane 3 of each half) spread over its four lanes.
inline __m128i spreadAlpha(__m128i x)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

inline bool allZero(__m128i v)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
}

// The same eight pixels at a time where the processor has AVX2; the arithmetic is identical.
#define VORLA_AVX2 __attribute__((target("avx2")))

VORLA_AVX2 inline __m256i mul16x(__m256i x, __m256i a)
{
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

VORLA_AVX2 inline __m256i spreadAlphax(__m256i x)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

VORLA_AVX2 int blendAvx2(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i a16 = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i full = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
        if (_mm256_testz_si256(s, s))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(dst + i));
        const __m256i slo = mul16x(_mm256_unpacklo_epi8(s, zero), a16);
        const __m256i shi = mul16x(_mm256_unpackhi_epi8(s, zero), a16);
        const __m256i dlo =
            mul16x(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, spreadAlphax(slo)));
        const __m256i dhi =
            mul16x(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, spreadAlphax(shi)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(dst + i),
            _mm256_packus_epi16(_mm256_add_epi16(slo, dlo), _mm256_add_epi16(shi, dhi)));
    }
    return i;
}

VORLA_AVX2 int eraseAvx2(std::uint32_t *dst, const std::uint32_t *base, const std::uint32_t *mask,
                         int count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(mask + i));
        if (_mm256_testz_si256(m, m)) {
            if (base != dst)
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i *>(dst + i),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + i)));
            continue;
        }
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + i));
        const __m256i mlo = _mm256_sub_epi16(full, spreadAlphax(_mm256_unpacklo_epi8(m, zero)));
        const __m256i mhi = _mm256_sub_epi16(full, spreadAlphax(_mm256_unpackhi_epi8(m, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                            _mm256_packus_epi16(mul16x(_mm256_unpacklo_epi8(b, zero), mlo),
                                                mul16x(_mm256_unpackhi_epi8(b, zero), mhi)));
    }
    return i;
}

bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// Sixteen pixels at a time where the processor has AVX-512 with byte and word instructions:
// about a third faster again, which counts when an undo replays ten screen-sized strokes.
#define VORLA_AVX512 __attribute__((target("avx512f,avx512bw")))

VORLA_AVX512 inline __m512i mul16z(__m512i x, __m512i a)
{
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, a), _mm512_set1_epi16(0x80));
    return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

VORLA_AVX512 inline __m512i spreadAlphaz(__m512i x)
{
    return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

VORLA_AVX512 int blendAvx512(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i a16 = _mm512_set1_epi16(static_cast<short>(alpha));
    const __m512i full = _mm512_set1_epi16(255);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i s = _mm512_loadu_si512(src + i);
        if (!_mm512_test_epi32_mask(s, s))
            continue;
        const __m512i d = _mm512_loadu_si512(dst + i);
        const __m512i slo = mul16z(_mm512_unpacklo_epi8(s, zero), a16);
        const __m512i shi = mul16z(_mm512_unpackhi_epi8(s, zero), a16);
        const __m512i dlo =
            mul16z(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(full, spreadAlphaz(slo)));
        const __m512i dhi =
            mul16z(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(full, spreadAlphaz(shi)));
        _mm512_storeu_si512(
            dst + i, _mm512_packus_epi16(_mm512_add_epi16(slo, dlo), _mm512_add_epi16(shi, dhi)));
    }
    return i;
}

VORLA_AVX512 int eraseAvx512(std::uint32_t *dst, const std::uint32_t *base,
                             const std::uint32_t *mask, int count)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full = _mm512_set1_epi16(255);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i m = _mm512_loadu_si512(mask + i);
        if (!_mm512_test_epi32_mask(m, m)) {
            if (base != dst)
                _mm512_storeu_si512(dst + i, _mm512_loadu_si512(base + i));
            continue;
        }
        const __m512i b = _mm512_loadu_si512(base + i);
        const __m512i mlo = _mm512_sub_epi16(full, spreadAlphaz(_mm512_unpacklo_epi8(m, zero)));
        const __m512i mhi = _mm512_sub_epi16(full, spreadAlphaz(_mm512_unpackhi_epi8(m, zero)));
        _mm512_storeu_si512(dst + i,
                            _mm512_packus_epi16(mul16z(_mm512_unpacklo_epi8(b, zero), mlo),
                                                mul16z(_mm512_unpackhi_epi8(b, zero), mhi)));
    }
    return i;
}

bool hasAvx512()
{
    static const bool supported =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return supported;
}

#endif

} // namespace

int PixelOps::alphaOfOpacity(int percent)
{
    return (std::clamp(percent, 0, 100) * 255 + 50) / 100;
}

void PixelOps::blendRow(std::uint32_t *dst, const std::uint32_t *src, int count, int alpha)
{
    const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    int i = 0;
#if defined(__SSE2__)
    if (hasAvx512())
        i = blendAvx512(dst, src, count, static_cast<int>(a));
    if (hasAvx2())
        i += blendAvx2(dst + i, src + i, count - i, static_cast<int>(a));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (allZero(s))
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
        const __m128i slo = mul16(_mm_unpacklo_epi8(s, zero), a16);
        const __m128i shi = mul16(_mm_unpackhi_epi8(s, zero), a16);
        const __m128i dlo =
            mul16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, spreadAlpha(slo)));
        const __m128i dhi =
            mul16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, spreadAlpha(shi)));
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(slo, dlo), _mm_add_epi16(shi, dhi));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), r);
    }
#endif
    for (; i < count; ++i) {
        if (src[i] != 0)
            dst[i] = blendPixel(dst[i], src[i], a);
    }
}

void PixelOps::eraseRow(std::uint32_t *dst, const std::uint32_t *mask, int count)
{
    int i = 0;
#if defined(__SSE2__)
    if (hasAvx512())
        i = eraseAvx512(dst, dst, mask, count);
    if (hasAvx2())
        i += eraseAvx2(dst + i, dst + i, mask + i, count - i);
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= count; i += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + i));
        if (allZero(m))
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
        const __m128i mlo = _mm_sub_epi16(full, spreadAlpha(_mm_unpacklo_epi8(m, zero)));
        const __m128i mhi = _mm_sub_epi16(full, spreadAlpha(_mm_unpackhi_epi8(m, zero)));
        const __m128i r = _mm_packus_epi16(mul16(_mm_unpacklo_epi8(d, zero), mlo),
                                           mul16(_mm_unpackhi_epi8(d, zero), mhi));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), r);
    }
#endif
    for (; i < count; ++i) {
        if (mask[i] != 0)
            dst[i] = mulPixel(dst[i], 255u - (mask[i] >> 24));
    }
}

void PixelOps::eraseRowFromBase(std::uint32_t *dst, const std::uint32_t *base,
                                const std::uint32_t *mask, int count)
{
    int i = 0;
#if defined(__SSE2__)
    if (hasAvx512())
        i = eraseAvx512(dst, base, mask, count);
    if (hasAvx2())
        i += eraseAvx2(dst + i, base + i, mask + i, count - i);
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    for (; i + 4 <= count; i += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mask + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + i));
        if (allZero(m)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), b);
            continue;
        }
        const __m128i mlo = _mm_sub_epi16(full, spreadAlpha(_mm_unpacklo_epi8(m, zero)));
        const __m128i mhi = _mm_sub_epi16(full, spreadAlpha(_mm_unpackhi_epi8(m, zero)));
        const __m128i r = _mm_packus_epi16(mul16(_mm_unpacklo_epi8(b, zero), mlo),
                                           mul16(_mm_unpackhi_epi8(b, zero), mhi));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), r);
    }
#endif
    for (; i < count; ++i)
        dst[i] = mask[i] != 0 ? mulPixel(base[i], 255u - (mask[i] >> 24)) : base[i];
}

bool PixelOps::rowIsTransparent(const std::uint32_t *row, int count)
{
    std::uint32_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= row[i];
    return any == 0;
}

bool PixelOps::rowIsUniform(const std::uint32_t *row, int count, std::uint32_t value)
{
    std::uint32_t differs = 0;
    for (int i = 0; i < count; ++i)
        differs |= row[i] ^ value;
    return differs == 0;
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
    const QPoint to = dstOrigin + (r.topLeft() - srcRect.topLeft());
    for (int y = 0; y < r.height(); ++y) {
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
    for (int y = r.top(); y <= r.bottom(); ++y) {
        if (!rowIsTransparent(pixel(image, r.left(), y), r.width()))
            return false;
    }
    return true;
}

void PixelOps::fillTransparent(QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(pixel(image, r.left(), y), 0, static_cast<size_t>(r.width()) * 4);
}
