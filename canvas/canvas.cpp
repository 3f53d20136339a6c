// The canvas: size requests, the frame buffer's life, the clip rectangle and row table,
// clearing and presenting.
#include <algorithm>
#include <climits>
#include <mutex>

#include "canvas/canvas_window.h"
#include "canvas/fill.h"
#include "platform/platform.h"
#include "raster/kernels.h"

namespace vellica {

Canvas canvas;

namespace {

FrameBuffer activeBuffer;  // the backend's record of the buffer the canvas uses
// Orders the buffer's creation and release (worker) against window repaints (window thread).
// Drawing and presenting from the worker do not take it.
std::mutex bufferLock;

// A size the row table and 32-bit byte arithmetic can carry: rows up to 32768 and a buffer of
// at most 2^31 - 1 bytes.
bool validSize(std::int64_t width, std::int64_t height) {
    return width >= 0 && height >= 0 && height <= canvasMaxRows && width * height * 4 <= INT32_MAX;
}

// Sets the derived clip fields and the row table for an inclusive rectangle that lies inside the
// canvas and the buffer, or is empty.
void storeClip(const Rect& r, std::int32_t topDown) {
    Canvas& c = canvas;
    c.clipLeft = r.left;
    c.clipTop = r.top;
    c.clipRight = r.right;
    c.clipBottom = r.bottom;
    c.topDown = topDown;
    // An empty rectangle has no size; negative extents would multiply into a positive area.
    std::int64_t w = std::max<std::int64_t>(std::int64_t(r.right) - r.left + 1, 0);
    std::int64_t h = std::max<std::int64_t>(std::int64_t(r.bottom) - r.top + 1, 0);
    if (w == 0 || h == 0 || c.pixels == nullptr) w = h = 0;
    c.clipWidth = static_cast<std::int32_t>(w);
    c.clipHeight = static_cast<std::int32_t>(h);
    c.clipMaxX = c.clipWidth - 1;
    c.clipMaxY = c.clipHeight - 1;
    c.clipArea = static_cast<std::int32_t>(w * h);

    // Canvas row y lies at memory row y, or at bufferHeight - 1 - y when the canvas orientation
    // and the buffer's memory orientation disagree (topDown over a bottom-up DIB, as on Win32).
    bool flip = (c.bufferBottomUp != 0) == (topDown != 0);
    std::int32_t stride = c.bufferWidth;
    c.rowStep = (flip ? -4 : 4) * stride;
    c.clipFullWidth = (c.clipWidth == c.width && c.width == stride && c.clipWidth > 0) ? 1 : 0;
    c.presentable = (c.width == *canvasWindow.width && c.height == *canvasWindow.height) ? 1 : 0;
    for (std::int32_t i = 0; i < c.clipHeight; ++i) {
        std::int32_t y = c.clipTop + i;
        std::int32_t memoryRow = flip ? c.bufferHeight - 1 - y : y;
        c.rows[i] =
            c.pixels + std::size_t(memoryRow) * std::size_t(stride) + std::size_t(c.clipLeft);
    }
    std::fill(c.rows + c.clipHeight, c.rows + canvasMaxRows, nullptr);
    c.clipStart = c.clipHeight == 0 ? nullptr : flip ? c.rows[c.clipHeight - 1] : c.rows[0];
}

}  // namespace

Rect intersectRect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

void canvasSetSize(std::int32_t width, std::int32_t height) {
    if (width == fullScreenWidth) platform().screenSize(width, height);
    std::int64_t rounded = (std::int64_t(width) + 7) & ~std::int64_t(7);
    if (!validSize(rounded, height)) return;
    *canvasWindow.width = canvas.width = static_cast<std::int32_t>(rounded);
    *canvasWindow.height = canvas.height = height;
    if (canvas.pixels != nullptr) {
        canvas.clipHookArmed = 0;
        canvasSetClip(canvas.clipLeft, canvas.clipTop, canvas.clipRight, canvas.clipBottom, 0,
                      canvas.topDown);
    }
}

void canvasSetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                   std::int32_t alignTo8, std::int32_t topDown) {
    Canvas& c = canvas;
    // The drawable area: the canvas, within the buffer that exists (a size request on an active
    // canvas does not re-create the buffer) and within the row table.
    std::int32_t limitWidth = c.width, limitHeight = std::min(c.height, canvasMaxRows);
    if (c.pixels != nullptr) {
        limitWidth = std::min(limitWidth, c.bufferWidth);
        limitHeight = std::min(limitHeight, c.bufferHeight);
    }
    Rect whole{0, 0, limitWidth - 1, limitHeight - 1};
    Rect r;
    if (left == -1) {
        r = whole;
    } else {
        r = intersectRect({std::min(left, right), std::min(top, bottom), std::max(left, right),
                           std::max(top, bottom)},
                          whole);
    }
    if (alignTo8 != 0) {
        r.left &= ~7;
        r.top &= ~7;
        r.right = clampToInt32(((std::int64_t(r.right) + 1) & ~std::int64_t(7)) - 1);
        r.bottom = clampToInt32(((std::int64_t(r.bottom) + 1) & ~std::int64_t(7)) - 1);
    }
    storeClip(r, topDown);
    if (c.clipHookArmed == 1 && c.clipChangedHook != nullptr) c.clipChangedHook();
    c.clipHookArmed = 1;
}

