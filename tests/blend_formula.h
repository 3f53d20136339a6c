// The nine blend formulas, written out independently of the library, for the tests to compare
// every drawing routine against.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vellica::testing {

// One channel: d destination byte, s source byte, a the source's alpha byte; every mode other
// than 2..9 is copy.
inline unsigned formula(int mode, unsigned d, unsigned s, unsigned a) {
    switch (mode) {
        case 2:
            return (d * (256 - a) + s * a) / 256;
        case 3:
            return std::min(d + s, 255u);
        case 4:
            return d >= s ? d - s : 0;
        case 5:
            return d * s / 256;
        case 6:
            return (d + s + 1) / 2;
        case 7: {
            unsigned t = (d + s + 1) / 2;
            return (t + s + 1) / 2;
        }
        case 8: {
            unsigned t = (s + d + 1) / 2;
            return (t + d + 1) / 2;
        }
        case 9:
            return std::max(d, s);
        default:
            return s;
    }
}

// The formula on each of a pixel's four channels, with the source's own alpha.
inline std::uint32_t formulaPixel(int mode, std::uint32_t d, std::uint32_t s) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= formula(mode, (d >> shift) & 0xFF, (s >> shift) & 0xFF, s >> 24) << shift;
    }
    return out;
}

}  // namespace vellica::testing
