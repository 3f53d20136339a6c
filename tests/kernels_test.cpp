// Blend arithmetic and every kernel set: the scalar reference against the formulas, and every
// vector set against the scalar reference, bit for bit.
#include "raster/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blend_formula.h"
#include "raster/blend.h"
#include "raster/blend_ops.h"

using namespace vellica;
using vellica::testing::formula;
using vellica::testing::formulaPixel;

namespace {

// Every random value in these tests comes from one generator in call order, so a given seed always
// replays the same colours, directions and offsets.
std::uint32_t next(std::mt19937& rng) {
    return static_cast<std::uint32_t>(rng());
}

// Alphas that sit on the arithmetic's edges, mixed into random colours.
std::uint32_t randomColour(std::mt19937& rng) {
    static const std::uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
    std::uint32_t c = next(rng);
    // On an odd draw the alpha byte is replaced by one of the six edge alphas and the colour bytes
    // are kept; otherwise the alpha is whatever the random word holds.
    if (next(rng) % 2) c = (c & 0x00FFFFFFu) | (alphas[next(rng) % 6] << 24);
    return c;
}

// Pixels under test with 8 guard pixels on each side; index 0 of the area is 32-byte aligned, so
// an offset chooses the start alignment. Copies keep that alignment.
struct Buffer {
    // Holds count + 32 pixels: up to 7 pixels of padding to reach 32-byte alignment, 8 guards
    // before and 8 after, with room to spare.
    std::vector<std::uint32_t> storage;
    // Points at pixel 0 of the area. The guards are base[-8..-1] and base[pixels..pixels+7].
    std::uint32_t* base;
    std::size_t pixels;
    // Guards are filled with random colours like the area. Both copies then start equal, so a
    // stray write into a guard by one kernel shows up in the window comparison.
    Buffer(std::size_t count, std::mt19937& rng) : storage(count + 32), pixels(count) {
        place();
        for (std::size_t i = 0; i < pixels + 16; ++i)
            base[std::ptrdiff_t(i) - 8] = randomColour(rng);
    }
    // The default copy would keep a base pointing into the other buffer's storage, so placement is
    // recomputed for this storage and only the window is copied.
    Buffer(const Buffer& other) : storage(other.storage.size()), pixels(other.pixels) {
        place();
        // Copies (pixels + 16) * 4 bytes: the area plus both guard bands. The alignment padding is
        // not copied and is never compared.
        std::memcpy(base - 8, other.base - 8, (pixels + 16) * 4);
    }
    void place() {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        // Skips ahead to the next 32-byte boundary, then past the 8 guards. For example, if data
        // sits at 20 mod 32, (32 - 20) % 32 = 12 bytes = 3 pixels, so base = data + 11, which
        // lands 44 bytes later at 64 mod 32 = 0. An already aligned address gives (32 - 0) % 32 =
        // 0, so base = data + 8.
        base = storage.data() + ((32 - address % 32) % 32) / 4 + 8;
    }
    // Returns pixels + 16 values, guards included, so comparisons also catch writes just outside
    // the area.
    std::vector<std::uint32_t> window() const { return {base - 8, base + pixels + 8}; }
};

}  // namespace

// Checks the scalar block fillers, not the vector sets, against the formula. Each destination d is
// a grey with d in all four bytes, so one 256-wide row covers every destination channel value for
// one source grey and alpha.
TEST(BlendFormula, ScalarReferenceMatchesFormulasOnEveryChannelValue) {
    const KernelSet& k = scalarKernels();
    std::uint32_t row[256];
    for (int mode = 1; mode <= 9; ++mode) {
        for (unsigned s = 0; s < 256; ++s) {
            for (unsigned a : {0u, 1u, 127u, 128u, 200u, 254u, 255u}) {
                std::uint32_t colour = (a << 24) | (s << 16) | (s << 8) | s;
                // Rebuilt on every pass because the filler overwrites the row in place.
                for (unsigned d = 0; d < 256; ++d) row[d] = d * 0x01010101u;
                // Width 256 and height 1, so the row step of 0 is never used.
                k.block[mode](row, colour, 256, 1, 0);
                for (unsigned d = 0; d < 256; ++d) {
                    ASSERT_EQ(row[d], formulaPixel(mode, d * 0x01010101u, colour))
                        << "mode " << mode << " d " << d << " s " << s << " a " << a;
                }
            }
        }
    }
}

