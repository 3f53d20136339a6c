// The canvas as the host and the backends see it: the window it is shown in, and the frame
// buffer's creation, release and copy to the window.
#pragma once

#include <cstdint>

#include "canvas/canvas.h"

namespace vellica {

// What the canvas needs of the window it is shown in, supplied by the layer that owns the
// window: `width` and `height` point at the window's size, which the canvas reads when it makes
// its buffer and sets on a size request; `clearHookStarted` runs when canvasBegin has handed its
// clear to clearHook.
struct CanvasWindow {
    std::int32_t* width;
    std::int32_t* height;
    void (*clearHookStarted)();
};
extern const CanvasWindow canvasWindow;

std::int32_t createFrameBuffer();
// Copies a rectangle of the frame buffer, as the window shows it, to the window (the window
// thread's repaint). Returns 0 when there is no buffer or nothing to copy.
std::int32_t canvasBlitToWindow(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height);
void releaseFrameBuffer();

}  // namespace vellica
