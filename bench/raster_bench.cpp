// Fills and run routines per kernel set, mode and size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "raster/kernels.h"

using namespace vellica;

namespace {

const char* const modeNames[] = {"",         "copy",    "alpha",         "add",        "subtract",
                                 "multiply", "average", "threeQuarters", "oneQuarter", "lighten"};

// An 800 x 600 canvas over the default in-memory backend, made once.
void ensureCanvas() {
    static bool made = [] {
        canvasSetSize(800, 600);
        return canvasBegin() == 1;
    }();
    (void)made;
}

// The kernel set named by the case's first argument (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512BW), or
// null with the case skipped when the processor lacks it.
const KernelSet* kernelSetOf(benchmark::State& state) {
    KernelSetList sets = availableKernelSets();
    auto which = static_cast<int>(state.range(0));
    if (which < sets.count) return sets.sets[which];
    state.SkipWithError("processor lacks this kernel set");
    return nullptr;
}

// fillRect through the dispatched kernels: the benchmark's status bar (332 x 15) and the whole
// canvas.
void fillRectCase(benchmark::State& state) {
    ensureCanvas();
    auto mode = static_cast<BlendMode>(state.range(0));
    auto width = static_cast<std::int32_t>(state.range(1));
    auto height = static_cast<std::int32_t>(state.range(2));
    for (auto _ : state) {
        fillRect(0, 0, width - 1, height - 1, 0x80646464, mode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(std::string(modeNames[mode]) + " " + kernels().isa);
}

void runCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    const KernelSet& k = *set;
    const RunFn runs[] = {k.fillRun, k.alphaRun, k.addRun, k.subtractRun, k.multiplyRun};
    auto mode = static_cast<int>(state.range(1));
    auto count = static_cast<std::int32_t>(state.range(2));
    std::vector<std::uint32_t> row(std::size_t(count) + 8, 0xFF808080u);
    for (auto _ : state) {
        runs[mode - 1](row.data() + 1, 0x80FF4020u, count);  // a misaligned start
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(std::string(modeNames[mode]) + " " + k.isa);
}

}  // namespace

BENCHMARK(fillRectCase)
    ->ArgNames({"mode", "w", "h"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {332}, {15}})
    ->ArgsProduct({{1, 2, 3, 5}, {800}, {600}});

BENCHMARK(runCase)
    ->ArgNames({"set", "mode", "count"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5}, {16, 27, 28, 64, 800}});

#include "raster/disc.h"

namespace {

// drawDisc inside the canvas (the unclipped routines) and across its left edge (clipped).
void discCase(benchmark::State& state) {
    ensureCanvas();
    auto mode = static_cast<BlendMode>(state.range(0));
    float radius = static_cast<float>(state.range(1)) / 10.0f;
    auto x = static_cast<std::int32_t>(state.range(2));
    for (auto _ : state) {
        drawDisc(x, 300, radius, 0x80FF8040u, mode);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(modeNames[mode]) + " " + kernels().isa);
}

// Row blitters per set and mode over a 64 x 64 sprite, the benchmark's size.
void blitCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    const KernelSet& k = *set;
    const BlitFn blits[] = {k.BlitCopyRows,          k.BlitAlphaRows,      k.BlitAddRows,
                            k.BlitSubtractRows,      k.BlitMultiplyRows,   k.BlitAverageRows,
                            k.BlitThreeQuartersRows, k.BlitOneQuarterRows, k.BlitLightenRows};
    auto mode = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> source(64 * 64), dest(128 * 64, 0xFF808080u);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = 0x01020304u * std::uint32_t(i);
    for (auto _ : state) {
        blits[mode - 1](dest.data() + 3, source.data(), 64, 64, 64, 128 * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    state.SetLabel(std::string(modeNames[mode]) + " " + k.isa);
}

}  // namespace

BENCHMARK(discCase)
    ->ArgNames({"mode", "r10", "x"})
    ->ArgsProduct({{1, 2, 3}, {5, 15, 30, 100, 500}, {400}})
    ->ArgsProduct({{1}, {100, 500}, {-20}});

BENCHMARK(blitCase)
    ->ArgNames({"set", "mode"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
