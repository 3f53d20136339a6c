// The seven disc routines, written once over a blend-mode family, and the five families.
//
// A family supplies the two pixel operations its routines share:
//   using EdgeValue = ...;                               // what edge() needs, per call
//   static EdgeValue edgeValue(Color colour, std::uint32_t coverage);
//   static void edge(std::uint32_t* pixel, const EdgeValue& v);  // one pixel, partial coverage
//   static void run(std::uint32_t* first, Color colour, std::int32_t count);  // full coverage
// DiscFamily<F>::routines is the table selectDiscMode installs for that family.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/blend.h"
#include "raster/blend_ops.h"
#include "raster/disc_routines.h"
#include "raster/kernels.h"

namespace vellica {

// Copy: (d(256 - k) + s k) >> 8 at the edges, the colour itself in the runs.
struct CopyDiscFamily {
    struct EdgeValue {
        Color colour;
        std::uint32_t weight;
    };
    static EdgeValue edgeValue(Color colour, std::uint32_t coverage) { return {colour, coverage}; }
    static void edge(std::uint32_t* pixel, const EdgeValue& v) {
        lerpPixel(pixel, v.colour, v.weight);
    }
    static void run(std::uint32_t* first, Color colour, std::int32_t count) {
        kernels().run[BlendCopy](first, colour, count);  // fillRun
    }
};

// Alpha: the colour's alpha scaled by the coverage, w = (A k) >> 8, is the lerp weight at the
// edges; the runs weight by A itself.
struct AlphaDiscFamily {
    using EdgeValue = CopyDiscFamily::EdgeValue;
    static EdgeValue edgeValue(Color colour, std::uint32_t coverage) {
        return {colour, ((colour >> 24) * coverage) >> 8};
    }
    static void edge(std::uint32_t* pixel, const EdgeValue& v) {
        lerpPixel(pixel, v.colour, v.weight);
    }
    static void run(std::uint32_t* first, Color colour, std::int32_t count) {
        kernels().run[BlendAlpha](first, colour, count);  // alphaRun
    }
};

// Per-channel arithmetic on whole pixels in plain 32-bit integers, for the edge pixels.
namespace swar {

// Every channel of `colour` scaled by coverage/256, truncated. Two channels share one 32-bit
// product: each 16-bit field holds at most 255 x 255, so nothing carries into its neighbour.
inline Color scale(Color colour, std::uint32_t coverage) {
    std::uint32_t blueRed = (((colour & 0x00FF00FFu) * coverage) >> 8) & 0x00FF00FFu;
    std::uint32_t greenAlpha = (((colour >> 8) & 0x00FF00FFu) * coverage) & 0xFF00FF00u;
    return blueRed | greenAlpha;
}

// Per channel min(d + s, 255), two channels per 16-bit field: a field's bit 8 is the carry,
// which turns into a mask of 0xFF over that field's channel.
inline Color addSaturate(Color d, Color s) {
    std::uint32_t blueRed = (d & 0x00FF00FFu) + (s & 0x00FF00FFu);
    std::uint32_t greenAlpha = ((d >> 8) & 0x00FF00FFu) + ((s >> 8) & 0x00FF00FFu);
    std::uint32_t carryBR = blueRed & 0x01000100u;
    std::uint32_t carryGA = greenAlpha & 0x01000100u;
    blueRed = (blueRed | (carryBR - (carryBR >> 8))) & 0x00FF00FFu;
    greenAlpha = (greenAlpha | (carryGA - (carryGA >> 8))) & 0x00FF00FFu;
    return blueRed | (greenAlpha << 8);
}

// Per channel max(d - s, 0): each field computes 256 + d - s (never below 1, so no borrow
// crosses fields); bit 8 survives exactly when d >= s and becomes the keep mask.
inline Color subtractSaturate(Color d, Color s) {
    std::uint32_t blueRed = ((d & 0x00FF00FFu) | 0x01000100u) - (s & 0x00FF00FFu);
    std::uint32_t greenAlpha = (((d >> 8) & 0x00FF00FFu) | 0x01000100u) - ((s >> 8) & 0x00FF00FFu);
    std::uint32_t keepBR = blueRed & 0x01000100u;
    std::uint32_t keepGA = greenAlpha & 0x01000100u;
    blueRed &= keepBR - (keepBR >> 8);
    greenAlpha &= keepGA - (keepGA >> 8);
    return blueRed | (greenAlpha << 8);
}

}  // namespace swar

// Add: the colour scaled by the coverage, s' = (s k) >> 8 per channel, added with saturation.
struct AddDiscFamily {
    using EdgeValue = Color;
    static EdgeValue edgeValue(Color colour, std::uint32_t coverage) {
        return swar::scale(colour, coverage);
    }
    static void edge(std::uint32_t* pixel, const EdgeValue& v) {
        *pixel = swar::addSaturate(*pixel, v);
    }
    static void run(std::uint32_t* first, Color colour, std::int32_t count) {
        kernels().run[BlendAdd](first, colour, count);  // addRun
    }
};

// Subtract: s' = (s k) >> 8 per channel, subtracted with saturation at 0.
struct SubtractDiscFamily {
    using EdgeValue = Color;
    static EdgeValue edgeValue(Color colour, std::uint32_t coverage) {
        return swar::scale(colour, coverage);
    }
    static void edge(std::uint32_t* pixel, const EdgeValue& v) {
        *pixel = swar::subtractSaturate(*pixel, v);
    }
    static void run(std::uint32_t* first, Color colour, std::int32_t count) {
        kernels().run[BlendSubtract](first, colour, count);  // subtractRun
    }
};

// Multiply: the multiplier slides from 0x00FFFFFF (white with alpha 0, so even coverage 0
// darkens by 255/256 and clears alpha) towards the colour, m = lerp(0x00FFFFFF, s, k).
struct MultiplyDiscFamily {
    using EdgeValue = Color;
    static EdgeValue edgeValue(Color colour, std::uint32_t coverage) {
        return lerpColor(0x00FFFFFFu, colour, coverage);
    }
    static void edge(std::uint32_t* pixel, const EdgeValue& v) {
        *pixel = ops::pixel<ops::Multiply>(*pixel, v);  // per channel (d m) >> 8
    }
    static void run(std::uint32_t* first, Color colour, std::int32_t count) {
        kernels().run[BlendMultiply](first, colour, count);  // multiplyRun
    }
};

// The seven routines over family F. Each computes the family's edge value once per call. Pixel
// (x, y) is discTarget.rows[y][x]; "inside" is an unsigned comparison of the signed coordinate with
// clipWidth or clipHeight, so negative coordinates are outside.
template <class F>
struct DiscFamily {
    using EdgeValue = typename F::EdgeValue;