TEST(BlendFormula, WorkedValues) {
    struct Case {
        int mode;
        // A row in the table below gives the destination, the source colour and the expected pixel
        // for one mode.
        std::uint32_t d, s, expected;
    } cases[] = {
        {2, 0x12345678, 0x00FFFFFF, 0x12345678},  // alpha 0 leaves the destination
        {2, 0x00000000, 0xFFFFFFFF, 0xFEFEFEFE},  // weight 256, not 255
        {2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {3, 0x90909090, 0x80808080, 0xFFFFFFFF},
        {4, 0x80808080, 0x90909090, 0x00000000}, {5, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},
        {6, 0x00000000, 0x01010101, 0x01010101}, {7, 0x00000000, 0xFFFFFFFF, 0xC0C0C0C0},
        {8, 0x00000000, 0xFFFFFFFF, 0x40404040}, {9, 0x10F010F0, 0x20E020E0, 0x20F020F0},
        {0, 0x11111111, 0x22222222, 0x22222222},  // out-of-range modes copy
    };
    // Walks the whole sets array and skips null slots, so every set present is held to the same
    // hand-worked values.
    for (const KernelSet* set : availableKernelSets().sets) {
        if (set == nullptr) continue;
        for (const Case& c : cases) {
            std::uint32_t pixel = c.d;
            // Case mode 3: each byte 0x90 + 0x80 = 0x110 is expected as 0xFF, so the sum is held
            // at 255. Case mode 9: 0x10 vs 0x20 and 0xF0 vs 0xE0 expect 0x20 and 0xF0, the larger
            // byte.
            set->block[c.mode](&pixel, c.s, 1, 1, 0);
            EXPECT_EQ(pixel, c.expected) << set->isa << " mode " << c.mode;
        }
    }
}

TEST(BlendFormula, LerpColorMatchesFormula) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        // The % 257 puts k in 0..256, so both end weights are exercised.
        std::uint32_t d = next(rng), s = next(rng), k = next(rng) % 257;
        std::uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            unsigned dc = (d >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
            // The largest value is 255 * 256 >> 8 = 255, so no byte carries into its neighbour.
            // Example: d = 0, s = 0xFF, k = 255 gives 255 * 255 >> 8 = 254 = 0xFE, matching the
            // check below.
            expected |= ((dc * (256 - k) + sc * k) >> 8) << shift;
        }
        ASSERT_EQ(lerpColor(d, s, k), expected) << std::hex << d << " " << s << " " << k;
    }
    EXPECT_EQ(lerpColor(0x12345678, 0xFFFFFFFF, 0), 0x12345678u);
    EXPECT_EQ(lerpColor(0x00000000, 0xFFFFFFFF, 255), 0xFEFEFEFEu);
    std::uint32_t pixel = 0x00000000;
    // Blends in place with weight 128: 255 * 128 >> 8 = 127, hence 0x7F in each byte.
    lerpPixel(&pixel, 0xFFFFFFFF, 128);
    EXPECT_EQ(pixel, 0x7F7F7F7Fu);
}

// Every vector set, every family and mode, against the scalar set: random colours and
// destinations, widths 0..40 and larger, every start alignment, both row directions.
class KernelSets : public ::testing::TestWithParam<int> {
  protected:
    // Parameters start at 1, so entry 0 of the list is never compared with itself. It returns null
    // when the running processor offers fewer sets than the index.
    const KernelSet* set() {
        KernelSetList list = availableKernelSets();
        if (GetParam() >= list.count) return nullptr;
        return list.sets[GetParam()];
    }
};

