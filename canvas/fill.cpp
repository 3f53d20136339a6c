// fillRect: clip once, resolve the mode once, hand the block to a filler.
#include "canvas/fill.h"

#include <algorithm>

#include "canvas/canvas.h"
#include "raster/kernels.h"

namespace vellica {

#define VELLICA_BLOCK_FILLER(name)                                                         \
    void name(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height, \
              std::int32_t rowStep) {                                                      \
        kernels().name(first, colour, width, height, rowStep);                             \
    }
VELLICA_BLOCK_FILLER(fillBlock)
VELLICA_BLOCK_FILLER(alphaBlock)
VELLICA_BLOCK_FILLER(addBlock)
VELLICA_BLOCK_FILLER(subtractBlock)
VELLICA_BLOCK_FILLER(multiplyBlock)
VELLICA_BLOCK_FILLER(averageBlock)
VELLICA_BLOCK_FILLER(threeQuartersBlock)
VELLICA_BLOCK_FILLER(oneQuarterBlock)
VELLICA_BLOCK_FILLER(lightenBlock)
#undef VELLICA_BLOCK_FILLER

#define VELLICA_COLUMN_FILLER(name)                                                        \
    void name(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step) { \
        kernels().name(first, colour, count, step);                                        \
    }
VELLICA_COLUMN_FILLER(alphaColumn)
VELLICA_COLUMN_FILLER(addColumn)
VELLICA_COLUMN_FILLER(subtractColumn)
VELLICA_COLUMN_FILLER(multiplyColumn)
VELLICA_COLUMN_FILLER(averageColumn)
VELLICA_COLUMN_FILLER(threeQuartersColumn)
VELLICA_COLUMN_FILLER(oneQuarterColumn)
VELLICA_COLUMN_FILLER(lightenColumn)
#undef VELLICA_COLUMN_FILLER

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
        ColumnFn column;
        switch (mode) {
            case BlendAlpha:
                column = k.alphaColumn;
                break;
            case BlendAdd:
                column = k.addColumn;
                break;
            case BlendSubtract:
                column = k.subtractColumn;
                break;
            case BlendMultiply:
                column = k.multiplyColumn;
                break;
            case BlendAverage:
                column = k.averageColumn;
                break;
            case BlendThreeQuarters:
                column = k.threeQuartersColumn;
                break;
            case BlendOneQuarter:
                column = k.oneQuarterColumn;
                break;
            case BlendLighten:
                column = k.lightenColumn;
                break;
            default:
                column = k.copyColumn;
                break;
        }
        column(first, colour, height, canvas.rowStep);
        return;
    }
    BlockFn block;
    switch (mode) {
        case BlendAlpha:
            block = k.alphaBlock;
            break;
        case BlendAdd:
            block = k.addBlock;
            break;
        case BlendSubtract:
            block = k.subtractBlock;
            break;
        case BlendMultiply:
            block = k.multiplyBlock;
            break;
        case BlendAverage:
            block = k.averageBlock;
            break;
        case BlendThreeQuarters:
            block = k.threeQuartersBlock;
            break;
        case BlendOneQuarter:
            block = k.oneQuarterBlock;
            break;
        case BlendLighten:
            block = k.lightenBlock;
            break;
        default:
            block = k.fillBlock;
            break;
    }
    block(first, colour, width, height, canvas.rowStep);
}

}  // namespace vellica
