// The narrow interface between the portable framework and an operating system.
#pragma once

#include <cstdint>

namespace vellica {

// A 32-bit frame buffer made by a backend: width x height pixels of 0xAARRGGBB, rows of
// exactly 4 x width bytes, each row starting on a 16-byte boundary. `bottomUp` says how rows
// lie in memory: 1 when the first row in memory is the bottom row of the picture (a Win32
// bottom-up DIB), 0 when it is the top row. The canvas's row table absorbs the difference.
struct FrameBuffer {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bottomUp = 1;
    void* handle = nullptr;          // backend-owned; the canvas keeps it as `memoryDc`
    void* bitmap = nullptr;          // backend details, kept as the canvas fields of those names
    void* previousBitmap = nullptr;
};

// Message-box types, with the values the Win32 API gives them.
enum : std::uint32_t {
    MessageBoxOk = 0x00,
    MessageBoxIconError = 0x10,
    MessageBoxIconWarning = 0x30,
};

// One backend: the window, its frame buffer, timers, clock and boxes.
// Threads: the clock may be read from any thread; the frame-buffer calls come from the thread
// that draws (the worker); timers may be set from either thread; the backend delivers their
// ticks on the window thread.
class Platform {
public:
    virtual ~Platform() = default;

    // Milliseconds from an arbitrary origin, wrapping after 2^32 (timeGetTime on Windows).
    virtual std::uint32_t milliseconds() = 0;
    // The size of the screen the window lives on, in pixels.
    virtual void screenSize(std::int32_t& width, std::int32_t& height) = 0;

    // Creates a buffer of width x height pixels (both at least 1); returns false, with `out`
    // untouched, when that is impossible.
    virtual bool createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) = 0;
    virtual void releaseFrameBuffer(FrameBuffer& buffer) = 0;
    // Copies the rectangle (x, y, width, height) of the picture to the same place in the window.
    // The rectangle lies inside the buffer.
    virtual void presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height) = 0;

    // Window timers by id (SetTimer/KillTimer). setTimer replaces a running timer of that id.
    virtual std::int32_t setTimer(std::uint32_t id, std::int32_t periodMs) = 0;
    virtual std::int32_t killTimer(std::uint32_t id) = 0;

    // A modal box owned by the main window; returns the button pressed (IDOK = 1).
    virtual std::int32_t messageBox(const char16_t* text, const char16_t* title,
                                    std::uint32_t type) = 0;
    // Asks the window to close, as a WM_CLOSE sent to it would.
    virtual void requestClose() = 0;
};

// The backend in use. The build links a default one; tests and tools may install another.
// Install before any thread other than the first exists.
Platform& platform();
void setPlatform(Platform* backend);

}  // namespace vellica