TEST_P(KernelSets, BlockFillersMatchScalar) {
    const KernelSet* k = set();
    if (k == nullptr) GTEST_SKIP() << "processor lacks this set";
    // The seed differs per set so each one sees its own data, while every run stays repeatable.
    std::mt19937 rng(11 + GetParam());
    const std::int32_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 27, 28, 31, 33, 40, 63, 129};
    for (int mode = 0; mode <= 10; ++mode) {
        for (std::int32_t width : widths) {
            for (int offset = 0; offset < 8; ++offset) {
                // A stride of 160 pixels exceeds the widest case of 129 plus offset 7 = 136, so
                // rows never overlap and the gap pixels between them are checked too.
                const std::int32_t height = 3, stride = 160;
                Buffer a(stride * height, rng);
                // A copy, so both kernels start from identical pixels and guards.
                Buffer b = a;
                bool upward = next(rng) % 2;
                // The step is in bytes, 4 per pixel. A negative step walks the rows from the last
                // one upward.
                std::int32_t step = (upward ? -4 : 4) * stride;
                // Upward runs start at row 2 (pixel 320), so rows 2, 1 and 0 all stay inside the
                // buffer.
                std::size_t firstRow = upward ? std::size_t(height - 1) * stride : 0;
                std::uint32_t colour = randomColour(rng);
                // Modes 0 and 10 are mapped to 1, so those passes run mode 1 again on fresh random
                // data.
                int m = mode >= 1 && mode <= 9 ? mode : 1;
                scalarKernels().block[m](a.base + firstRow + offset, colour, width, height, step);
                k->block[m](b.base + firstRow + offset, colour, width, height, step);
                // Compares the whole window: the filled rectangle, the gaps between rows and the
                // guards.
                ASSERT_EQ(a.window(), b.window())
                    << k->isa << " mode " << mode << " width " << width << " offset " << offset;
            }
        }
    }
}

TEST_P(KernelSets, ColumnFillersMatchScalar) {
    const KernelSet* k = set();
    if (k == nullptr) GTEST_SKIP() << "processor lacks this set";
    std::mt19937 rng(23 + GetParam());
    for (int mode = 1; mode <= 9; ++mode) {
        for (std::int32_t count : {1, 2, 5, 17}) {
            Buffer a(64 * 20, rng);
            Buffer b = a;
            std::uint32_t colour = randomColour(rng);
            // The step of 256 bytes is 64 pixels. With count 17 the last row starts at pixel 3 +
            // 16 * 64 = 1027, inside the 1280-pixel buffer.
            scalarKernels().column[mode](a.base + 3, colour, count, 64 * 4);
            k->column[mode](b.base + 3, colour, count, 64 * 4);
            ASSERT_EQ(a.window(), b.window()) << k->isa << " mode " << mode << " count " << count;
        }
    }
}

TEST_P(KernelSets, RunsMatchScalarInShortAndAlignedForms) {
    const KernelSet* k = set();
    if (k == nullptr) GTEST_SKIP() << "processor lacks this set";
    std::mt19937 rng(37 + GetParam());
    for (int mode = 1; mode <= 5; ++mode) {
        // Counts run 0..44 one by one, then 45, 82, 119, 156, 193, 230 and 267. The next step,
        // 304, exceeds 300. Count 0 must leave every pixel untouched.
        for (std::int32_t count = 0; count <= 300; count += count < 45 ? 1 : 37) {
            for (int offset = 0; offset < 8; ++offset) {
                Buffer a(512, rng);
                Buffer b = a;
                std::uint32_t colour = randomColour(rng);
                scalarKernels().run[mode](a.base + offset, colour, count);
                k->run[mode](b.base + offset, colour, count);
                ASSERT_EQ(a.window(), b.window())
                    << k->isa << " mode " << mode << " count " << count << " offset " << offset;
            }
        }
    }
}

