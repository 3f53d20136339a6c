// In-memory backend: see memory_platform.h.
#include "platform/headless/memory_platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <malloc.h>
#endif
#include <new>
#include <thread>

#include "platform/utf.h"

namespace vellica {

std::uint32_t MemoryPlatform::milliseconds() {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    return static_cast<std::uint32_t>(now);
}

void MemoryPlatform::screenSize(std::int32_t& width, std::int32_t& height) {
    width = screenWidth;
    height = screenHeight;
}

bool MemoryPlatform::createFrameBuffer(std::int32_t width, std::int32_t height, FrameBuffer& out) {
    // Both sides must be at least 1. Example: width 100 and height 50 give rowBytes 400 and bytes
    // 20000, which is rounded up to 20480, five pages.
    if (width < 1 || height < 1) return false;
    std::size_t rowBytes = std::size_t(width) * 4;
    std::size_t bytes = rowBytes * std::size_t(height);
    // The division check rejects sizes whose product wraps around size_t.
    if (bytes / rowBytes != std::size_t(height)) return false;
    // Rows start on 16-byte boundaries when the width is a multiple of 4; the canvas always asks
    // for multiples of 8. Page alignment, as a DIB section has.
    bytes = (bytes + 4095) & ~std::size_t(4095);
#ifdef _WIN32
    void* memory = _aligned_malloc(bytes, 4096);
#else
    // aligned_alloc needs a size that is a multiple of the alignment, and the rounding above
    // provides it.
    void* memory = std::aligned_alloc(4096, bytes);
#endif
    if (memory == nullptr) return false;
    std::memset(memory, 0, bytes);
    out.pixels = static_cast<std::uint32_t*>(memory);
    out.width = width;
    out.height = height;
    out.bottomUp = bottomUpBuffers;
    // handle keeps the allocation pointer for releaseFrameBuffer, which frees it with the function
    // that matches the allocator used above.
    out.handle = memory;
    return true;
}

void MemoryPlatform::releaseFrameBuffer(FrameBuffer& buffer) {
#ifdef _WIN32
    _aligned_free(buffer.handle);
#else
    std::free(buffer.handle);
#endif
    // The buffer goes back to its defaults, so it does not keep the freed pointer.
    buffer = FrameBuffer{};
}

void MemoryPlatform::presentRect(const FrameBuffer& buffer, std::int32_t x, std::int32_t y,
                                 std::int32_t width, std::int32_t height) {
    auto gate = worker.enter();
    std::lock_guard<std::mutex> guard(lock);
    ++presents;
    // A change of size resizes the copy and fills it with zero, so pixels outside the presented
    // rectangle do not keep an older picture.
    if (shownWidth != buffer.width || shownHeight != buffer.height) {
        shownWidth = buffer.width;
        shownHeight = buffer.height;
        shown.assign(std::size_t(shownWidth) * std::size_t(shownHeight), 0);
    }
    for (std::int32_t row = y; row < y + height; ++row) {
        // A bottom-up buffer stores the top row last: with height 480, picture row 0 is memory row
        // 479, while shown always keeps the top row first.
        std::int32_t memoryRow = buffer.bottomUp ? buffer.height - 1 - row : row;
        const std::uint32_t* from = buffer.pixels + std::size_t(memoryRow) * buffer.width + x;
        std::memcpy(&shown[std::size_t(row) * shownWidth + x], from, std::size_t(width) * 4);
    }
}

std::int32_t MemoryPlatform::setTimer(std::uint32_t id, std::int32_t periodMs) {
    std::lock_guard<std::mutex> guard(lock);
    // Setting an id that already exists replaces its period.
    timers[id] = periodMs;
    return static_cast<std::int32_t>(id);
}

std::int32_t MemoryPlatform::killTimer(std::uint32_t id) {
    std::lock_guard<std::mutex> guard(lock);
    return timers.erase(id) ? 1 : 0;
}

std::int32_t MemoryPlatform::messageBox(const char16_t* text, const char16_t* title,
                                        std::uint32_t type) {
    worker.parkIfStopped();
    std::lock_guard<std::mutex> guard(lock);
    // A null text or title is recorded as an empty string.
    boxes.push_back({text ? text : u"", title ? title : u"", type});
    if (!quietBoxes) {
        std::fprintf(stderr, "[%s] %s\n", utf16ToUtf8(title).c_str(), utf16ToUtf8(text).c_str());
    }
    return 1;  // IDOK
}

void MemoryPlatform::requestClose() {
    worker.parkIfStopped();
    std::lock_guard<std::mutex> guard(lock);
    ++closeRequests;
}

bool MemoryPlatform::startWorker(void (*entry)(), std::int32_t) {
    return worker.start(entry);
}

void MemoryPlatform::stopWorker() {
    worker.stop();
}

void MemoryPlatform::sleep(std::uint32_t milliseconds) {
    // Also checked before sleeping, so a stopped worker does not begin a sleep.
    worker.parkIfStopped();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    worker.parkIfStopped();  // stopped while asleep: as if terminated in its sleep
}

}  // namespace vellica
