// Rectangle fills in the nine blend modes, and the span fillers under them.
#pragma once

#include <cstdint>

#include "raster/blend.h"

namespace vellica {

// Fills the inclusive viewport rectangle, clipped to the viewport, in `mode` (values outside
// 2..9 act as BlendCopy). Corners are not reordered: right < left or bottom < top draws nothing.
// Worker thread.
void fillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              Color colour, BlendMode mode);

// Block fillers: `height` rows of `width` pixels from `first`, rows `rowStep` bytes apart.
// width, height >= 1; no clipping.
void fillBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
               std::int32_t rowStep);
void alphaBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                std::int32_t rowStep);
void addBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
              std::int32_t rowStep);
void subtractBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                   std::int32_t rowStep);
void multiplyBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                   std::int32_t rowStep);
void averageBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                  std::int32_t rowStep);
void threeQuartersBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                        std::int32_t rowStep);
void oneQuarterBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                     std::int32_t rowStep);
void lightenBlock(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
                  std::int32_t rowStep);

// Column fillers: `count` pixels from `first`, `step` bytes apart. count >= 1; no clipping.
void alphaColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void addColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void subtractColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void multiplyColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void averageColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void threeQuartersColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void oneQuarterColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);
void lightenColumn(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step);

}  // namespace vellica
