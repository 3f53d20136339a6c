// fillRect: clip once, then hand the block to the filler of its mode.
#include "canvas/fill.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "raster/kernels.h"

namespace vellica {

void fillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              Color colour, BlendMode mode) {
    left = std::max(left, 0);
    right = std::min(right, canvas.clipMaxX);
    top = std::max(top, 0);
    bottom = std::min(bottom, canvas.clipMaxY);
    if (left > right || top > bottom) return;
    // After clipping both extents lie inside the viewport, so they fit in 32 bits.
    std::int32_t width = right - left + 1;
    std::int32_t height = bottom - top + 1;
    std::uint32_t* first = canvas.rows[top] + left;
    const KernelSet& k = kernels();
    if (width == 1) {
        k.column[kernelSlot(mode)](first, colour, height, canvas.rowStep);
        return;
    }
    k.block[kernelSlot(mode)](first, colour, width, height, canvas.rowStep);
}

}  // namespace vellica
