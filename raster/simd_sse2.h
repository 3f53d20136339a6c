// SSE2 lane helpers: eight pixels per pair of 128-bit vectors. Include only from *_sse2.cpp.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vellica {

// One 128-bit vector: four pixels.
namespace sse2 {

using X = __m128i;

inline X lowBytes() {
    return _mm_set1_epi16(0x00FF);
}
inline X highBytes() {
    return _mm_set1_epi16(static_cast<short>(0xFF00));
}

// Alpha blending and multiplying work on each pixel's even bytes (blue, red) and odd bytes
// (green, alpha) in 16-bit lanes, reached by one mask or one shift instead of unpacking to twice
// the vectors: a 16-bit lane holds a byte in its low half and the result comes back in its high
// half, so the odd half is already in place and the even half needs one shift.
// ((d << 8) + (s - d) A) >> 8 per channel, A each pixel's own alpha byte. Wrap-around in the
// 16-bit lanes is harmless: the true sum d(256 - A) + sA never exceeds 65280.
inline X lerpByAlpha(X d, X s) {
    const X low = lowBytes(), high = highBytes();
    X sOdd = _mm_srli_epi16(s, 8);
    // Each pixel's alpha (the high lane of its odd pair) in both of its 16-bit lanes.
    X a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sOdd, 0xF5), 0xF5);
    X even = _mm_add_epi16(
        _mm_slli_epi16(d, 8),
        _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(s, low), _mm_and_si128(d, low)), a));
    X odd = _mm_add_epi16(_mm_and_si128(d, high),
                          _mm_mullo_epi16(_mm_sub_epi16(sOdd, _mm_srli_epi16(d, 8)), a));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, high));
}

// (d + 255 s) >> 8 per channel: s minus 1 where s > d.
inline X blendOpaque(X d, X s) {
    return _mm_sub_epi8(s, _mm_min_epu8(_mm_subs_epu8(s, d), _mm_set1_epi8(1)));
}

inline X multiplyHigh(X d, X s) {  // (d s) >> 8; 255 x 255 fits 16 unsigned bits
    const X low = lowBytes();
    X even = _mm_mullo_epi16(_mm_and_si128(d, low), _mm_and_si128(s, low));
    X odd = _mm_mullo_epi16(_mm_srli_epi16(d, 8), _mm_srli_epi16(s, 8));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, highBytes()));
}

}  // namespace sse2

// SSE2 works on pairs of 128-bit vectors, eight pixels per step like the AVX2 set: half the loop
// steps and one transparency test per eight source pixels instead of per four.
struct Sse2Isa {
    struct V {
        __m128i lo, hi;
    };
    static constexpr int lanes = 8;
    static constexpr const char* name = "sse2";

    template <class F>
    static V each(V a, V b, F f) {
        return {f(a.lo, b.lo), f(a.hi, b.hi)};
    }

    static V splat(std::uint32_t pixel) {
        __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
        return {v, v};
    }
    static V load(const std::uint32_t* p) {
        return {_mm_load_si128(reinterpret_cast<const __m128i*>(p)),
                _mm_load_si128(reinterpret_cast<const __m128i*>(p + 4))};
    }
    static V loadUnaligned(const std::uint32_t* p) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4))};
    }
    static void store(std::uint32_t* p, V v) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v.lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v.hi);
    }
    static void storeUnaligned(std::uint32_t* p, V v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v.hi);
    }
    // n = 4, 2 or 1 pixels in the low lanes of the low half; the high half is zero.
    static V loadPart(const std::uint32_t* p, int n) {
        __m128i v = n == 4   ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                    : n == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                             : _mm_cvtsi32_si128(static_cast<int>(*p));
        return {v, _mm_setzero_si128()};
    }
    static void storePart(std::uint32_t* p, V v, int n) {
        if (n == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.lo);
        } else if (n == 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v.lo);
        } else {
            *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v.lo));
        }
    }

    template <class Op>
    static V apply(V d, V s) {
        return Op::template vec<Sse2Isa>(d, s);
    }

    // True when every pixel's alpha byte is 0: one test for both halves.
    static bool alphaAllZero(V v) {
        __m128i alpha =
            _mm_and_si128(_mm_or_si128(v.lo, v.hi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
    }
    // True when every pixel's alpha byte is 255: one test for both halves.
    static bool alphaAllOpaque(V v) {
        const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        __m128i alpha = _mm_and_si128(_mm_and_si128(v.lo, v.hi), mask);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, mask)) == 0xFFFF;
    }
    static V blendOpaque(V d, V s) {
        return each(d, s, [](__m128i x, __m128i y) { return sse2::blendOpaque(x, y); });
    }
    static V addSaturate(V a, V b) {
        return each(a, b, [](__m128i x, __m128i y) { return _mm_adds_epu8(x, y); });
    }
    static V subtractSaturate(V a, V b) {
        return each(a, b, [](__m128i x, __m128i y) { return _mm_subs_epu8(x, y); });
    }
    static V average(V a, V b) {
        return each(a, b, [](__m128i x, __m128i y) { return _mm_avg_epu8(x, y); });
    }  // (a + b + 1) >> 1
    static V maximum(V a, V b) {
        return each(a, b, [](__m128i x, __m128i y) { return _mm_max_epu8(x, y); });
    }
    static V lerpByAlpha(V d, V s) {
        return each(d, s, [](__m128i x, __m128i y) { return sse2::lerpByAlpha(x, y); });
    }
    static V multiplyHigh(V d, V s) {
        return each(d, s, [](__m128i x, __m128i y) { return sse2::multiplyHigh(x, y); });
    }
};

}  // namespace vellica
