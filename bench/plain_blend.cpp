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
            std::uint32_t a = s >> 24, keep = 256 - a;
            std::uint32_t blue = ((d & 0xFF) * keep + (s & 0xFF) * a) >> 8;
            std::uint32_t green = (((d >> 8) & 0xFF) * keep + ((s >> 8) & 0xFF) * a) >> 8;
            std::uint32_t red = (((d >> 16) & 0xFF) * keep + ((s >> 16) & 0xFF) * a) >> 8;
            std::uint32_t alpha = ((d >> 24) * keep + a * a) >> 8;
            destination[x] = blue | (green << 8) | (red << 16) | (alpha << 24);
        }
        destination += destinationRowLength;
        source += sourceRowLength;
    }
}

}  // namespace vellica::bench
