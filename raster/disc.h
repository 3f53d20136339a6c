// Anti-aliased discs and round points.
#pragma once

#include <cstdint>

#include "../raster/blend.h"
#include "../raster/target.h"

namespace vellica {

// The largest radius drawDisc honours: larger radii draw as this one. A disc this large already
// covers every pixel within 2^28 of its centre, and every coordinate of its walk that can reach
// the clip rectangle still fits 32 bits.
constexpr float discMaxRadius = 536870912.0f;  // 2^29

// From this radius on the octant walk computes in double precision. Below it, single precision
// gives the defined coverages; from about 2^15 on, its rounding begins to skip whole rows near
// the diagonal, and from 2^16 on a step's i * i no longer fits 32 bits.
constexpr float discPreciseRadius = 65536.0f;

// Draws a filled anti-aliased disc of radius r centred on pixel (x, y) of the target's clip
// rectangle, clipped to it, in `mode` (2..5; every other value draws as BlendCopy). A radius of at
// most 0.501 draws one pixel at coverage r x 510. A negative, NaN or infinite radius draws nothing.
// Worker thread.
void drawDisc(const RasterTarget& target, std::int32_t x, std::int32_t y, float r, Color colour,
              BlendMode mode);

}  // namespace vellica
