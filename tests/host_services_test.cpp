// Aligned blocks, stopwatches, number text and timer slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/stopwatch.h"
#include "host/timer_ticks.h"
#include "platform/headless/memory_platform.h"
#include "platform/memory.h"

using namespace vellica;

namespace {

// A backend whose clock moves only when told to.
class ManualClock : public MemoryPlatform {
  public:
    std::uint32_t now = 5000;
    std::uint32_t milliseconds() override { return now; }
};

class HostServices : public ::testing::Test {
  protected:
    ManualClock backend;
    void SetUp() override {
        backend.quietBoxes = true;
        setPlatform(&backend);
    }
    void TearDown() override { setPlatform(nullptr); }
};

}  // namespace

// Alignments 1 and 3 are included alongside powers of two. Fill 1 expects zeroed bytes, 255
// expects 0xFF bytes, and 0 leaves the contents unchecked, so only the writable extent is tested
// there.
TEST_F(HostServices, AlignedBlocksAreAlignedFilledAndFreed) {
    for (std::uint32_t alignment : {1u, 3u, 16u, 64u, 4096u}) {
        for (std::int32_t fill : {1, 255, 0}) {
            auto* block = static_cast<unsigned char*>(alignedAlloc(100, alignment, fill));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
            if (fill != 0) {
                for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], fill == 255 ? 0xFF : 0) << i;
            }
            std::memset(block, 0xAB, 100);  // the whole block is writable (ASan checks)
            alignedFree(block);
        }
    }
    alignedFree(nullptr);
    // Neither a successful allocation nor a freed null pointer may show a box.
    EXPECT_TRUE(backend.boxes.empty());
}

// `asked` is static because the lambda must not capture if it is to convert to the heap's function
// pointer.
TEST_F(HostServices, ExhaustionShowsTheBoxAndAsksToClose) {
    HeapFunctions saved = alignedHeap;
    static std::size_t asked;
    alignedHeap.allocate = [](std::size_t bytes) -> void* {
        asked = bytes;
        return nullptr;
    };
    EXPECT_EQ(alignedAlloc(100, 16, 1), nullptr);
    // The heap is asked for size plus alignment plus one pointer, for example 100 + 16 + 8 = 124
    // bytes on a 64-bit build.
    EXPECT_EQ(asked, 100 + 16 + sizeof(void*));
    if (sizeof(void*) == 4) {
        // size + alignment + header wraps around 32 bits: refused without asking the heap.
        asked = 0;
        EXPECT_EQ(alignedAlloc(0xFFFFFFF0u, 16, 1), nullptr);
        EXPECT_EQ(asked, 0u);
    }
    alignedHeap = saved;
    ASSERT_GE(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, u"Out of memory");
    EXPECT_EQ(backend.boxes[0].title, u"Process Runtime Error");
    EXPECT_EQ(backend.boxes[0].type, 0x10u);
    // Each box shown is paired with exactly one close request to the backend.
    EXPECT_EQ(backend.closeRequests, int(backend.boxes.size()));
}

// The clock runs in milliseconds and results are in tens of microseconds, so 25 ms reads as 2500
// and is also stored in the slot.
TEST_F(HostServices, StopwatchCountsTensOfMicroseconds) {
    stopwatchStart(3);
    backend.now += 25;
    EXPECT_EQ(stopwatchElapsed(3), 2500u);
    EXPECT_EQ(stopwatch[3], 2500u);
    // Within the same millisecond: the slot becomes 0 and the result is the absolute clock.
    stopwatchStart(4);
    EXPECT_EQ(stopwatchElapsed(4), std::uint64_t(backend.now) * 100);
    EXPECT_EQ(stopwatch[4], 0u);
    // Once the slot holds 0, every later reading is measured from clock zero and repeats the
    // absolute value.
    EXPECT_EQ(stopwatchElapsed(4), std::uint64_t(backend.now) * 100);  // 0 is earlier than now
    // The clock is a 32 x 32 -> 64-bit product.
    backend.now = 0xFFFFFFFFu;
    EXPECT_EQ(stopwatchNow(), 0xFFFFFFFFull * 100);
    // Slots outside 0..27 are ignored.
    stopwatchStart(-1);
    stopwatchStart(28);
    // Slot 28 was never started, so it reads 0 rather than a time.
    EXPECT_EQ(stopwatchElapsed(28), 0u);
}

