// The framework's random generator: randomSeed x 16807 modulo 2^32 per step.
#pragma once

#include <cstdint>

namespace vellica {

// The generator's state. Programs seed it through the host's configuration block, so the host
// points this at hostConfig.randomSeed; nothing else changes it.
extern std::uint32_t* const randomState;

// One step of *randomState; returns the uniform value of the new state: |f - 3| with f
// the float whose bits are (state >> 9) | 0x40000000, a value in [0, 1]. Worker thread.
float randomStep();

// One step turned into an offset from -amount to amount: trunc(u x 2b + (-b) + 0.5) in single
// precision, truncated toward zero.
std::int32_t randomOffset(std::int32_t amount);

}  // namespace vellica
