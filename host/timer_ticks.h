// The host's side of the timer slots: the window timer ids and the tick handler.
#pragma once

#include <cstdint>

#include "host/timers.h"

namespace vellica {

constexpr std::uint32_t timerIdBase = 1347;   // the window timer id of slot s is s + 1347
constexpr std::uint32_t redrawTimerId = 347;  // runs the redraw routine

// The slot reserved for the canvas at start-up (-1 until then): canvasBegin starts it as a
// one-shot of 1000 ms, keeping its routine, when a clear hook replaces the first clear.
extern std::int32_t canvasTimer;

// The tick of a slot timer, called by the window thread for a timer id that is not the redraw
// id: flips the state, stops a one-shot slot, then runs the routine. Other ids are ignored.
void timerSlotTick(std::uint32_t timerId);

}  // namespace vellica