// Width pads with zeros on the left and puts the sign after the padding ("00-5"). Width 0 means
// the natural length. A value wider than the width, or a width outside 0..63, returns 0 with empty
// text.
TEST(NumberText, Table) {
    struct Case {
        std::int32_t value, width, result;
        const char* text;
    } cases[] = {
        {57, 4, 1, "0057"},  {12345, 4, 0, ""},    {0, 0, 1, "0"},
        {-5, 4, 1, "00-5"},  {1234, 4, 1, "1234"}, {-2147483647 - 1, 0, 1, "-2147483648"},
        {7, -3, 0, ""},      {7, 63, 1, nullptr},  {7, 64, 0, ""},
        {7, 1000000, 0, ""},
    };
    for (const Case& c : cases) {
        // Prefilling with 'x' makes any missing terminator or untouched buffer show in the
        // comparisons.
        std::memset(numberText, 'x', sizeof numberText);
        EXPECT_EQ(numberToText(c.value, c.width), c.result) << c.value << " " << c.width;
        if (c.text != nullptr) {
            EXPECT_STREQ(numberText, c.text) << c.value << " " << c.width;
        } else {
            EXPECT_EQ(std::strlen(numberText), 63u);
        }
    }
}

// After startTimer the state is 1, and each tick flips it. Four ticks give 0, 1, 0, 1 and run the
// callback four times.
TEST_F(HostServices, TimerSlotsStartTickAndStop) {
    static int calls, otherCalls;
    calls = otherCalls = 0;
    std::int32_t slot = 10;
    startTimer(slot, 100, 0, [] { ++calls; });
    EXPECT_EQ(backend.timers.at(slot + timerIdBase), 100);
    EXPECT_EQ(timerState[slot].load(), 1);
    const std::int32_t states[] = {0, 1, 0, 1};
    for (std::int32_t expected : states) {
        timerSlotTick(std::uint32_t(slot) + timerIdBase);
        EXPECT_EQ(timerState[slot].load(), expected);
    }
    EXPECT_EQ(calls, 4);
    // A null callback keeps the routine; a one-shot slot is stopped before its routine runs.
    startTimer(slot, 50, 1, nullptr);
    timerSlotTick(std::uint32_t(slot) + timerIdBase);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(timerState[slot].load(), 0);
    EXPECT_EQ(backend.timers.count(slot + timerIdBase), 0u);
    // stopTimer returns the backend's result; unknown slots and ids are ignored.
    startTimer(slot, 50, 0, [] { ++otherCalls; });
    EXPECT_EQ(stopTimer(slot), 1);
    EXPECT_EQ(stopTimer(slot), 0);
    // Slots -1 and 256 and id base+256 lie outside the table. They must neither register a backend
    // timer nor call a routine, which the empty timer map and zero otherCalls confirm.
    startTimer(-1, 10, 0, nullptr);
    startTimer(256, 10, 0, nullptr);
    EXPECT_EQ(stopTimer(300), 0);
    timerSlotTick(timerIdBase + 256);
    timerSlotTick(redrawTimerId);
    EXPECT_EQ(backend.timers.size(), 0u);
    EXPECT_EQ(otherCalls, 0);
}

// The flags are cleared before and after, so the reservations do not leak into other tests. Slots
// are handed out from 255 downward, and after all 256 are taken the next call gets -1.
TEST(TimerSlots, ReservationsGoFromTheTopAndRunOut) {
    for (auto& taken : timerSlotTaken) taken.store(0);
    EXPECT_EQ(reserveTimerSlot(), 255);  // the canvas timer
    EXPECT_EQ(reserveTimerSlot(), 254);  // the cursor timer
    for (int i = 0; i < 254; ++i) reserveTimerSlot();
    EXPECT_EQ(reserveTimerSlot(), -1);
    for (auto& taken : timerSlotTaken) taken.store(0);
}
