// 256 numbered timer slots over the window's timers.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/config.h"

namespace vellica {

constexpr int timerSlots = 256;
constexpr std::uint32_t timerIdBase = 1347;   // the window timer id of slot s is s + 1347
constexpr std::uint32_t redrawTimerId = 347;  // runs the redraw routine

// The tables are shared by the worker (start/stop) and the window thread (ticks) without locks;
// the entries are relaxed atomics so that a start racing a tick is merely unordered, not a data
// race. Reservations are made at start-up and never released.
extern std::atomic<std::int32_t> timerSlotTaken[timerSlots];
extern std::atomic<std::int32_t>
    timerState[timerSlots];  // 1 after start, flips per tick, 0 after stop
extern std::atomic<std::int32_t> timerOneShot[timerSlots];
extern std::atomic<Routine> timerCallback[timerSlots];  // kept across stops

// The slot reserved for the canvas at start-up (-1 until then): canvasBegin starts it as a
// one-shot of 1000 ms, keeping its routine, when a clear hook replaces the first clear.
extern std::int32_t canvasTimer;

// The highest free slot, marked taken; -1 when all 256 are taken.
std::int32_t reserveTimerSlot();
// Starts (or restarts) a slot: ticks every `period` ms on the window thread. A null callback
// keeps the slot's routine. Slots outside 0..255 are ignored.
void startTimer(std::int32_t slot, std::int32_t period, std::int32_t oneShot, Routine callback);
// Stops a slot; returns the backend's kill result (0 for a slot outside 0..255).
std::int32_t stopTimer(std::int32_t slot);
// The tick of a slot timer, called by the window thread for a timer id that is not the redraw
// id: flips the state, stops a one-shot slot, then runs the routine. Other ids are ignored.
void timerSlotTick(std::uint32_t timerId);

}  // namespace vellica
