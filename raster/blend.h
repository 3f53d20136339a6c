// Colours, blend modes and the coverage lerp.
#pragma once

#include <cstdint>

namespace vellica {

// 0xAARRGGBB, straight alpha; in memory blue, green, red, alpha. Blending treats the four bytes
// as independent unsigned channels and always writes all four.
using Color = std::uint32_t;

// The mode of a drawing call. Every value other than 2..9 acts as BlendCopy; discs know 1..5.
// Plain integer constants, so that a mode combines with the placement flags by `|`.
using BlendMode = std::int32_t;
// The formula of each mode on one channel: d the destination, s the source.
inline constexpr BlendMode BlendCopy = 1;           // s
inline constexpr BlendMode BlendAlpha = 2;          // (d(256 - A) + sA) >> 8, A the source alpha
inline constexpr BlendMode BlendAdd = 3;            // min(d + s, 255)
inline constexpr BlendMode BlendSubtract = 4;       // max(d - s, 0)
inline constexpr BlendMode BlendMultiply = 5;       // (d s) >> 8
inline constexpr BlendMode BlendAverage = 6;        // (d + s + 1) >> 1
inline constexpr BlendMode BlendThreeQuarters = 7;  // t = (d + s + 1) >> 1, then (t + s + 1) >> 1
inline constexpr BlendMode BlendOneQuarter = 8;     // t = (s + d + 1) >> 1, then (t + d + 1) >> 1
inline constexpr BlendMode BlendLighten = 9;        // max(d, s)

// Per channel (d(256 - k) + s k) >> 8: the source weighted by k/256, k in 0..256.
Color lerpColor(Color d, Color s, std::uint32_t k);
// Replaces *pixel by lerpColor(*pixel, s, k).
void lerpPixel(std::uint32_t* pixel, Color s, std::uint32_t k);

}  // namespace vellica
