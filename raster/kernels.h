// The kernel table: every loop routine of every family and mode, for one instruction set.
#pragma once

#include <cstdint>

#include "raster/blend.h"

namespace vellica {

// (first pixel, colour, width >= 1, height >= 1, row step in bytes)
using BlockFn = void (*)(std::uint32_t*, Color, std::int32_t, std::int32_t, std::int32_t);
// (first pixel, colour, count >= 1, step in bytes)
using ColumnFn = void (*)(std::uint32_t*, Color, std::int32_t, std::int32_t);
// (first pixel, colour, count >= 0)
using RunFn = void (*)(std::uint32_t*, Color, std::int32_t);
// (destination, source, source row length in pixels, width >= 1, height >= 1, destination row
// step in bytes)
using BlitFn = void (*)(std::uint32_t*, const std::uint32_t*, std::int32_t, std::int32_t,
                        std::int32_t, std::int32_t);

// Slots of the per-family tables: a family's routine for mode m sits at index m. Slot 0 and the
// slots of modes a family does not know hold its copy routine, so every index up to the family's
// size is safe; kernelSlot maps any mode value to one.
constexpr int blendModeSlots = 10;  // modes 1..9 and slot 0
constexpr int runModeSlots = 6;     // modes 1..5 and slot 0

// The slot of `mode` in a table of `slots` entries: the mode itself when it names one of the
// table's blending routines (2..slots-1), BlendCopy for every other value.
constexpr int kernelSlot(BlendMode mode, int slots = blendModeSlots) {
    return mode >= BlendAlpha && mode < slots ? int(mode) : int(BlendCopy);
}

struct KernelSet {
    const char* isa;
    BlockFn block[blendModeSlots];    // block fillers: fillBlock, alphaBlock, ...
    ColumnFn column[blendModeSlots];  // column fillers: fillRect's single-column loops
    RunFn run[runModeSlots];          // run routines of the disc families: fillRun, ...
    BlitFn blitRows[blendModeSlots];  // sprite row blitters: BlitCopyRows, ...
};

// The set in use: chosen once, on first use, by chooseKernelSet(getenv("VELLICA_KERNELS")).
const KernelSet& kernels();

// The widest set this processor runs that is no wider than `cap` ("scalar", "sse2", "avx2",
// "avx512bw"); the widest of all when cap is null or names no set. So VELLICA_KERNELS=sse2 gives
// SSE2 on an AVX2 machine, and VELLICA_KERNELS=avx2 still gives SSE2 on one without AVX2.
const KernelSet& chooseKernelSet(const char* cap);

// Replaces the set in use, for benchmarks that compare sets through the public drawing calls.
// Drawing thread only, between drawing calls.
void useKernelSet(const KernelSet& set);

// Every set this build carries, narrowest (the scalar reference) first; for tests and benchmarks.
struct KernelSetList {
    const KernelSet* sets[4];
    int count;
};
KernelSetList availableKernelSets();

const KernelSet& scalarKernels();
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VELLICA_X86_KERNELS 1
const KernelSet& sse2Kernels();
const KernelSet& avx2Kernels();    // only valid where the processor has AVX2
const KernelSet& avx512Kernels();  // only valid where the processor has AVX-512BW
#endif

}  // namespace vellica
