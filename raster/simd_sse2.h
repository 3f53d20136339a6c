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

    // Alpha blending and multiplying work on each pixel's even bytes (blue, red) and odd bytes
    // (green, alpha) in 16-bit lanes, reached by one mask or one shift instead of unpacking to
    // twice the vectors: a 16-bit lane holds a byte in its low half and the result comes back in
    // its high half, so the odd half is already in place and the even half needs one shift.
    static V lowBytes() { return _mm_set1_epi16(0x00FF); }
    // ((d << 8) + (s - d) A) >> 8 per channel, A each pixel's own alpha byte. Wrap-around in the
    // 16-bit lanes is harmless: the true sum d(256 - A) + sA never exceeds 65280.
    static V lerpByAlpha(V d, V s) {
        const V low = lowBytes();
        V sOdd = _mm_srli_epi16(s, 8);
        // Each pixel's alpha (the high lane of its odd pair) in both of its 16-bit lanes.
        V a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sOdd, 0xF5), 0xF5);
        V even = _mm_add_epi16(
            _mm_slli_epi16(d, 8),
            _mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(s, low), _mm_and_si128(d, low)), a));
        V odd = _mm_add_epi16(_mm_andnot_si128(low, d),
                              _mm_mullo_epi16(_mm_sub_epi16(sOdd, _mm_srli_epi16(d, 8)), a));
        return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(low, odd));
    }
    static V multiplyHigh(V d, V s) {  // (d s) >> 8; 255 x 255 fits 16 unsigned bits
        const V low = lowBytes();
        V even = _mm_mullo_epi16(_mm_and_si128(d, low), _mm_and_si128(s, low));
        V odd = _mm_mullo_epi16(_mm_srli_epi16(d, 8), _mm_srli_epi16(s, 8));
        return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(low, odd));
    }
};

}  // namespace vellica
