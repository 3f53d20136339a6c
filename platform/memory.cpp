// Aligned allocation with the heap address kept in a header word below the block.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

#include "platform/failure.h"

namespace vellica {

HeapFunctions alignedHeap = {&std::malloc, &std::free};

namespace {
// The header is pointer-sized: 4 bytes on 32-bit Windows, 8 on 64-bit systems.
constexpr std::uintptr_t headerSize = sizeof(void*);
}  // namespace

void* alignedAlloc(std::uint32_t size, std::uint32_t alignment, std::int32_t fill) {
    if (alignment == 0) alignment = 1;
    // A total that would wrap around the address space is treated as exhaustion.
    void* raw = nullptr;
    if (std::uintptr_t(size) <= UINTPTR_MAX - alignment - headerSize) {
        raw = alignedHeap.allocate(std::uintptr_t(size) + alignment + headerSize);
    }
    if (raw == nullptr) {
        failureBox(u"Out of memory", u"Process Runtime Error", failureIconError);
        return nullptr;
    }
    // The first multiple of the alignment above raw + header: the header always fits below it
    // and the block always fits behind it.
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t block = ((address + headerSize) / alignment + 1) * alignment;
    std::memcpy(reinterpret_cast<void*>(block - headerSize), &raw, headerSize);
    void* result = reinterpret_cast<void*>(block);
    if (fill == 255) {
        std::memset(result, 0xFF, size);
    } else if (fill != 0) {
        std::memset(result, 0, size);
    }
    return result;
}

void alignedFree(void* block) {
    if (block == nullptr) return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(block) - headerSize, headerSize);
    if (raw != nullptr) alignedHeap.release(raw);
}

}  // namespace vellica
