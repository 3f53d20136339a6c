// The coverage lerp.
#include "raster/blend.h"

namespace vellica {

Color lerpColor(Color d, Color s, std::uint32_t k) {
    // Two channels per 32-bit product: each 16-bit field holds at most 255 x 256 = 65280, so no
    // carry crosses into its neighbour.
    std::uint32_t keep = 256 - k;
    std::uint32_t blueRed = ((d & 0x00FF00FFu) * keep + (s & 0x00FF00FFu) * k) >> 8;
    std::uint32_t greenAlpha = ((d >> 8) & 0x00FF00FFu) * keep + ((s >> 8) & 0x00FF00FFu) * k;
    return (blueRed & 0x00FF00FFu) | (greenAlpha & 0xFF00FF00u);
}

void lerpPixel(std::uint32_t* pixel, Color s, std::uint32_t k) {
    *pixel = lerpColor(*pixel, s, k);
}

}  // namespace vellica