std::int32_t createFrameBuffer() {
    if (canvas.memoryDc != nullptr) releaseFrameBuffer();
    std::int32_t w = *canvasWindow.width, h = *canvasWindow.height;
    if (w < 1 || h < 1 || !validSize(w, h)) return 0;
    FrameBuffer made;
    if (!platform().createFrameBuffer(w, h, made)) return 0;
    std::lock_guard<std::mutex> guard(bufferLock);
    activeBuffer = made;
    canvas.memoryDc = made.handle;
    canvas.bitmap = made.bitmap;
    canvas.previousBitmap = made.previousBitmap;
    canvas.pixels = made.pixels;
    canvas.bufferWidth = made.width;
    canvas.bufferHeight = made.height;
    canvas.bufferBottomUp = made.bottomUp;
    return 1;
}

void releaseFrameBuffer() {
    if (canvas.memoryDc != nullptr) {
        std::lock_guard<std::mutex> guard(bufferLock);
        platform().releaseFrameBuffer(activeBuffer);
        activeBuffer = FrameBuffer{};
        canvas.memoryDc = canvas.bitmap = canvas.previousBitmap = nullptr;
    }
    canvas.pixels = nullptr;
    canvas.bufferWidth = canvas.bufferHeight = 0;
    // No buffer, nothing to draw into: the viewport is empty until the next canvasBegin. The
    // stored rectangle survives.
    storeClip({canvas.clipLeft, canvas.clipTop, canvas.clipRight, canvas.clipBottom},
              canvas.topDown);
}

std::int32_t canvasBegin() {
    releaseFrameBuffer();
    if (createFrameBuffer() == 0) return 0;
    canvasSetClip(canvas.clipLeft, canvas.clipTop, canvas.clipRight, canvas.clipBottom, 0,
                  canvas.topDown);
    if (canvas.clearHook != nullptr) {
        canvas.clearHook();
        canvasWindow.clearHookStarted();
    } else {
        canvasClear();
    }
    return 1;
}

void canvasEnd() {
    releaseFrameBuffer();
}

void canvasClear() {
    if (canvas.pixels == nullptr) return;
    kernels().run[BlendCopy](canvas.pixels, canvas.clearColor,
                             canvas.bufferWidth * canvas.bufferHeight);
}

void frameBegin() {
    Canvas& c = canvas;
    if (c.frameBeginHook != nullptr && c.frameBeginHook() == 0) return;
    if (c.frameClearHook != nullptr) {
        c.frameClearHook();
        return;
    }
    if (c.clipFullWidth == 1) {
        kernels().run[BlendCopy](c.clipStart, c.clearColor, c.clipArea);
    } else if (c.clipWidth > 0 && c.clipHeight > 0) {
        kernels().block[BlendCopy](c.rows[0], c.clearColor, c.clipWidth, c.clipHeight, c.rowStep);
    }
}

std::int32_t canvasBlitToWindow(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) {
    std::lock_guard<std::mutex> guard(bufferLock);
    if (activeBuffer.pixels == nullptr) return 0;
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min(width, activeBuffer.width - x);
    height = std::min(height, activeBuffer.height - y);
    if (width <= 0 || height <= 0) return 0;
    platform().presentRect(activeBuffer, x, y, width, height);
    return 1;
}

void framePresent() {
    Canvas& c = canvas;
    if (c.pixels == nullptr || c.presentable != 1) return;  // a pending whole request stays
    // Picture rows as the window shows them: canvas row y, or its mirror when topDown is 0.
    auto present = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        w = std::min(w, c.bufferWidth - x);
        h = std::min(h, c.bufferHeight - y);
        if (w <= 0 || h <= 0) return;
        std::int32_t pictureY = c.topDown != 0 ? y : c.bufferHeight - y - h;
        platform().presentRect(activeBuffer, x, pictureY, w, h);
    };
    if (c.presentWholeRequested == 1) {
        present(0, 0, c.width, c.height);
        c.presentWholeRequested = 0;
    } else {
        present(c.clipLeft, c.clipTop, c.clipWidth, c.clipHeight);
    }
}

}  // namespace vellica
