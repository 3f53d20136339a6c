// fillRect: clipping, the mode-to-filler choice, and random rectangles against a plain
// pixel-by-pixel reference.
#include "canvas/fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "blend_formula.h"
#include "canvas/canvas.h"
#include "canvas_fixture.h"
#include "raster/kernels.h"

using namespace vellica;
using FillTest = vellica::testing::CanvasFixture;
using vellica::testing::formulaPixel;

namespace {

// The whole canvas, canvas coordinates, row-major.
std::vector<std::uint32_t> snapshot(std::int32_t width, std::int32_t height) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x)
            out.push_back(vellica::testing::CanvasFixture::at(x, y));
    }
    return out;
}

}  // namespace

// Adding grey 0x64 per channel to 0xFF10A0F0 saturates each channel at 0xFF. So red 0x10 becomes
// 0x74, green 0xA0 and blue 0xF0 both clip to 0xFF, and alpha stays 0xFF. The four checks outside
// the rectangle confirm that both corners are inclusive.
TEST_F(FillTest, StatusBarAddsGreyAndKeepsAlpha) {
    begin(800, 600, 0xFF10A0F0);
    fillRect(468, 292, 799, 306, 0xFF646464, BlendAdd);
    EXPECT_EQ(at(468, 292), 0xFF74FFFFu);
    EXPECT_EQ(at(799, 306), 0xFF74FFFFu);
    EXPECT_EQ(at(467, 292), 0xFF10A0F0u);
    EXPECT_EQ(at(468, 291), 0xFF10A0F0u);
    EXPECT_EQ(at(468, 307), 0xFF10A0F0u);
    std::int32_t changed = 0;
    for (std::int32_t y = 0; y < 600; ++y)
        for (std::int32_t x = 0; x < 800; ++x) changed += at(x, y) != 0xFF10A0F0u;
    // The corners are inclusive, so the area is (799 - 468 + 1) x (306 - 292 + 1) = 332 x 15
    // pixels.
    EXPECT_EQ(changed, 332 * 15);
}

TEST_F(FillTest, ClippingAndModeTable) {
    struct Case {
        std::int32_t l, t, r, b;
        BlendMode mode;
        std::int32_t expectChanged;  // pixels changed on a 64 x 32 canvas
    } cases[] = {
        {10, 10, 5, 20, BlendCopy, 0},    // right < left: corners are not reordered
        {10, 20, 15, 10, BlendCopy, 0},   // bottom < top
        {-10, -10, 5, 5, BlendCopy, 36},  // clipped to (0, 0)-(5, 5)
        {64, 0, 70, 5, BlendCopy, 0},     // left beyond clipMaxX
        {7, 0, 7, 9, BlendAdd, 10},       // a column
        {0, 0, 63, 0, BlendCopy, 64},     // one row goes to the block filler
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, BlendCopy, 64 * 32},
        {0, 0, 1, 1, 0, 4},  // out-of-range modes copy
        {0, 0, 1, 1, 10, 4},
        {0, 0, 1, 1, -1, 4},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh canvas so that no clip or pixels carry over from the
        // previous case.
        resetCanvas();
        begin(64, 32, 0xFF000000);
        fillRect(c.l, c.t, c.r, c.b, 0xFF808080, c.mode);
        std::int32_t changed = 0;
        for (std::uint32_t p : snapshot(64, 32)) changed += p != 0xFF000000u;
        EXPECT_EQ(changed, c.expectChanged) << c.l << "," << c.t << "," << c.r << "," << c.b;
    }
}

TEST_F(FillTest, ColumnFillersEqualOnePixelWideBlocks) {
    std::mt19937 rng(3);
    // Block kernels are indexed by mode, and every mode from 1 through 9 is compared.
    for (BlendMode mode = 1; mode <= 9; ++mode) {
        std::vector<std::uint32_t> a(10), b(10);
        // The canvas column and the standalone buffer start from the same random pixels, so any
        // difference comes from the filler alone.
        for (std::size_t i = 0; i < 10; ++i) a[i] = b[i] = static_cast<std::uint32_t>(rng());
        Color colour = static_cast<std::uint32_t>(rng());
        resetCanvas();
        begin(64, 32, 0xFF000000);
        for (std::int32_t y = 0; y < 10; ++y) at(7, y) = a[std::size_t(y)];
        fillRect(7, 0, 7, 9, colour, mode);
        // The kernel runs on a block one pixel wide and ten high with a stride of 4, so its ten
        // rows are the consecutive elements of b.
        kernels().block[mode](b.data(), colour, 1, 10, 4);
        for (std::int32_t y = 0; y < 10; ++y) EXPECT_EQ(at(7, y), b[std::size_t(y)]) << mode;
    }
}

