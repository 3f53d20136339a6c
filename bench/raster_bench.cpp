// The raster routines per kernel set and mode: fills, runs, discs and row blitters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/fill.h"
#include "raster/disc.h"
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

// fillRect through each kernel set: the benchmark's status bar (332 x 15) and the whole canvas.
void fillRectCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    ensureCanvas();
    const KernelSet& previous = kernels();
    useKernelSet(*set);
    auto mode = static_cast<BlendMode>(state.range(1));
    auto width = static_cast<std::int32_t>(state.range(2));
    auto height = static_cast<std::int32_t>(state.range(3));
    for (auto _ : state) {
        fillRect(0, 0, width - 1, height - 1, 0x80646464, mode);
        benchmark::ClobberMemory();
    }
    useKernelSet(previous);
    state.SetItemsProcessed(state.iterations() * width * height);
    state.SetLabel(std::string(modeNames[mode]) + " " + set->isa);
}

void runCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    const KernelSet& k = *set;
    auto mode = static_cast<int>(state.range(1));
    auto count = static_cast<std::int32_t>(state.range(2));
    std::vector<std::uint32_t> row(std::size_t(count) + 8, 0xFF808080u);
    for (auto _ : state) {
        k.run[mode](row.data() + 1, 0x80FF4020u, count);  // a misaligned start
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(std::string(modeNames[mode]) + " " + k.isa);
}

// drawDisc through each kernel set, inside the canvas (the unclipped routines) and across its
// left edge (clipped).
void discCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    ensureCanvas();
    const KernelSet& previous = kernels();
    useKernelSet(*set);
    auto mode = static_cast<BlendMode>(state.range(1));
    float radius = static_cast<float>(state.range(2)) / 10.0f;
    auto x = static_cast<std::int32_t>(state.range(3));
    const RasterTarget target = canvasTarget();
    for (auto _ : state) {
        drawDisc(target, x, 300, radius, 0x80FF8040u, mode);
        benchmark::ClobberMemory();
    }
    useKernelSet(previous);
    state.SetLabel(std::string(modeNames[mode]) + " " + set->isa);
}

// Row blitters per set and mode over a 64 x 64 sprite, the benchmark's size.
void blitCase(benchmark::State& state) {
    const KernelSet* set = kernelSetOf(state);
    if (set == nullptr) return;
    const KernelSet& k = *set;
    auto mode = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> source(64 * 64), dest(128 * 64, 0xFF808080u);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = 0x01020304u * std::uint32_t(i);
    for (auto _ : state) {
        k.blitRows[mode](dest.data() + 3, source.data(), 64, 64, 64, 128 * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
    state.SetLabel(std::string(modeNames[mode]) + " " + k.isa);
}

}  // namespace

BENCHMARK(fillRectCase)
    ->ArgNames({"set", "mode", "w", "h"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {332}, {15}})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 5}, {800}, {600}});

BENCHMARK(runCase)
    ->ArgNames({"set", "mode", "count"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5}, {16, 27, 28, 64, 800}});

BENCHMARK(discCase)
    ->ArgNames({"set", "mode", "r10", "x"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3}, {5, 15, 30, 100, 500}, {400}})
    ->ArgsProduct({{0, 1, 2, 3}, {1}, {100, 500}, {-20}});

BENCHMARK(blitCase)
    ->ArgNames({"set", "mode"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}});
