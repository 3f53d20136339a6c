// 256 numbered timer slots over the window's timers.
#pragma once

#include <atomic>
#include <cstdint>

#include "../host/config.h"

namespace vellica {

constexpr int timerSlots = 256;

// The tables are shared by the worker (start/stop) and the window thread (ticks) without locks;
// the entries are relaxed atomics so that a start racing a tick is merely unordered, not a data
// race. Reservations are made at start-up and never released.
extern std::atomic<std::int32_t> timerSlotTaken[timerSlots];
// 1 after start, flips at every tick, 0 after stop: a program may poll it.
extern std::atomic<std::int32_t> timerState[timerSlots];
extern std::atomic<std::int32_t> timerOneShot[timerSlots];
extern std::atomic<Routine> timerCallback[timerSlots];  // kept across stops

// The highest free slot, marked taken; -1 when all 256 are taken.
std::int32_t reserveTimerSlot();
// Starts (or restarts) a slot: ticks every `period` ms on the window thread. A null callback
// keeps the slot's routine. Slots outside 0..255 are ignored.
void startTimer(std::int32_t slot, std::int32_t period, std::int32_t oneShot, Routine callback);
// Stops a slot; returns the backend's kill result (0 for a slot outside 0..255).
std::int32_t stopTimer(std::int32_t slot);

}  // namespace vellica