// Hand-computed results: a colour with alpha 0 leaves the destination unchanged. Opaque white over
// zero, and white multiplied by white, both give 0xFE per channel rather than 0xFF. A quarter of
// 0xFF gives 0x40 per channel.
TEST_F(FillTest, WorkedModeValues) {
    struct Case {
        BlendMode mode;
        Color dest, colour, expected;
    } cases[] = {
        {BlendAlpha, 0x12345678, 0x00FFFFFF, 0x12345678},
        {BlendAlpha, 0x00000000, 0xFFFFFFFF, 0xFEFEFEFE},
        {BlendMultiply, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},
        {BlendOneQuarter, 0x00000000, 0xFFFFFFFF, 0x40404040},
    };
    for (const Case& c : cases) {
        resetCanvas();
        begin(64, 32, c.dest);
        fillRect(3, 2, 7, 2, c.colour, c.mode);  // width 5: four in a group, one in the tail
        for (std::int32_t x = 3; x <= 7; ++x) EXPECT_EQ(at(x, 2), c.expected) << c.mode;
    }
}

// Random rectangles with coordinates anywhere in 32 bits, over a narrow clip in both memory
// orientations, against the per-pixel reference. Under the sanitizer preset this also proves that
// nothing is written outside the frame buffer.
TEST_F(FillTest, RandomRectanglesMatchReference) {
    std::mt19937 rng(99);
    // One draw in four is any 32-bit value. One in four lands within 3 of the clip extent (extent
    // - 3 to extent + 2). The other half spans -4 to extent + 3. With extent 36, for example, that
    // last range is -4 to 39.
    auto coordinate = [&](std::int32_t extent) -> std::int32_t {
        switch (rng() % 4) {
            case 0:
                return static_cast<std::int32_t>(rng());
            case 1:
                return extent - 3 + static_cast<std::int32_t>(rng() % 6);
            default:
                return static_cast<std::int32_t>(rng() % std::uint32_t(extent + 8)) - 4;
        }
    };
    for (std::int32_t bottomUp : {1, 0}) {
        resetCanvas();
        begin(48, 24, 0xFF336699, bottomUp);
        // These clips include a one-pixel clip and ones whose right edge is below the left.
        // Coordinates are drawn against whatever clipWidth and clipHeight canvasSetClip leaves.
        const Rect clips[] = {{-1, 0, 0, 0}, {5, 3, 40, 20}, {9, 9, 9, 9}, {30, 2, 10, 2}};
        for (const Rect& clip : clips) {
            canvasSetClip(clip.left, clip.top, clip.right, clip.bottom, 0, 1);
            for (int round = 0; round < 400; ++round) {
                // The reference is taken before each fill, so it also carries the results of all
                // earlier rounds.
                std::vector<std::uint32_t> expected = snapshot(48, 24);
                std::int32_t l = coordinate(canvas.clipWidth), r = coordinate(canvas.clipWidth);
                std::int32_t t = coordinate(canvas.clipHeight), b = coordinate(canvas.clipHeight);
                // The range is -1 to 10, so out-of-range modes at both ends are exercised.
                BlendMode mode = static_cast<BlendMode>(rng() % 12) - 1;
                Color colour = static_cast<std::uint32_t>(rng());
                // The reference clips in 64 bits, so no comparison or step overflows when l or r
                // sits near the 32-bit limits.
                std::int64_t cl = std::max<std::int64_t>(l, 0),
                             cr = std::min<std::int64_t>(r, canvas.clipMaxX);
                std::int64_t ct = std::max<std::int64_t>(t, 0),
                             cb = std::min<std::int64_t>(b, canvas.clipMaxY);
                for (std::int64_t y = ct; y <= cb; ++y) {
                    for (std::int64_t x = cl; x <= cr; ++x) {
                        // Clip-relative x and y are shifted by the clip origin into the
                        // 48-pixel-wide, row-major canvas snapshot.
                        std::size_t i =
                            std::size_t(canvas.clipTop + y) * 48 + std::size_t(canvas.clipLeft + x);
                        expected[i] = formulaPixel(mode, expected[i], colour);
                    }
                }
                fillRect(l, t, r, b, colour, mode);
                // ASSERT stops at the first mismatch, since every later round would differ as
                // well.
                ASSERT_EQ(snapshot(48, 24), expected)
                    << "rect " << l << "," << t << "," << r << "," << b << " mode " << mode;
            }
        }
    }
}