// Sets the alpha byte of random runs of 1 to 20 source pixels, 1 to 12 pixels apart, to 0 or 255
// (chosen per run), keeping the colour bytes: fully transparent and fully opaque stretches that
// start and end anywhere relative to the vector groups and the row's tail, so the short cuts for
// such groups are checked at their edges.
void punchUniformAlphaRuns(Buffer& source, std::mt19937& rng) {
    // The first run starts 0..11 pixels in.
    std::size_t i = next(rng) % 12;
    while (i < source.pixels) {
        // Clamped so the last run stops at the end of the area and never touches the guards.
        std::size_t end = std::min(source.pixels, i + 1 + next(rng) % 20);
        std::uint32_t alpha = next(rng) % 2 ? 0xFF000000u : 0;
        for (; i < end; ++i) source.base[i] = (source.base[i] & 0x00FFFFFFu) | alpha;
        // The gap of 1 to 12 pixels keeps the source's original random alpha.
        i += 1 + next(rng) % 12;
    }
}

// Row blitters: every width 1..40 and some larger, source and destination alignments chosen
// independently, several rows with a source row length longer than the width, both directions;
// half the cases with transparent and opaque stretches in the source.
TEST_P(KernelSets, RowBlittersMatchScalar) {
    const KernelSet* k = set();
    if (k == nullptr) GTEST_SKIP() << "processor lacks this set";
    std::mt19937 rng(51 + GetParam());
    for (int mode = 1; mode <= 9; ++mode) {
        // Widths are 1..40 and then 64; the next value, 88, exceeds 70.
        for (std::int32_t width = 1; width <= 70; width += width < 40 ? 1 : 24) {
            for (int offset = 0; offset < 8; ++offset) {
                for (bool uniformRuns : {false, true}) {
                    // The stride of 128 covers width 64 plus offset 7. The source row is 5 pixels
                    // longer than the width, so a blitter that steps the source by width instead
                    // of sourceRow reads the wrong pixels.
                    const std::int32_t height = 3, stride = 128, sourceRow = width + 5;
                    // The furthest pixel read is 7 + 2 * sourceRow + width - 1 = 3 * sourceRow +
                    // 1, so the extra 8 pixels keep every shifted start inside the area.
                    Buffer source(std::size_t(sourceRow * height + 8), rng);
                    if (uniformRuns) punchUniformAlphaRuns(source, rng);
                    Buffer a(std::size_t(stride * height), rng);
                    Buffer b = a;
                    bool upward = next(rng) % 2;
                    std::int32_t step = (upward ? -4 : 4) * stride;
                    std::size_t firstRow = upward ? std::size_t(height - 1) * stride : 0;
                    // The source start shift of 0..7 is drawn apart from the destination offset,
                    // so source and destination alignments vary independently. Both kernels read
                    // the same pointer.
                    const std::uint32_t* from = source.base + next(rng) % 8;
                    scalarKernels().blitRows[mode](a.base + firstRow + offset, from, sourceRow,
                                                   width, height, step);
                    k->blitRows[mode](b.base + firstRow + offset, from, sourceRow, width, height,
                                      step);
                    ASSERT_EQ(a.window(), b.window())
                        << k->isa << " mode " << mode << " width " << width << " offset " << offset
                        << (uniformRuns ? " with uniform alpha runs" : "");
                }
            }
        }
    }
}

// Sets the processor lacks are skipped rather than failed.
INSTANTIATE_TEST_SUITE_P(AllSets, KernelSets, ::testing::Values(1, 2, 3), [](const auto& p) {
    return std::string(p.param == 1 ? "Sse2" : p.param == 2 ? "Avx2" : "Avx512bw");
});

