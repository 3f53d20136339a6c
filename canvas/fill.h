// Rectangle fills in the nine blend modes.
#pragma once

#include <cstdint>

#include "../raster/blend.h"

namespace vellica {

// Fills the inclusive viewport rectangle, clipped to the viewport, in `mode` (values outside
// 2..9 act as BlendCopy). Corners are not reordered: right < left or bottom < top draws nothing.
// Worker thread.
void fillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              Color colour, BlendMode mode);

}  // namespace vellica
