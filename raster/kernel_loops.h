// The loop shapes, written once and instantiated per instruction set I and blend operation Op:
// a body of whole vectors, then a tail that applies the same operation to fewer pixels.
#pragma once

#include <cstdint>

#include "raster/blend_ops.h"
#include "raster/kernels.h"

namespace vellica::loops {

// Sources of the s operand: one colour for every pixel (fills, runs), or a row of pixels that
// advances with the destination (sprite blitters).
// `varies` says whether the source can change from one vector to the next; a source that cannot is
// tested once per call for what the operation keeps (Op::keeps), a row source once per vector.
template <class I>
struct SplatSource {
    static constexpr bool varies = false;
    typename I::V s;
    explicit SplatSource(Color colour) : s(I::splat(colour)) {}
    typename I::V whole() const { return s; }
    typename I::V part(int) const { return s; }
    void advance(std::int32_t) {}
};

template <class I>
struct RowSource {
    static constexpr bool varies = true;
    const std::uint32_t* p;
    typename I::V whole() const { return I::loadUnaligned(p); }
    typename I::V part(int w) const { return I::loadPart(p, w); }
    void advance(std::int32_t n) { p += n; }
};

// Applies Op to n pixels at p, n < I::lanes, by halving widths: lanes/2, ..., 2, 1.
template <class I, class Op, class Source>
inline std::uint32_t* tail(std::uint32_t* p, std::int32_t n, Source& src) {
    // Unrolled, so that every width is a constant: a few bit tests per row, no loop.
#pragma GCC unroll 8
    for (int w = I::lanes / 2; w >= 1; w /= 2) {
        if (n & w) {
            typename I::V s = src.part(w);
            if (!Source::varies || !Op::template keeps<I>(s)) {
                I::storePart(p, I::template apply<Op>(I::loadPart(p, w), s), w);
            }
            p += w;
            src.advance(w);
        }
    }
    return p;
}

// Whole vectors with unaligned accesses, then the tail. A vector of source pixels that the
// operation keeps (fully transparent ones under alpha blending) leaves the canvas untouched.
template <class I, class Op, class Source>
inline std::uint32_t* unalignedSpan(std::uint32_t* p, std::int32_t n, Source& src) {
    for (; n >= I::lanes; n -= I::lanes, p += I::lanes) {
        typename I::V s = src.whole();
        if (!Source::varies || !Op::template keeps<I>(s)) {
            I::storeUnaligned(p, I::template apply<Op>(I::loadUnaligned(p), s));
        }
        src.advance(I::lanes);
    }
    return tail<I, Op>(p, n, src);
}

// Block filler: `height` rows of `width` pixels, rows `rowStep` bytes apart (negative for a
// bottom-up buffer). Unaligned accesses, so any left edge is fine.
template <class I, class Op>
void block(std::uint32_t* first, Color colour, std::int32_t width, std::int32_t height,
           std::int32_t rowStep) {
    SplatSource<I> src(colour);
    if (Op::template keeps<I>(src.whole())) return;
    char* row = reinterpret_cast<char*>(first);
    do {
        unalignedSpan<I, Op>(reinterpret_cast<std::uint32_t*>(row), width, src);
        row += rowStep;
    } while (--height > 0);
}

// Column filler: one pixel per row, `count` rows `step` bytes apart.
template <class I, class Op>
void column(std::uint32_t* first, Color colour, std::int32_t count, std::int32_t step) {
    SplatSource<I> src(colour);
    if (Op::template keeps<I>(src.whole())) return;
    char* at = reinterpret_cast<char*>(first);
    do {
        auto* p = reinterpret_cast<std::uint32_t*>(at);
        I::storePart(p, I::template apply<Op>(I::loadPart(p, 1), src.part(1)), 1);
        at += step;
    } while (--count > 0);
}

// Runs up to this length take the short form.
constexpr std::int32_t shortRunLimit = 27;

// Run routine. Short form: whole vectors unaligned, then the tail. Long form: single pixels and
// pairs until the address is vector-aligned, then blocks of four aligned vectors, then what is
// left by halving widths (2 vectors, 1 vector, lanes/2, ..., 1 pixel).
template <class I, class Op>
void run(std::uint32_t* p, Color colour, std::int32_t count) {
    SplatSource<I> src(colour);
    const typename I::V s = src.whole();
    if (Op::template keeps<I>(s)) return;
    if (count <= shortRunLimit) {
        if (count > 0) unalignedSpan<I, Op>(p, count, src);
        return;
    }
    constexpr std::uintptr_t vectorBytes = sizeof(typename I::V);
    for (int w = 1; w < I::lanes; w *= 2) {
        if (reinterpret_cast<std::uintptr_t>(p) & (std::uintptr_t(w) * 4) & (vectorBytes - 1)) {
            I::storePart(p, I::template apply<Op>(I::loadPart(p, w), s), w);
            p += w;
            count -= w;
        }
    }
    for (; count >= 4 * I::lanes; count -= 4 * I::lanes, p += 4 * I::lanes) {
        I::store(p, I::template apply<Op>(I::load(p), s));
        I::store(p + I::lanes, I::template apply<Op>(I::load(p + I::lanes), s));
        I::store(p + 2 * I::lanes, I::template apply<Op>(I::load(p + 2 * I::lanes), s));
        I::store(p + 3 * I::lanes, I::template apply<Op>(I::load(p + 3 * I::lanes), s));
    }
    if (count & (2 * I::lanes)) {
        I::store(p, I::template apply<Op>(I::load(p), s));
        I::store(p + I::lanes, I::template apply<Op>(I::load(p + I::lanes), s));
        p += 2 * I::lanes;
    }
    if (count & I::lanes) {
        I::store(p, I::template apply<Op>(I::load(p), s));
        p += I::lanes;
    }
    tail<I, Op>(p, count & (I::lanes - 1), src);
}

// Row blitter: `height` rows of `width` source pixels, source rows `sourceRowLength` pixels apart,
// destination rows `rowStep` bytes apart; each pixel combined with the canvas by Op.
template <class I, class Op>
void blitRows(std::uint32_t* destination, const std::uint32_t* source, std::int32_t sourceRowLength,
              std::int32_t width, std::int32_t height, std::int32_t rowStep) {
    char* row = reinterpret_cast<char*>(destination);
    do {
        RowSource<I> src{source};
        unalignedSpan<I, Op>(reinterpret_cast<std::uint32_t*>(row), width, src);
        row += rowStep;
        source += sourceRowLength;
    } while (--height > 0);
}

// The routines under their own names, one instantiation each; the tables below list them in mode
// order. The column filler of mode 1 is fillRect's plain store loop.
// clang-format off
template <class I> constexpr BlockFn fillBlock = &block<I, ops::Copy>;
template <class I> constexpr BlockFn alphaBlock = &block<I, ops::Alpha>;
template <class I> constexpr BlockFn addBlock = &block<I, ops::Add>;
template <class I> constexpr BlockFn subtractBlock = &block<I, ops::Subtract>;
template <class I> constexpr BlockFn multiplyBlock = &block<I, ops::Multiply>;
template <class I> constexpr BlockFn averageBlock = &block<I, ops::Average>;
template <class I> constexpr BlockFn threeQuartersBlock = &block<I, ops::ThreeQuarters>;
template <class I> constexpr BlockFn oneQuarterBlock = &block<I, ops::OneQuarter>;
template <class I> constexpr BlockFn lightenBlock = &block<I, ops::Lighten>;

template <class I> constexpr ColumnFn copyColumn = &column<I, ops::Copy>;
template <class I> constexpr ColumnFn alphaColumn = &column<I, ops::Alpha>;
template <class I> constexpr ColumnFn addColumn = &column<I, ops::Add>;
template <class I> constexpr ColumnFn subtractColumn = &column<I, ops::Subtract>;
template <class I> constexpr ColumnFn multiplyColumn = &column<I, ops::Multiply>;
template <class I> constexpr ColumnFn averageColumn = &column<I, ops::Average>;
template <class I> constexpr ColumnFn threeQuartersColumn = &column<I, ops::ThreeQuarters>;
template <class I> constexpr ColumnFn oneQuarterColumn = &column<I, ops::OneQuarter>;
template <class I> constexpr ColumnFn lightenColumn = &column<I, ops::Lighten>;

template <class I> constexpr RunFn fillRun = &run<I, ops::Copy>;
template <class I> constexpr RunFn alphaRun = &run<I, ops::Alpha>;
template <class I> constexpr RunFn addRun = &run<I, ops::Add>;
template <class I> constexpr RunFn subtractRun = &run<I, ops::Subtract>;
template <class I> constexpr RunFn multiplyRun = &run<I, ops::Multiply>;

template <class I> constexpr BlitFn BlitCopyRows = &blitRows<I, ops::Copy>;
template <class I> constexpr BlitFn BlitAlphaRows = &blitRows<I, ops::Alpha>;
template <class I> constexpr BlitFn BlitAddRows = &blitRows<I, ops::Add>;
template <class I> constexpr BlitFn BlitSubtractRows = &blitRows<I, ops::Subtract>;
template <class I> constexpr BlitFn BlitMultiplyRows = &blitRows<I, ops::Multiply>;
template <class I> constexpr BlitFn BlitAverageRows = &blitRows<I, ops::Average>;
template <class I> constexpr BlitFn BlitThreeQuartersRows = &blitRows<I, ops::ThreeQuarters>;
template <class I> constexpr BlitFn BlitOneQuarterRows = &blitRows<I, ops::OneQuarter>;
template <class I> constexpr BlitFn BlitLightenRows = &blitRows<I, ops::Lighten>;
// clang-format on

// The whole table for one instruction set, indexed by blend mode; slot 0 repeats the copy routine.
template <class I>
constexpr KernelSet makeKernelSet() {
    return KernelSet{
        .isa = I::name,
        .block = {fillBlock<I>, fillBlock<I>, alphaBlock<I>, addBlock<I>, subtractBlock<I>,
                  multiplyBlock<I>, averageBlock<I>, threeQuartersBlock<I>, oneQuarterBlock<I>,
                  lightenBlock<I>},
        .column = {copyColumn<I>, copyColumn<I>, alphaColumn<I>, addColumn<I>, subtractColumn<I>,
                   multiplyColumn<I>, averageColumn<I>, threeQuartersColumn<I>, oneQuarterColumn<I>,
                   lightenColumn<I>},
        .run = {fillRun<I>, fillRun<I>, alphaRun<I>, addRun<I>, subtractRun<I>, multiplyRun<I>},
        .blitRows = {BlitCopyRows<I>, BlitCopyRows<I>, BlitAlphaRows<I>, BlitAddRows<I>,
                     BlitSubtractRows<I>, BlitMultiplyRows<I>, BlitAverageRows<I>,
                     BlitThreeQuartersRows<I>, BlitOneQuarterRows<I>, BlitLightenRows<I>},
    };
}

// The table's order is the blend modes' order.
static_assert(BlendLighten == blendModeSlots - 1 && BlendMultiply == runModeSlots - 1);

}  // namespace vellica::loops
