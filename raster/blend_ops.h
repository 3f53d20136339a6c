// The nine full-coverage blend operations: each a formula on one 8-bit channel (the scalar
// reference) and the same formula on vectors of pixels through an instruction set's lane helpers.
#pragma once

#include <cstdint>

namespace vellica::ops {

// channel(d, s, a): d destination byte, s source byte, a the source's alpha byte.
// vec<I>(d, s): the same on every byte of I::V; I supplies the lane helpers.
// keeps<I>(s): true only when the operation leaves every destination pixel under s unchanged, so
// the loops may skip reading and writing it. Only exact cases qualify.

struct ChangesDestination {
    template <class I>
    static bool keeps(typename I::V) {
        return false;
    }
};

struct Copy : ChangesDestination {  // s
    static unsigned channel(unsigned, unsigned s, unsigned) { return s; }
    template <class I>
    static typename I::V vec(typename I::V, typename I::V s) {
        return s;
    }
};

struct Alpha {  // (d(256 - A) + sA) >> 8, computed as ((d << 8) + (s - d)A) >> 8 in 16 bits
    static unsigned channel(unsigned d, unsigned s, unsigned a) {
        return (d * (256 - a) + s * a) >> 8;
    }
    // Weight 0 gives d exactly: fully transparent source pixels (the corners of round sprites)
    // need neither arithmetic nor a canvas access.
    template <class I>
    static bool keeps(typename I::V s) {
        return I::alphaAllZero(s);
    }
    // Weight 255 is no copy, but it is cheap: (d + 255s) >> 8 = s + floor((d - s) / 256), which
    // is s - 1 where d < s and s elsewhere. A vector of opaque pixels (the inside of a sprite)
    // takes three byte operations instead of the multiplies.
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        if (I::alphaAllOpaque(s)) return I::blendOpaque(d, s);
        return I::lerpByAlpha(d, s);
    }
};

struct Add : ChangesDestination {  // min(d + s, 255)
    static unsigned channel(unsigned d, unsigned s, unsigned) { return d + s > 255 ? 255 : d + s; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::addSaturate(d, s);
    }
};

struct Subtract : ChangesDestination {  // max(d - s, 0)
    static unsigned channel(unsigned d, unsigned s, unsigned) { return d > s ? d - s : 0; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::subtractSaturate(d, s);
    }
};

// (d s) >> 8: 255 x 255 gives 254, so white is not an identity
struct Multiply : ChangesDestination {
    static unsigned channel(unsigned d, unsigned s, unsigned) { return (d * s) >> 8; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::multiplyHigh(d, s);
    }
};

struct Average : ChangesDestination {  // (d + s + 1) >> 1, half rounds up
    static unsigned channel(unsigned d, unsigned s, unsigned) { return (d + s + 1) >> 1; }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(d, s);
    }
};

struct ThreeQuarters : ChangesDestination {  // t = (d + s + 1) >> 1, then (t + s + 1) >> 1
    static unsigned channel(unsigned d, unsigned s, unsigned) {
        unsigned t = (d + s + 1) >> 1;
        return (t + s + 1) >> 1;
    }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(I::average(d, s), s);
    }
};

struct OneQuarter : ChangesDestination {  // t = (s + d + 1) >> 1, then (t + d + 1) >> 1
    static unsigned channel(unsigned d, unsigned s, unsigned) {
        unsigned t = (s + d + 1) >> 1;
        return (t + d + 1) >> 1;
    }
    template <class I>
    static typename I::V vec(typename I::V d, typename I::V s) {
        return I::average(I::average(s, d), d);
    }
};

struct Lighten : ChangesDestination {  // max(d, s)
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
