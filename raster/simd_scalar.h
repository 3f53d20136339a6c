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
};

}  // namespace vellica