// The scalar blitters are the reference the vector sets are held to, so they are held to the
// formulas themselves: every mode over random pixels, and alpha blending over every combination
// of destination byte, source byte and alpha.
TEST(Blitters, ScalarBlittersAreTheFormulaWithEachPixelsOwnAlpha) {
    std::mt19937 rng(77);
    for (int mode = 1; mode <= 9; ++mode) {
        std::vector<std::uint32_t> source(4096), dest(4096), expected(4096);
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = randomColour(rng);
            dest[i] = next(rng);
            expected[i] = formulaPixel(mode, dest[i], source[i]);
        }
        // A 64 by 64 blit with source row 64 and a step of 256 bytes lays the destination rows end
        // to end, so destination i receives source i, just as expected[i] was computed.
        scalarKernels().blitRows[mode](dest.data(), source.data(), 64, 64, 64, 64 * 4);
        ASSERT_EQ(dest, expected) << "mode " << mode;
    }
    std::uint32_t source[256], dest[256];
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned s = 0; s < 256; ++s) {
            for (unsigned d = 0; d < 256; ++d) {
                source[d] = (a << 24) | (s * 0x010101u);
                dest[d] = d * 0x01010101u;
            }
            // One 256-pixel row with height 1 and step 0. Over all a and s this is 65536 calls,
            // each checking 256 pixels.
            scalarKernels().blitRows[BlendAlpha](dest, source, 256, 256, 1, 0);
            for (unsigned d = 0; d < 256; ++d) {
                ASSERT_EQ(dest[d], formulaPixel(2, d * 0x01010101u, source[d]))
                    << "a " << a << " s " << s << " d " << d;
            }
        }
    }
    std::uint32_t d = 0x12345678, s = 0x00FFFFFF;
    // Goes through kernels(), the dispatched set, so the same two alpha edges are checked in
    // whichever set is in use.
    kernels().blitRows[BlendAlpha](&d, &s, 1, 1, 1, 0);
    EXPECT_EQ(d, 0x12345678u);
    d = 0;
    s = 0xFFFFFFFF;
    kernels().blitRows[BlendAlpha](&d, &s, 1, 1, 1, 0);
    EXPECT_EQ(d, 0xFEFEFEFEu);
}

// The set in use is one the processor runs, the widest of them unless VELLICA_KERNELS caps it,
// and a cap never picks a set wider than itself.
TEST(KernelDispatch, PicksTheWidestSupportedSetUnderTheCap) {
    // rank maps a set's isa name to 0..3 and any other name to -1. supported compares by address
    // against the first count entries only.
    KernelSetList list = availableKernelSets();
    auto rank = [](const KernelSet& k) {
        const std::string names[] = {"scalar", "sse2", "avx2", "avx512bw"};
        for (int i = 0; i < 4; ++i)
            if (names[i] == k.isa) return i;
        return -1;
    };
    auto supported = [&](const KernelSet& k) {
        for (int i = 0; i < list.count; ++i)
            if (list.sets[i] == &k) return true;
        return false;
    };
#if defined(VELLICA_X86_KERNELS) && defined(__GNUC__)
    // Must run before __builtin_cpu_supports gives reliable answers.
    __builtin_cpu_init();
    // An x86 build counts SSE2 as always present, so the widest set is at least 1 there. Other
    // builds can offer only the scalar set.
    const int widest = !__builtin_cpu_supports("avx2")       ? 1
                       : !__builtin_cpu_supports("avx512bw") ? 2
                                                             : 3;
#else
    const int widest = 0;
#endif
    // The last entry of the list is expected to be the widest set the processor runs.
    EXPECT_EQ(rank(*list.sets[list.count - 1]), widest);
    struct Case {
        const char* cap;
        int expected;
    } cases[] = {{nullptr, widest},
                 {"", widest},
                 {"avx1024", widest},
                 {"scalar", 0},
                 {"sse2", std::min(1, widest)},
                 {"avx2", std::min(2, widest)},
                 {"avx512bw", std::min(3, widest)}};
    // A null cap, an empty cap or an unknown name all mean no cap. A named cap gives the smaller
    // of its own rank and the widest supported rank.
    for (const Case& c : cases) {
        const KernelSet& chosen = chooseKernelSet(c.cap);
        EXPECT_TRUE(supported(chosen)) << (c.cap ? c.cap : "null");
        EXPECT_EQ(rank(chosen), c.expected) << (c.cap ? c.cap : "null");
    }
    // The scalar cap returns the very same object, not an equal copy.
    EXPECT_EQ(&chooseKernelSet("scalar"), &scalarKernels());
    // The set in use follows the environment this process started with (ctest runs the golden
    // frame under each cap).
    EXPECT_EQ(&kernels(), &chooseKernelSet(std::getenv("VELLICA_KERNELS")));
}

