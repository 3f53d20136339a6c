// Tessaloria driven headless by scripted keys: sprite counts, the end on Esc, the bounce ranges,
// the status line, which image each sprite uses, and one whole frame against a golden hash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "benchmark/tessaloria.h"
#include "canvas/canvas.h"
#include "host/host.h"
#include "host/stopwatch.h"
#include "host_fixture.h"
#include "input/input.h"
#include "platform/headless/headless_platform.h"
#include "sprites/sprite.h"

using namespace vellica;
namespace t = vellica::tessaloria;

namespace {

struct RunResult {
    std::int32_t exitCode = -1;
    std::vector<std::int32_t> countAtFrame;  // the sprite count each frame was drawn with
    std::vector<std::string> statuses;
    bool positionsInRange = true;
    std::vector<std::uint32_t> frame;  // the last presented frame, top row first
};

RunResult* current = nullptr;

// Runs the benchmark for `frames` frames with a virtual 4 ms clock and seed 1; `keys` are
// (frame, key) releases.
RunResult runBenchmark(std::uint64_t frames,
                       std::vector<std::pair<std::uint64_t, std::uintptr_t>> keys = {}) {
    RunResult run;
    current = &run;
    auto* backend = vellica::testing::keepForever(new HeadlessPlatform(windowProc));
    backend->quietBoxes = true;
    backend->frameMilliseconds = 4;
    setPlatform(backend);
    for (auto [frame, key] : keys) {
        backend->schedule({frame, wm::KeyDown, key, 0});
        backend->schedule({frame, wm::KeyUp, key, 0});
    }
    backend->schedule({frames, wm::KeyDown, KeyEscape, 0});
    backend->schedule({frames, wm::KeyUp, KeyEscape, 0});
    backend->onPresent = [](std::uint64_t) {
        current->countAtFrame.push_back(t::spriteCount);
        for (std::int32_t i = 0; i < t::spriteCount; ++i) {
            if (t::spriteX[i] < -2 || t::spriteX[i] > 737 || t::spriteY[i] < -2 ||
                t::spriteY[i] > 537) {
                current->positionsInRange = false;
            }
        }
    };
    t::spriteCount = 1000;
    t::seedOverride = 1;
    t::statusHook = [](const char* text) { current->statuses.push_back(text); };
    canvas = Canvas{};
    resetHostForTests();
    hostStartup(t::benchmarkSetup);
    run.exitCode = hostMain(1);
    hostShutdown();
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        run.frame = backend->shown;
    }
    setPlatform(nullptr);
    t::statusHook = nullptr;
    current = nullptr;
    return run;
}

std::uint64_t frameHash(const std::vector<std::uint32_t>& frame) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the colour bytes a window shows
    for (std::uint32_t p : frame) {
        for (int shift = 0; shift < 24; shift += 8) {
            h = (h ^ ((p >> shift) & 0xFF)) * 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

TEST(Benchmark, CursorKeysChangeTheCountOnRelease) {
    // The frame a key is released after decides the count of the following frames.
    RunResult run = runBenchmark(9, {{1, KeyLeft},
                                     {2, KeyDown},
                                     {3, KeyRight},
                                     {4, KeyUp},
                                     {5, KeyRight},
                                     {6, KeyLeft},
                                     {6, KeyRight},
                                     {7, KeyDown}});
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::int32_t> expected = {1000, 100, 100, 1000, 10000, 10000, 10000, 1000, 1000};
    EXPECT_EQ(run.countAtFrame, expected);
    EXPECT_EQ(hostState.mainFinished.load(), 1);
}

TEST(Benchmark, LeftAndRightTogether) {
    // 100: divided to 10, raised to 100, then times ten.
    RunResult run = runBenchmark(3, {{1, KeyLeft}, {2, KeyLeft}, {2, KeyRight}});
    std::vector<std::int32_t> expected = {1000, 100, 1000};
    EXPECT_EQ(run.countAtFrame, expected);
}

TEST(Benchmark, PositionsStayInTheirBounceRangesAndTheStatusLineHasFourDigits) {
    RunResult run = runBenchmark(400);
    EXPECT_TRUE(run.positionsInRange);
    ASSERT_EQ(run.statuses.size(), 400u);
    for (const std::string& status : run.statuses) {
        ASSERT_EQ(status.size(), 60u) << status;
        EXPECT_EQ(status.substr(0, 56), "Cursors Keys: Sprites Count [100, 1000, 10000] ||| Fps: ");
        EXPECT_EQ(status.find_first_not_of("0123456789", 56), std::string::npos) << status;
    }
    // A 4 ms virtual frame is 250 frames per second once the ring of 25 is full.
    EXPECT_EQ(run.statuses.back().substr(56), "0250");
    EXPECT_EQ(run.statuses[0].substr(56), "0000");
}

TEST(Benchmark, EvenIndicesDrawTheSecondImage) {
    RunResult run = runBenchmark(2, {{0, KeyLeft}});
    ASSERT_EQ(run.countAtFrame.back(), 100);
    // Draw the final positions again with the images swapped the expected way, on a fresh canvas,
    // and compare everything outside the status bar.
    auto* backend = vellica::testing::keepForever(new MemoryPlatform);
    setPlatform(backend);
    canvas = Canvas{};
    hostConfig = HostConfig{};
    canvas.clearColor = 0xFFFFFFFF;
    canvasSetSize(800, 600);
    ASSERT_EQ(canvasBegin(), 1);
    BaseSPR first(u"SPRITE01", nullptr, -1, -1), second(u"SPRITE02", nullptr, -1, -1);
    for (std::int32_t i = 0; i < 100; ++i) {
        BaseSPR& sprite = (i % 2 == 0) ? second : first;
        sprite.SetPosition(t::spriteX[i], t::spriteY[i], 1);
        sprite.Draw(-1);
    }
    canvas.presentWholeRequested = 1;
    framePresent();
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 600; ++y) {
        for (std::int32_t x = 0; x < 800; ++x) {
            if (y >= 292 && y <= 306 && x >= 468) continue;
            std::size_t i = std::size_t(y) * 800 + std::size_t(x);
            differing += ((run.frame[i] ^ backend->shown[i]) & 0x00FFFFFF) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    canvasEnd();
    setPlatform(nullptr);
}

// The last frame of a fixed run, against the hash of the same run drawn by the scalar reference
// kernels. Regenerate after a deliberate change to the program or its assets with
//   VELLICA_KERNELS=scalar build/linux/tests/vellica_tests --gtest_filter='Benchmark.Golden*'
// and copy the hash it prints into `golden`.
TEST(Benchmark, GoldenFrame) {
    RunResult run = runBenchmark(40, {{10, KeyRight}});
    ASSERT_EQ(run.frame.size(), 800u * 600u);
    std::uint64_t hash = frameHash(run.frame);
    std::printf("golden frame hash: 0x%016llx\n", static_cast<unsigned long long>(hash));
    const std::uint64_t golden = 0x41b1775faad4f5acull;
    EXPECT_EQ(hash, golden);
}
