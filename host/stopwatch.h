// Stopwatches in 10-microsecond ticks, and zero-padded number text.
#pragma once

#include <cstdint>

namespace vellica {

constexpr int stopwatchSlots = 28;

// A slot holds a start time after stopwatchStart, an elapsed time after stopwatchElapsed.
// Worker thread only (no locks).
extern std::uint64_t stopwatch[stopwatchSlots];
// Ticks per second of the stopwatch clock: 100000 once the host has started.
extern std::int32_t stopwatchRate;
// The text made by the last numberToText, zero-terminated.
extern char numberText[64];

// The stopwatch clock: milliseconds x 100, as an unsigned 32 x 32 -> 64-bit product. It moves in
// steps of 100 ticks and wraps with the millisecond clock.
std::uint64_t stopwatchNow();

// Slots outside 0..27 are ignored (stopwatchElapsed then returns 0).
void stopwatchStart(std::int32_t slot);
// Stores and returns now - start; when start is not earlier than now (the clock has not moved a
// millisecond), stores 0 and returns now.
std::uint64_t stopwatchElapsed(std::int32_t slot);

// Signed decimal text of value, left-padded with "0" to `width` characters (the zeros go before
// a minus sign); width 0 means no padding. Returns 0 with an empty text when it does not fit.
std::int32_t numberToText(std::int32_t value, std::int32_t width);

}  // namespace vellica
