// SSE2 lane helpers: four pixels per 128-bit vector. Include only from *_sse2.cpp / *_avx2.cpp.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vellica {

struct Sse2Isa {
    using V = __m128i;
    static constexpr int lanes = 4;
    static constexpr const char* name = "sse2";

    static V splat(std::uint32_t pixel) { return _mm_set1_epi32(static_cast<int>(pixel)); }
    static V load(const std::uint32_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }
    static V loadUnaligned(const std::uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const V*>(p));
    }
    static void store(std::uint32_t* p, V v) { _mm_store_si128(reinterpret_cast<V*>(p), v); }
    static void storeUnaligned(std::uint32_t* p, V v) {
        _mm_storeu_si128(reinterpret_cast<V*>(p), v);
    }
    // n = 2 or 1 pixels in the low lanes; the other lanes are don't-care.
    static V loadPart(const std::uint32_t* p, int n) {
        return n == 2 ? _mm_loadl_epi64(reinterpret_cast<const V*>(p))
                      : _mm_cvtsi32_si128(static_cast<int>(*p));
    }
    static void storePart(std::uint32_t* p, V v, int n) {
        if (n == 2) {
            _mm_storel_epi64(reinterpret_cast<V*>(p), v);
        } else {
            *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        }
    }

    template <class Op>
    static V apply(V d, V s) {
        return Op::template vec<Sse2Isa>(d, s);
    }

    // True when every pixel's alpha byte is 0.
    static bool alphaAllZero(V v) {
        V alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
    }
    static V addSaturate(V a, V b) { return _mm_adds_epu8(a, b); }
    static V subtractSaturate(V a, V b) { return _mm_subs_epu8(a, b); }
    static V average(V a, V b) { return _mm_avg_epu8(a, b); }  // (a + b + 1) >> 1
    static V maximum(V a, V b) { return _mm_max_epu8(a, b); }

    // Bytes of the low / high two pixels widened to 16-bit lanes.
    static V widenLow(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V widenHigh(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    // Each pixel's alpha lane copied into its four 16-bit lanes.
    static V splatAlpha16(V wide) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
    }
    // ((d << 8) + (s - d) w) >> 8 in 16-bit lanes with wrap-around: exact, since the true value
    // d(256 - w) + s w never exceeds 65280.
    static V lerp16(V d, V s, V w) {
        V sum = _mm_add_epi16(_mm_slli_epi16(d, 8), _mm_mullo_epi16(_mm_sub_epi16(s, d), w));
        return _mm_srli_epi16(sum, 8);
    }
    static V lerpByAlpha(V d, V s) {
        V sl = widenLow(s), sh = widenHigh(s);
        V lo = lerp16(widenLow(d), sl, splatAlpha16(sl));
        V hi = lerp16(widenHigh(d), sh, splatAlpha16(sh));
        return _mm_packus_epi16(lo, hi);
    }
    static V multiplyHigh(V d, V s) {  // (d s) >> 8; 255 x 255 fits 16 unsigned bits
        V lo = _mm_srli_epi16(_mm_mullo_epi16(widenLow(d), widenLow(s)), 8);
        V hi = _mm_srli_epi16(_mm_mullo_epi16(widenHigh(d), widenHigh(s)), 8);
        return _mm_packus_epi16(lo, hi);
    }
};

}  // namespace vellica
