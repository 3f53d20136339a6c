// The portable instruction set: one pixel per "vector", each channel by its formula.
#pragma once

#include <cstdint>

#include "raster/blend_ops.h"

namespace vellica {

struct ScalarIsa {
    using V = std::uint32_t;
    static constexpr int lanes = 1;
    static constexpr const char* name = "scalar";

    static V splat(std::uint32_t pixel) { return pixel; }
    static V load(const std::uint32_t* p) { return *p; }
    static V loadUnaligned(const std::uint32_t* p) { return *p; }
    static void store(std::uint32_t* p, V v) { *p = v; }
    static void storeUnaligned(std::uint32_t* p, V v) { *p = v; }
    static V loadPart(const std::uint32_t* p, int) { return *p; }
    static void storePart(std::uint32_t* p, V v, int) { *p = v; }

    template <class Op>
    static V apply(V d, V s) {
        return ops::pixel<Op>(d, s);
    }

    static bool alphaAllZero(V v) { return (v >> 24) == 0; }
};

// Alpha blending two channels per multiply: blue and red, then green and alpha, each in a 16-bit
// half of a 32-bit word. d(256 - A) + sA never exceeds 65280, so the halves never carry into
// each other and the result is the channel formula's, bit for bit.
template <>
inline ScalarIsa::V ScalarIsa::apply<ops::Alpha>(V d, V s) {
    const std::uint32_t a = s >> 24, keep = 256 - a, pairs = 0x00FF00FFu;
    std::uint32_t even = ((d & pairs) * keep + (s & pairs) * a) >> 8;
    std::uint32_t odd = ((d >> 8) & pairs) * keep + ((s >> 8) & pairs) * a;
    return (even & pairs) | (odd & ~pairs);
}

}  // namespace vellica
