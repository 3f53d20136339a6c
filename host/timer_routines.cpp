// The routines the host's own timers run: the redraw routine and the cursor auto-hide.
#include "host/host.h"
#include "host/timers.h"
#include "input/input.h"

namespace vellica {

void defaultRedraw() {
    platform().messageBox(u"no Redraw function defined", u"Process running", 0x10);
}

void runRedraw() {
    if (hostState.redrawBusy != 0) return;  // a tick while the routine runs (its box pumps)
    hostState.redrawBusy = 1;
    if (hostConfig.redrawRoutine != nullptr) hostConfig.redrawRoutine();
    hostState.redrawBusy = 0;
}

void cursorTimerTick() {
    if (inputState.mouseMoved.load(std::memory_order_relaxed) == 0) {
        windowSystem().showCursor(false);
        hostState.cursorShown = 0;
    } else {
        startTimer(hostState.cursorTimerSlot, hostConfig.cursorHideDelay, 1, cursorTimerTick);
    }
}

}  // namespace vellica
