// Timer slot tables and their tick.
#include "host/timer_ticks.h"
#include "platform/platform.h"

namespace vellica {

// Shared with the worker without locks: relaxed atomics keep a start racing a tick unordered
// rather than a data race.
std::atomic<std::int32_t> timerSlotTaken[timerSlots];
std::atomic<std::int32_t> timerState[timerSlots];
std::atomic<std::int32_t> timerOneShot[timerSlots];
std::atomic<Routine> timerCallback[timerSlots];
std::int32_t canvasTimer = -1;

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
bool validSlot(std::int32_t slot) {
    return slot >= 0 && slot < timerSlots;
}
}  // namespace

// Scans from slot 255 downward, so the first reservation gets 255 and the next 254; the load and
// the store are separate steps, which is sound only while reservations are made from one thread at
// start-up.
std::int32_t reserveTimerSlot() {
    for (std::int32_t s = timerSlots - 1; s >= 0; --s) {
        if (timerSlotTaken[s].load(relaxed) == 0) {
            timerSlotTaken[s].store(1, relaxed);
            return s;
        }
    }
    return -1;
}

void startTimer(std::int32_t slot, std::int32_t period, std::int32_t oneShot, Routine callback) {
    if (!validSlot(slot)) return;
    // The window timer id is the slot plus 1347, so slot 255 becomes id 1602, well apart from the
    // redraw id 347.
    platform().setTimer(std::uint32_t(slot) + timerIdBase, period);
    timerOneShot[slot].store(oneShot, relaxed);
    timerState[slot].store(1, relaxed);
    if (callback != nullptr) timerCallback[slot].store(callback, relaxed);
}

std::int32_t stopTimer(std::int32_t slot) {
    if (!validSlot(slot)) return 0;
    std::int32_t result = platform().killTimer(std::uint32_t(slot) + timerIdBase);
    timerState[slot].store(0, relaxed);
    return result;
}

void timerSlotTick(std::uint32_t timerId) {
    // Ids outside 1347..1602 belong to no slot and are dropped.
    if (timerId < timerIdBase || timerId >= timerIdBase + timerSlots) return;
    std::int32_t slot = std::int32_t(timerId - timerIdBase);
    timerState[slot].store(timerState[slot].load(relaxed) == 0 ? 1 : 0, relaxed);
    // A one-shot is stopped before its routine runs, which leaves its state at 0 and lets the
    // routine restart it, as cursorTimerTick does.
    if (timerOneShot[slot].load(relaxed) != 0) stopTimer(slot);
    Routine routine = timerCallback[slot].load(relaxed);
    if (routine != nullptr) routine();
}

}  // namespace vellica
