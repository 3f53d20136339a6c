// The per-mode routine table the disc rasteriser draws through, and the helpers of its walk.
#pragma once

#include <cstdint>

#include "raster/blend.h"
#include "raster/disc.h"
#include "raster/target.h"

namespace vellica {

// The seven pixel routines of one blend-mode family, in the order drawDisc uses them.
// Coordinates are signed coordinates of discTarget's clip rectangle; coverage is 0..255 (a weight
// of k/256 on the colour). The unclipped entries touch only pixels their caller guarantees to lie
// inside the clip rectangle; the clipped ones test every row and column themselves.
struct DiscRoutineTable {
    // One pixel (x, y) at partial coverage.
    void (*plotCoverage)(std::int32_t x, std::int32_t y, Color colour, std::int32_t coverage);
    // The centre row from left to right (ends at `coverage`, the pixels between at full
    // coverage) and the poles (x, top), (x, bottom) at `coverage`.
    void (*drawCentre)(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t right,
                       std::int32_t top, std::int32_t bottom, Color colour, std::int32_t coverage);
    // The corners (left, top), (right, top), (left, bottom), (right, bottom) at `coverage`.
    void (*drawCorners)(std::int32_t left, std::int32_t right, std::int32_t top,
                        std::int32_t bottom, Color colour, std::int32_t coverage);
    // One step of the octant walk: the near rows nearTop and nearBottom from wideLeft to
    // wideRight (ends at `coverage`), the far-row boundary pixels (narrowLeft | narrowRight,
    // farTop | farBottom) at `coverage`, and, when newFarRows is 1, the far rows between them at
    // full coverage. On the diagonal (wideLeft == narrowLeft) the far rows are the near rows and
    // are not drawn again.
    void (*drawSpans)(std::int32_t wideLeft, std::int32_t wideRight, std::int32_t narrowLeft,
                      std::int32_t narrowRight, std::int32_t farTop, std::int32_t farBottom,
                      std::int32_t nearTop, std::int32_t nearBottom, Color colour,
                      std::int32_t coverage, std::int32_t newFarRows);
    // As drawCentre and drawCorners, writing only what the outcode bits say is inside.
    void (*drawCentreClipped)(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t right,
                              std::int32_t top, std::int32_t bottom, Color colour,
                              std::int32_t coverage, std::int32_t outcode);
    void (*drawCornersClipped)(std::int32_t left, std::int32_t right, std::int32_t top,
                               std::int32_t bottom, Color colour, std::int32_t coverage,
                               std::int32_t outcode);
    // As drawSpans, testing every row and column against the clip rectangle itself.
    void (*drawSpansClipped)(std::int32_t wideLeft, std::int32_t wideRight, std::int32_t narrowLeft,
                             std::int32_t narrowRight, std::int32_t farTop, std::int32_t farBottom,
                             std::int32_t nearTop, std::int32_t nearBottom, Color colour,
                             std::int32_t coverage, std::int32_t newFarRows);
};

// Outcode bits: which parts of a disc's centre cross lie inside the clip rectangle.
enum : std::int32_t {
    discLeftInside = 0x01,    // column `left`
    discRightInside = 0x02,   // column `right`
    discTopInside = 0x04,     // row `top`
    discBottomInside = 0x08,  // row `bottom`
    discColumnInside = 0x10,  // the centre column x
    discRowInside = 0x20,     // the centre row y
};

// The routines of the installed family, and the mode value that installed them (-1 before the
// first disc). Filled only by selectDiscMode; worker thread only, no lock.
extern DiscRoutineTable DiscRoutines;
extern BlendMode currentDiscMode;

// Where the routines draw: drawDisc's target, kept for the duration of the call. Worker thread.
extern RasterTarget discTarget;

// Installs the family of `mode` (2..5; every other value installs BlendCopy's) unless `mode` is
// already the current one. Worker thread.
void selectDiscMode(BlendMode mode);

// Coverage of the four diagonal neighbours of a disc of radius 0.501 < r < 1.5, given q = r x r:
// 0 up to q = 0.575, rising to 167 at q = 2.25.
std::int32_t smallDiscCornerCoverage(float q);

}  // namespace vellica