    static std::uint32_t* at(std::int32_t x, std::int32_t y) { return discTarget.rows[y] + x; }
    static void edge(std::int32_t x, std::int32_t y, const EdgeValue& v) { F::edge(at(x, y), v); }
    static void run(std::int32_t y, std::int32_t start, Color colour, std::int32_t count) {
        if (count > 0) F::run(at(start, y), colour, count);
    }
    static std::uint32_t clipWidth() { return std::uint32_t(std::max(discTarget.clipWidth, 0)); }
    static std::uint32_t clipHeight() { return std::uint32_t(std::max(discTarget.clipHeight, 0)); }
    // Where a run whose end pixels are `left` and `right` (exclusive) starts and how long it is
    // once cut to columns 0..W-1; the count is negative when nothing of it is inside.
    static std::int32_t clippedStart(std::int32_t left) { return left + 1 >= 0 ? left + 1 : 0; }
    static std::int32_t clippedCount(std::int32_t right, std::int32_t start) {
        return std::min(right, std::int32_t(clipWidth())) - start;
    }

    static void plotCoverage(std::int32_t x, std::int32_t y, Color colour, std::int32_t coverage) {
        edge(x, y, F::edgeValue(colour, std::uint32_t(coverage)));
    }

    static void drawCentre(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t right,
                           std::int32_t top, std::int32_t bottom, Color colour,
                           std::int32_t coverage) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        edge(left, y, v);
        edge(right, y, v);
        edge(x, top, v);
        edge(x, bottom, v);
        run(y, left + 1, colour, right - left - 1);
    }

