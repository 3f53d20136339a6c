// The input record's writers: the handlers every backend calls on the window thread with its
// key and mouse events, the start-up and test resets, and the key-stroke log's heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/input.h"
#include "platform/memory.h"

namespace vellica {

// ---- Handlers, called by every platform backend on the window thread.

// A key press (WM_KEYDOWN's WPARAM, a virtual-key code). Only the low byte counts; a low byte of
// 0 is ignored, as is a repeat press of a held key. Also called by inputReset when replaying.
void inputKeyDown(std::uintptr_t code);
// A key release (WM_KEYUP's WPARAM). Applied even without a preceding press.
void inputKeyUp(std::uintptr_t code);
// A mouse move to client position (x, y), each the zero-extended 16-bit word of the message.
void inputMouseMove(std::int32_t x, std::int32_t y);

enum class MouseButton : std::int32_t { Left = 0, Middle = 1, Right = 2 };
// A press (isDown 1) or release (isDown 0) of a button: sets mouseButtonDown or mouseButtonUp and
// the button's activity flag. A value outside the enumeration sets nothing.
void inputMouseButton(MouseButton button, std::int32_t isDown);
// A wheel message: mouseWheel = the WPARAM's low 32 bits, unchanged.
void inputMouseWheel(std::uintptr_t wparam);

// Pushes a key event on the deferral stack when deferral is enabled and the stack has room;
// otherwise drops it. Window thread (called by the key handlers).
void deferKey(std::int32_t code, std::int32_t isRelease);
// Tests: puts inputState back to the state of a fresh process (before start-up), frees the log
// text and restores keyLogHeap. No other thread may use the record meanwhile.
void resetInputForTests();
// Start-up: the first inputReset (with resetModifiers still 1), then resetModifiers = 0.
void inputInitialise();

// The buffer to use for `needed` bytes plus at least one more: `buffer` itself while its
// `capacity` exceeds `needed`, else a new block of step * (needed / step + 1) bytes holding a
// copy of the old one (then the old one is freed and `capacity` updated). needed 0 returns the
// buffer unchanged; a step below 1 counts as 1. Returns null, leaving buffer and capacity as
// they were, when the size would overflow or the heap is exhausted.
char* growTextBuffer(char* buffer, std::size_t& capacity, std::size_t needed, std::size_t step);
// Start-up: keyLogColumnsLeft = keyLogLineLength.
void keyLogInitialise();

// The heap under the key-stroke log (malloc and free); replaceable so that exhaustion can be
// exercised. Set before any thread other than the first exists.
extern HeapFunctions keyLogHeap;

}  // namespace vellica
