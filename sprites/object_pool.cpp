// The object pool: a slot table with the bounds of its used slots.
#include "sprites/object_pool.h"

#include <algorithm>

#include "platform/memory.h"

namespace vellica {

ObjectPool& ObjectPool::Init(void* area8, void* area1040, void* area4, PoolFactory makeObject,
                             PoolRelease releaseObject, std::int32_t value) {
    if (slots != nullptr) Destroy();
    firstUsed = emptyMarker;
    lastUsed = 0;
    capacity = 0;
    ready = 1;
    emptied = 1;
    userValue = value;
    cursor = nullptr;
    cursorIndex = 0;
    workArea8 = area8;
    workArea1040 = area1040;
    workArea4 = area4;
    factory = makeObject;
    release = releaseObject;
    // Two pointers per slot: 2048 bytes with 32-bit pointers, twice that with 64-bit ones.
    constexpr std::uint32_t tableBytes = std::uint32_t(slotCount) * sizeof(PoolSlot);
    slots = static_cast<PoolSlot*>(alignedAlloc(tableBytes, 16, 1));
    if (slots != nullptr) capacity = slotCount;
    return *this;
}

void* ObjectPool::Acquire(void* companion) {
    if (slots == nullptr || factory == nullptr) return nullptr;
    std::int32_t index = 0;
    while (index < capacity && slots[index].object != nullptr) ++index;
    if (index >= capacity) return nullptr;
    void* object = factory();
    if (object == nullptr) return nullptr;
    slots[index].object = object;
    slots[index].companion = companion;
    if (firstUsed == emptyMarker) {
        firstUsed = lastUsed = index;
    } else {
        firstUsed = std::min(firstUsed, index);
        lastUsed = std::max(lastUsed, index);
    }
    return object;
}

std::int32_t ObjectPool::Release(void* object) {
    if (object == nullptr || slots == nullptr || firstUsed == emptyMarker) return 0;
    // Only the used range is searched, clamped to the table in case the bounds were edited.
    const std::int32_t low = std::max(firstUsed, 0);
    const std::int32_t high = std::min(lastUsed, capacity - 1);
    std::int32_t index = low;
    while (index <= high && slots[index].object != object) ++index;
    if (index > high) return 0;
    slots[index].object = nullptr;
    slots[index].companion = nullptr;
    if (release != nullptr) release(object);
    // Shrink the bounds past free slots; none left means the pool is empty.
    std::int32_t first = low;
    while (first <= high && slots[first].object == nullptr) ++first;
    if (first > high) {
        firstUsed = emptyMarker;
        lastUsed = 0;
        return 1;
    }
    std::int32_t last = high;
    while (slots[last].object == nullptr) --last;
    firstUsed = first;
    lastUsed = last;
    return 1;
}

void ObjectPool::Clear() {
    if (slots != nullptr) {
        // The bounds are clamped to the table: an empty pool (emptyMarker > 0) visits nothing,
        // and bounds edited by hand never reach outside the slots.
        const std::int32_t low = std::max(firstUsed, 0);
        const std::int32_t high = std::min(lastUsed, capacity - 1);
        for (cursorIndex = low; cursorIndex <= high; ++cursorIndex) {
            cursor = &slots[cursorIndex];
            if (cursor->object != nullptr) {
                void* object = cursor->object;
                cursor->object = nullptr;
                cursor->companion = nullptr;
                if (release != nullptr) release(object);
            }
        }
    }
    cursor = nullptr;
    cursorIndex = 0;
    firstUsed = emptyMarker;
    lastUsed = 0;
    emptied = 1;
}

void ObjectPool::Destroy() {
    Clear();
    alignedFree(slots);
    slots = nullptr;
    capacity = 0;
}

}  // namespace vellica
