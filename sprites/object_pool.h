// A fixed-size pool of objects made and released through routines the owner supplies.
#pragma once

#include <cstdint>

namespace vellica {

// One slot: the object and a pointer the caller may keep beside it. A slot is free while its
// object is null.
struct PoolSlot {
    void* object;
    void* companion;
};

using PoolFactory = void* (*)();
using PoolRelease = void (*)(void* object);

// A plain record: fields are public and the operations keep them consistent. `firstUsed` and
// `lastUsed` bound the used slots (every used slot lies between them; an empty pool holds
// `emptyMarker` and 0). Not thread-safe: one thread owns a pool at a time.
struct ObjectPool {
    static constexpr std::int32_t emptyMarker = 0x0FFFFFFF;
    static constexpr std::int32_t slotCount = 256;

    std::int32_t firstUsed = emptyMarker;
    std::int32_t lastUsed = 0;
    std::int32_t capacity = 0;  // slots in `slots`; 0 while there is no slot table
    std::int32_t ready = 0;     // 1 once initialised
    std::int32_t userValue = 0;
    PoolSlot* slots = nullptr;     // 16-byte aligned, zero-filled by Init
    PoolSlot* cursor = nullptr;    // the slot Clear is visiting, null outside Clear
    std::int32_t cursorIndex = 0;  // its index
    void* workArea8 = nullptr;     // caller's zeroed work areas of 8, 1040 and 4 bytes; the
    void* workArea1040 = nullptr;  // pool keeps them for its owner and never touches them
    void* workArea4 = nullptr;
    PoolFactory factory = nullptr;  // makes a new object, or returns null
    PoolRelease release = nullptr;  // releases an object the factory made
    std::int32_t emptied = 0;       // set to 1 by Init and Clear

    // Sets up an empty pool of 256 slots with a zero-filled slot table. A pool that still holds
    // a slot table is destroyed first (its objects released), so a second Init leaks nothing.
    // When the table cannot be allocated ("Out of memory" box) the pool has capacity 0 and
    // Acquire returns null. Returns the pool.
    ObjectPool& Init(void* area8, void* area1040, void* area4, PoolFactory makeObject,
                     PoolRelease releaseObject, std::int32_t value);

    // Takes the lowest free slot, fills it with a new object from the factory and the given
    // companion, and returns the object. Null when every slot is used, the pool has no slot
    // table or factory, or the factory fails; the pool is then unchanged.
    void* Acquire(void* companion = nullptr);

    // Releases an object that this pool handed out and frees its slot. Returns 1 on success,
    // 0 (pool unchanged, nothing released) for null, for an object the pool does not hold,
    // and for one already released.
    std::int32_t Release(void* object);

    // Releases every object in the used range and empties the pool.
    void Clear();

    // Clear, then frees the slot table; the pool is left with capacity 0 and no table, so a
    // second Destroy does nothing.
    void Destroy();
};

}  // namespace vellica
