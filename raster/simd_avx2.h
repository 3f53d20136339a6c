// AVX2 lane helpers: eight pixels per 256-bit vector. Include only from *_avx2.cpp.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace vellica {

struct Avx2Isa {
    using V = __m256i;
    static constexpr int lanes = 8;
    static constexpr const char* name = "avx2";

    static V splat(std::uint32_t pixel) { return _mm256_set1_epi32(static_cast<int>(pixel)); }
    static V load(const std::uint32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const V*>(p));
    }
    static V loadUnaligned(const std::uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static void store(std::uint32_t* p, V v) { _mm256_store_si256(reinterpret_cast<V*>(p), v); }
    static void storeUnaligned(std::uint32_t* p, V v) {
        _mm256_storeu_si256(reinterpret_cast<V*>(p), v);
    }
    // n = 4, 2 or 1 pixels in the low lanes; the other lanes are don't-care.
    static V loadPart(const std::uint32_t* p, int n) {
        __m128i v = n == 4   ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                    : n == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                             : _mm_cvtsi32_si128(static_cast<int>(*p));
        return _mm256_castsi128_si256(v);
    }
    static void storePart(std::uint32_t* p, V v, int n) {
        __m128i low = _mm256_castsi256_si128(v);
        if (n == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), low);
        } else if (n == 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
        } else {
            *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(low));
        }
    }

    template <class Op>
    static V apply(V d, V s) {
        return Op::template vec<Avx2Isa>(d, s);
    }

    // True when every pixel's alpha byte is 0.
    static bool alphaAllZero(V v) {
        return _mm256_testz_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
    }
    // True when every pixel's alpha byte is 255.
    static bool alphaAllOpaque(V v) {
        return _mm256_testc_si256(v, _mm256_set1_epi32(static_cast<int>(0xFF000000u))) != 0;
    }
    // (d + 255 s) >> 8 per channel: s minus 1 where s > d.
    static V blendOpaque(V d, V s) {
        V greater = _mm256_min_epu8(_mm256_subs_epu8(s, d), _mm256_set1_epi8(1));
        return _mm256_sub_epi8(s, greater);
    }
    static V addSaturate(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subtractSaturate(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V average(V a, V b) { return _mm256_avg_epu8(a, b); }
    static V maximum(V a, V b) { return _mm256_max_epu8(a, b); }

    // Even and odd bytes in 16-bit lanes, as sse2::lerpByAlpha (simd_sse2.h) explains; one byte
    // shuffle spreads each pixel's alpha (bytes 3, 7, 11, 15 of each 128-bit half) over its two
    // lanes.
    static V lowBytes() { return _mm256_set1_epi16(0x00FF); }
    static V lerpByAlpha(V d, V s) {
        const V low = lowBytes();
        const V spread =
            _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                             -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        V a = _mm256_shuffle_epi8(s, spread);
        V even = _mm256_add_epi16(
            _mm256_slli_epi16(d, 8),
            _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(s, low), _mm256_and_si256(d, low)),
                               a));
        V odd = _mm256_add_epi16(
            _mm256_andnot_si256(low, d),
            _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8)),
                               a));
        return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
    }
    static V multiplyHigh(V d, V s) {
        const V low = lowBytes();
        V even = _mm256_mullo_epi16(_mm256_and_si256(d, low), _mm256_and_si256(s, low));
        V odd = _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), _mm256_srli_epi16(s, 8));
        return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
    }
};

}  // namespace vellica
