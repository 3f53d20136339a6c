// Colours, blend modes and the coverage lerp.
#pragma once

#include <cstdint>

namespace vellica {

// 0xAARRGGBB, straight alpha; in memory blue, green, red, alpha. Blending treats the four bytes
// as independent unsigned channels and always writes all four.
using Color = std::uint32_t;

// The mode of a drawing call. Every value other than 2..9 acts as BlendCopy; discs know 1..5.
using BlendMode = std::int32_t;
enum : BlendMode {
    BlendCopy = 1,           // s
    BlendAlpha = 2,          // (d(256 - A) + sA) >> 8, A = the source's alpha byte
    BlendAdd = 3,            // min(d + s, 255)
    BlendSubtract = 4,       // max(d - s, 0)
    BlendMultiply = 5,       // (d s) >> 8
    BlendAverage = 6,        // (d + s + 1) >> 1
    BlendThreeQuarters = 7,  // t = (d + s + 1) >> 1, then (t + s + 1) >> 1
    BlendOneQuarter = 8,     // t = (s + d + 1) >> 1, then (t + d + 1) >> 1
    BlendLighten = 9,        // max(d, s)
};

// Per channel (d(256 - k) + s k) >> 8: the source weighted by k/256, k in 0..256.
Color lerpColor(Color d, Color s, std::uint32_t k);
// Replaces *pixel by lerpColor(*pixel, s, k).
void lerpPixel(std::uint32_t* pixel, Color s, std::uint32_t k);

}  // namespace vellica
