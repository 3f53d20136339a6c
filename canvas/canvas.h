// The frame buffer, its clip rectangle and row table, clearing and presenting.
#pragma once

#include <cstdint>

#include "../raster/blend.h"
#include "../raster/target.h"

namespace vellica {

constexpr std::int32_t fullScreenWidth = 7777777;  // canvasSetSize: take the screen's size
constexpr std::int32_t canvasMaxRows = 32768;      // entries of the row table

// The process-wide frame-buffer record. Drawing code reads it directly; the worker thread owns
// it from canvasBegin to canvasEnd. The window thread reads the frame buffer when it repaints,
// without a lock: a repaint may show a half-drawn frame until the next present.
struct Canvas {
    void* windowDc = nullptr;         // the main window's drawing context (the host's)
    void* memoryDc = nullptr;         // the backend's frame-buffer handle; null when none exists
    void* bitmap = nullptr;           // backend detail of the buffer (the DIB section on Win32)
    void* previousBitmap = nullptr;   // backend detail (the object the DIB section replaced)
    std::uint32_t* pixels = nullptr;  // the buffer's memory; non-null while active
    std::int32_t width = 0;           // canvas width, a multiple of 8
    std::int32_t height = 0;          // canvas height, at most 32768
    std::int32_t topDown = 1;         // 1: canvas row 0 is the window's top row
    std::int32_t clipLeft = -1, clipTop = -1, clipRight = -1, clipBottom = -1;  // inclusive
    std::int32_t clipWidth = 0, clipHeight = 0;
    std::int32_t clipMaxX = -1, clipMaxY = -1;  // largest viewport coordinates (-1: empty)
    std::int32_t clipArea = 0;                  // clipWidth x clipHeight
    std::int32_t clipFullWidth = 0;             // 1: the clip region is one contiguous block
    std::int32_t rowStep = 0;                   // bytes from viewport row i to row i + 1
    std::uint32_t* rows[canvasMaxRows] = {};    // rows[i]: viewport pixel (0, i)
    std::uint32_t* clipStart = nullptr;         // lowest address inside the clip region
    std::int32_t presentable = 0;               // 1: the canvas size equals the window size
    Color clearColor = 0xFF000000u;
    void (*clearHook)() = nullptr;        // replaces canvasClear in canvasBegin
    int (*frameBeginHook)() = nullptr;    // 0 makes frameBegin return without clearing
    void (*frameClearHook)() = nullptr;   // replaces the clear of frameBegin
    void (*clipChangedHook)() = nullptr;  // after canvasSetClip, while clipHookArmed
    std::int32_t clipHookArmed = 1;
    std::int32_t presentWholeRequested = 0;  // 1: the next framePresent copies the whole canvas

    // The buffer that exists (zero while inactive): its size and memory orientation. The row
    // table never points outside it, even after a size request on an active canvas.
    std::int32_t bufferWidth = 0, bufferHeight = 0;
    std::int32_t bufferBottomUp = 1;
};

extern Canvas canvas;

// The canvas as the raster routines see it: its row table and clip rectangle.
inline RasterTarget canvasTarget() {
    return {canvas.rows, canvas.clipWidth, canvas.clipHeight};
}

// A rectangle, inclusive on all four sides.
struct Rect {
    std::int32_t left, top, right, bottom;
};
Rect intersectRect(const Rect& a, const Rect& b);

// v, saturated to the int32 range: where 64-bit placement arithmetic meets 32-bit coordinates.
constexpr std::int32_t clampToInt32(std::int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v);
}

// Records a size (width rounded up to a multiple of 8) for the canvas and the window; 7777777
// takes the screen's size. A size that the row table or 32-bit arithmetic cannot carry
// (negative, height above 32768, width x height x 4 beyond 2^31 - 1) is refused and nothing
// changes. On an active canvas it re-clips the stored rectangle without calling the clip hook;
// the buffer is re-created only by the next canvasBegin.
void canvasSetSize(std::int32_t width, std::int32_t height);
// Releases any buffer, creates one of the window's size, re-applies the stored clip and clears
// (or calls clearHook instead of clearing). Returns 0, inactive, on failure.
// Worker thread, like every call below.
std::int32_t canvasBegin();
// Releases the buffer; drawing afterwards writes nothing.
void canvasEnd();
// Sets the viewport, the clip rectangle every drawing call's coordinates start from: the
// inclusive rectangle with its corners in any order, cut to the canvas (left -1: the whole
// canvas); alignTo8 widens it outwards to multiples of 8. topDown 0 counts rows from the bottom.
// Then calls clipChangedHook if one is set and armed.
void canvasSetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t alignTo8, std::int32_t topDown);
// Fills the whole buffer with clearColor.
void canvasClear();
// Starts a frame: fills the viewport with clearColor (or runs the frame hooks instead).
void frameBegin();
// Shows the viewport in the window (the whole canvas once presentWholeRequested is set). Nothing
// happens while the canvas and the window differ in size.
void framePresent();

}  // namespace vellica