TEST(KernelDispatch, ModeSlotsFallBackToCopy) {
    struct Case {
        BlendMode mode;
        int slots;
        int expected;
    } cases[] = {{BlendCopy, blendModeSlots, BlendCopy},
                 {BlendAlpha, blendModeSlots, BlendAlpha},
                 {BlendLighten, blendModeSlots, BlendLighten},
                 {0, blendModeSlots, BlendCopy},
                 {-1, blendModeSlots, BlendCopy},
                 {10, blendModeSlots, BlendCopy},
                 {INT32_MIN, blendModeSlots, BlendCopy},
                 {BlendMultiply, runModeSlots, BlendMultiply},
                 {BlendAverage, runModeSlots, BlendCopy},
                 {BlendLighten, runModeSlots, BlendCopy}};
    // Any value outside a family's slots maps to BlendCopy, including 0, negatives and INT32_MIN,
    // whose negation overflows. BlendAverage and BlendLighten fall back to copy in the run family.
    for (const Case& c : cases) {
        EXPECT_EQ(kernelSlot(c.mode, c.slots), c.expected) << c.mode << " of " << c.slots;
    }
    // Slot 0 holds each family's copy routine, in every set.
    KernelSetList list = availableKernelSets();
    for (int i = 0; i < list.count; ++i) {
        const KernelSet& k = *list.sets[i];
        // Slots are compared as function pointers, so mode 0 copies even when a caller indexes the
        // table without kernelSlot.
        EXPECT_EQ(k.block[0], k.block[BlendCopy]) << k.isa;
        EXPECT_EQ(k.column[0], k.column[BlendCopy]) << k.isa;
        EXPECT_EQ(k.run[0], k.run[BlendCopy]) << k.isa;
        EXPECT_EQ(k.blitRows[0], k.blitRows[BlendCopy]) << k.isa;
    }
}

// Tests kernels(), the set in use, directly against the formula rather than against the scalar
// set.
TEST(Runs, WriteExactlyCountPixelsByFormula) {
    std::mt19937 rng(5);
    for (int mode = 1; mode <= 5; ++mode) {
        for (std::int32_t count : {0, 1, 3, 27, 28, 29, 100}) {
            for (int offset = 0; offset < 4; ++offset) {
                Buffer a(256, rng);
                std::vector<std::uint32_t> before = a.window();
                // The window starts 8 guard pixels before base, so pixel 0 of the area is index 8.
                std::size_t start = 8 + std::size_t(offset);
                std::uint32_t colour = randomColour(rng);
                kernels().run[mode](a.base + offset, colour, count);
                std::vector<std::uint32_t> after = a.window();
                for (std::size_t i = 0; i < after.size(); ++i) {
                    // Everything outside the run, guards included, must be unchanged. For count 0
                    // nothing is inside.
                    bool inside = i >= start && i < start + std::size_t(count);
                    std::uint32_t expected =
                        inside ? formulaPixel(mode, before[i], colour) : before[i];
                    ASSERT_EQ(after[i], expected) << "mode " << mode << " count " << count;
                }
            }
        }
    }
}
