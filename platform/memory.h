// Aligned heap blocks for pixel buffers and tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellica {

// A block of `size` bytes whose address is a multiple of `alignment` (16 in the framework;
// 0 counts as 1). fill 0 leaves the bytes as the heap gave them, 255 sets every byte to 0xFF,
// any other value sets them to 0. On exhaustion (or a size whose bookkeeping would overflow) it
// shows the "Out of memory" box and asks the window to close: called from the running main
// function it never returns (the close stops the worker); on any other thread it returns null.
// The word just below the block holds the heap's own address, so the waste is at most
// alignment + one pointer. Any thread.
void* alignedAlloc(std::uint32_t size, std::uint32_t alignment, std::int32_t fill);

// The heap under alignedAlloc/alignedFree (the C runtime's malloc and free); replaceable so
// that exhaustion can be exercised. Set before any thread other than the first exists.
struct HeapFunctions {
    void* (*allocate)(std::size_t);
    void (*release)(void*);
};
extern HeapFunctions alignedHeap;

// Frees a block from alignedAlloc; null is ignored. Any thread.
void alignedFree(void* block);

}  // namespace vellica
