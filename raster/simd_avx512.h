// AVX-512BW lane helpers: sixteen pixels per 512-bit vector. Include only from *_avx512.cpp.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vellica {

struct Avx512Isa {
    using V = __m512i;
    static constexpr int lanes = 16;
    static constexpr const char* name = "avx512bw";

    static V splat(std::uint32_t pixel) { return _mm512_set1_epi32(static_cast<int>(pixel)); }
    static V load(const std::uint32_t* p) { return _mm512_load_si512(p); }
    static V loadUnaligned(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint32_t* p, V v) { _mm512_store_si512(p, v); }
    static void storeUnaligned(std::uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
    // n < 16 pixels through a lane mask: the other lanes are neither read nor written (a masked
    // load never faults on them) and read as zero.
    static __mmask16 firstLanes(int n) { return static_cast<__mmask16>((1u << n) - 1); }
    static V loadPart(const std::uint32_t* p, int n) {
        return _mm512_maskz_loadu_epi32(firstLanes(n), p);
    }
    static void storePart(std::uint32_t* p, V v, int n) {
        _mm512_mask_storeu_epi32(p, firstLanes(n), v);
    }

    template <class Op>
    static V apply(V d, V s) {
        return Op::template vec<Avx512Isa>(d, s);
    }

    static V alphaBytes() { return _mm512_set1_epi32(static_cast<int>(0xFF000000u)); }
    // True when every pixel's alpha byte is 0.
    static bool alphaAllZero(V v) { return _mm512_test_epi32_mask(v, alphaBytes()) == 0; }
    // True when every pixel's alpha byte is 255.
    static bool alphaAllOpaque(V v) {
        const V alpha = alphaBytes();
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(v, alpha), alpha) == 0xFFFF;
    }
    // (d + 255 s) >> 8 per channel: s minus 1 where s > d.
    static V blendOpaque(V d, V s) {
        V greater = _mm512_min_epu8(_mm512_subs_epu8(s, d), _mm512_set1_epi8(1));
        return _mm512_sub_epi8(s, greater);
    }
    static V addSaturate(V a, V b) { return _mm512_adds_epu8(a, b); }
    static V subtractSaturate(V a, V b) { return _mm512_subs_epu8(a, b); }
    static V average(V a, V b) { return _mm512_avg_epu8(a, b); }
    static V maximum(V a, V b) { return _mm512_max_epu8(a, b); }

    // Even and odd bytes in 16-bit lanes, as sse2::lerpByAlpha (simd_sse2.h) explains; one byte
    // shuffle spreads each pixel's alpha over its two lanes, and one ternary-logic step merges the
    // halves.
    static V lowBytes() { return _mm512_set1_epi16(0x00FF); }
    static V highBytes() { return _mm512_set1_epi16(static_cast<short>(0xFF00)); }
    // (a | (b & c)) as a ternary-logic table.
    static V orAnd(V a, V b, V c) { return _mm512_ternarylogic_epi32(a, b, c, 0xF8); }
    static V lerpByAlpha(V d, V s) {
        const V low = lowBytes(), high = highBytes();
        // Bytes 3, 7, 11 and 15 of each 128-bit block, each into the low half of two lanes.
        const V spread =
            _mm512_set4_epi32(static_cast<int>(0x800F800Fu), static_cast<int>(0x800B800Bu),
                              static_cast<int>(0x80078007u), static_cast<int>(0x80038003u));
        V a = _mm512_shuffle_epi8(s, spread);
        V even = _mm512_add_epi16(
            _mm512_slli_epi16(d, 8),
            _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_and_si512(s, low), _mm512_and_si512(d, low)),
                               a));
        V odd = _mm512_add_epi16(
            _mm512_and_si512(d, high),
            _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_srli_epi16(s, 8), _mm512_srli_epi16(d, 8)),
                               a));
        return orAnd(_mm512_srli_epi16(even, 8), odd, high);
    }
    static V multiplyHigh(V d, V s) {
        const V low = lowBytes();
        V even = _mm512_mullo_epi16(_mm512_and_si512(d, low), _mm512_and_si512(s, low));
        V odd = _mm512_mullo_epi16(_mm512_srli_epi16(d, 8), _mm512_srli_epi16(s, 8));
        return orAnd(_mm512_srli_epi16(even, 8), odd, highBytes());
    }
};

}  // namespace vellica
