// What the drawing routines of this layer draw into: a row table and the clip rectangle's size.
#pragma once

#include <cstdint>

namespace vellica {

// rows[y] is the pixel at column 0 of row y of the clip rectangle; the rectangle is clipWidth by
// clipHeight pixels (zero or negative: empty). The frame buffer above this layer fills it in.
struct RasterTarget {
    std::uint32_t* const* rows = nullptr;
    std::int32_t clipWidth = 0;
    std::int32_t clipHeight = 0;
};

}  // namespace vellica
