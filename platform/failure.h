// The failure boxes that end a run: a message box owned by the main window, then a close request.
#pragma once

#include <cstdint>

namespace vellica {

constexpr std::uint32_t failureIconError = 0x10;  // MB_ICONERROR

// Shows the box (through the backend: a window's box, or stderr without a window), then asks
// the main window to close. While the main function runs, the close ends the worker.
void failureBox(const char16_t* text, const char16_t* title, std::uint32_t type);

// The "Process Runtime Error" box with the caller's text, then a close request. From the running
// main function it does not return: the close stops the worker.
void reportRuntimeError(const char16_t* text);

}  // namespace vellica
