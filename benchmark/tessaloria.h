// Tessaloria: 100, 1000 or 10000 bouncing 64 x 64 sprites and the average frame rate.
#pragma once

#include <cstdint>
#include <optional>

namespace vellica::tessaloria {

constexpr std::int32_t maxSprites = 10000;

// Process-wide state of the benchmark (worker thread while it runs).
extern std::int32_t spriteCount;  // 100, 1000 or 10000
extern std::int32_t spriteX[maxSprites], spriteY[maxSprites];
extern std::int32_t spriteDX[maxSprites], spriteDY[maxSprites];
// The status line: the 56-character prefix and the four-digit average, zero-terminated.
extern char statusText[256];
constexpr std::int32_t statusPrefixLength = 56;

// Replaces the tick-count seed of benchmarkMain when set (reproducible runs). Set before the run.
extern std::optional<std::uint32_t> seedOverride;
// Called on the worker after each frame's status line is built (for the headless runner).
extern void (*statusHook)(const char* statusText);

// The program's set-up: caption, clear colour, canvas size, main function.
void benchmarkSetup();
// The main function.
void benchmarkMain();
// The frame-rate sample of a measured interval in stopwatch ticks. An interval of 0 ticks
// (under the clock's 1 ms resolution) has no rate of its own and repeats the previous sample.
std::int32_t frameRateSample(std::uint64_t ticks, std::int32_t previous);

}  // namespace vellica::tessaloria
