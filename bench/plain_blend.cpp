// The obvious scalar alpha blend, one channel at a time, built without auto-vectorising: the
// yardstick for the scalar kernels in peers.
#include "bench/plain_blend.h"

namespace vellica::bench {

void plainAlphaRows(std::uint32_t* destination, std::int32_t destinationRowLength,
                    const std::uint32_t* source, std::int32_t sourceRowLength, std::int32_t width,
                    std::int32_t height) {
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint32_t d = destination[x], s = source[x];
            std::uint32_t a = s >> 24, result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
                result |= ((dc * (256 - a) + sc * a) >> 8) << shift;
            }
            destination[x] = result;
        }
        destination += destinationRowLength;
        source += sourceRowLength;
    }
}

}  // namespace vellica::bench