    static void drawCentreClipped(std::int32_t x, std::int32_t y, std::int32_t left,
                                  std::int32_t right, std::int32_t top, std::int32_t bottom,
                                  Color colour, std::int32_t coverage, std::int32_t outcode) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        auto has = [outcode](std::int32_t bits) { return (outcode & bits) == bits; };
        if (has(discRowInside | discLeftInside)) edge(left, y, v);
        if (has(discRowInside | discRightInside)) edge(right, y, v);
        if (has(discColumnInside | discTopInside)) edge(x, top, v);
        if (has(discColumnInside | discBottomInside)) edge(x, bottom, v);
        if (has(discRowInside)) {
            std::int32_t start = clippedStart(left);
            run(y, start, colour, clippedCount(right, start));
        }
    }

    static void drawCorners(std::int32_t left, std::int32_t right, std::int32_t top,
                            std::int32_t bottom, Color colour, std::int32_t coverage) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        edge(left, top, v);
        edge(right, top, v);
        edge(left, bottom, v);
        edge(right, bottom, v);
    }

    static void drawCornersClipped(std::int32_t left, std::int32_t right, std::int32_t top,
                                   std::int32_t bottom, Color colour, std::int32_t coverage,
                                   std::int32_t outcode) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        auto has = [outcode](std::int32_t bits) { return (outcode & bits) == bits; };
        if (has(discLeftInside | discTopInside)) edge(left, top, v);
        if (has(discRightInside | discTopInside)) edge(right, top, v);
        if (has(discLeftInside | discBottomInside)) edge(left, bottom, v);
        if (has(discRightInside | discBottomInside)) edge(right, bottom, v);
    }

    // The runs never include the pixels given to edge(). Far rows are filled only at the step
    // that first reaches them (newFarRows), so the boundary pixels that later steps put on the
    // same row are not overwritten; on the diagonal the far rows are the near rows.
    static void drawSpans(std::int32_t wideLeft, std::int32_t wideRight, std::int32_t narrowLeft,
                          std::int32_t narrowRight, std::int32_t farTop, std::int32_t farBottom,
                          std::int32_t nearTop, std::int32_t nearBottom, Color colour,
                          std::int32_t coverage, std::int32_t newFarRows) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        edge(wideLeft, nearTop, v);
        edge(wideRight, nearTop, v);
        edge(wideLeft, nearBottom, v);
        edge(wideRight, nearBottom, v);
        if (wideLeft != narrowLeft) {
            edge(narrowLeft, farTop, v);
            edge(narrowRight, farTop, v);
            edge(narrowLeft, farBottom, v);
            edge(narrowRight, farBottom, v);
        } else {
            newFarRows = 0;
        }
        run(nearTop, wideLeft + 1, colour, wideRight - wideLeft - 1);
        run(nearBottom, wideLeft + 1, colour, wideRight - wideLeft - 1);
        if (newFarRows != 0) {
            run(farTop, narrowLeft + 1, colour, narrowRight - narrowLeft - 1);
            run(farBottom, narrowLeft + 1, colour, narrowRight - narrowLeft - 1);
        }
    }

    static void drawSpansClipped(std::int32_t wideLeft, std::int32_t wideRight,
                                 std::int32_t narrowLeft, std::int32_t narrowRight,
                                 std::int32_t farTop, std::int32_t farBottom, std::int32_t nearTop,
                                 std::int32_t nearBottom, Color colour, std::int32_t coverage,
                                 std::int32_t newFarRows) {
        EdgeValue v = F::edgeValue(colour, std::uint32_t(coverage));
        const std::uint32_t w = clipWidth(), h = clipHeight();
        const bool wideLeftIn = std::uint32_t(wideLeft) < w;
        const bool wideRightIn = std::uint32_t(wideRight) < w;
        const bool narrowLeftIn = std::uint32_t(narrowLeft) < w;
        const bool narrowRightIn = std::uint32_t(narrowRight) < w;
        const bool farTopIn = std::uint32_t(farTop) < h;
        const bool farBottomIn = std::uint32_t(farBottom) < h;
        const bool nearTopIn = std::uint32_t(nearTop) < h;
        const bool nearBottomIn = std::uint32_t(nearBottom) < h;

        if (wideLeftIn && nearTopIn) edge(wideLeft, nearTop, v);
        if (wideRightIn && nearTopIn) edge(wideRight, nearTop, v);
        if (wideLeftIn && nearBottomIn) edge(wideLeft, nearBottom, v);
        if (wideRightIn && nearBottomIn) edge(wideRight, nearBottom, v);
        if (wideLeft != narrowLeft) {
            if (narrowLeftIn && farTopIn) edge(narrowLeft, farTop, v);
            if (narrowRightIn && farTopIn) edge(narrowRight, farTop, v);
            if (narrowLeftIn && farBottomIn) edge(narrowLeft, farBottom, v);
            if (narrowRightIn && farBottomIn) edge(narrowRight, farBottom, v);
        } else {
            newFarRows = 0;
        }
        // A negative count: the span lies wholly left or right of the clip rectangle.
        std::int32_t start = clippedStart(wideLeft);
        std::int32_t count = clippedCount(wideRight, start);
        if (nearTopIn) run(nearTop, start, colour, count);
        if (nearBottomIn) run(nearBottom, start, colour, count);
        if (newFarRows != 0) {
            start = clippedStart(narrowLeft);
            count = clippedCount(narrowRight, start);
            if (farTopIn) run(farTop, start, colour, count);
            if (farBottomIn) run(farBottom, start, colour, count);
        }
    }

    static constexpr DiscRoutineTable routines{
        &plotCoverage,      &drawCentre,         &drawCorners,      &drawSpans,
        &drawCentreClipped, &drawCornersClipped, &drawSpansClipped,
    };
};

}  // namespace vellica
