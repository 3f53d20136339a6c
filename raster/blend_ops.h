// The nine full-coverage blend operations: each a formula on one 8-bit channel (the scalar
// reference) and the same formula on vectors of pixels through an instruction set's lane helpers.
#pragma once

#include <cstdint>

namespace vellica::ops {

// channel(d, s, a): d destination byte, s source byte, a the source's alpha byte.
// vec<I>(d, s): the same on every byte of I::V; I supplies the lane helpers.

struct Copy {  // s
    static constexpr bool readsDestination = false;
    static unsigned channel(unsigned, unsigned s, unsigned) { return s; }
    template <class I>
    static typename I::V vec(typename I::V, typename I::V s) {
        return s;
    }
};

struct Alpha {  // (d(256 - A) + sA) >> 8, computed as ((d << 8) + (s - d)A) >> 8 in 16 bits
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned a) {
        return (d * (256 - a) + s * a) >> 8;
    }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        // Weight 0 gives d exactly: a vector of fully transparent source pixels (the corners of
        // sprites) needs no arithmetic.
        if (I::alphaAllZero(s)) return d;
        return I::lerpByAlpha(d, s);
    }
};

struct Add {  // min(d + s, 255)
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) { return d + s > 255 ? 255 : d + s; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::addSaturate(d, s);
    }
};

struct Subtract {  // max(d - s, 0)
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) { return d > s ? d - s : 0; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::subtractSaturate(d, s);
    }
};

struct Multiply {  // (d s) >> 8: 255 x 255 gives 254, so white is not an identity
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) { return (d * s) >> 8; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::multiplyHigh(d, s);
    }
};

struct Average {  // (d + s + 1) >> 1, half rounds up
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) { return (d + s + 1) >> 1; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(d, s);
    }
};

struct ThreeQuarters {  // t = (d + s + 1) >> 1, then (t + s + 1) >> 1
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) {
        unsigned t = (d + s + 1) >> 1;
        return (t + s + 1) >> 1;
    }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(I::average(d, s), s);
    }
};

struct OneQuarter {  // t = (s + d + 1) >> 1, then (t + d + 1) >> 1
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) {
        unsigned t = (s + d + 1) >> 1;
        return (t + d + 1) >> 1;
    }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(I::average(s, d), d);
    }
};

struct Lighten {  // max(d, s)
    static constexpr bool readsDestination = true;
    static unsigned channel(unsigned d, unsigned s, unsigned) { return d > s ? d : s; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::maximum(d, s);
    }
};

// The operation on one whole pixel, channel by channel: the scalar reference.
template <class Op>
inline std::uint32_t pixel(std::uint32_t d, std::uint32_t s) {
    unsigned a = s >> 24;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned channel = Op::channel((d >> shift) & 0xFF, (s >> shift) & 0xFF, a);
        result |= std::uint32_t(channel) << shift;
    }
    return result;
}

}  // namespace vellica::ops
