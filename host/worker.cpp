// The worker thread that runs the main function, and the host's failure boxes.
#include "host/host.h"
#include "host/timers.h"
#include "input/input.h"

namespace vellica {

namespace {
constexpr auto release = std::memory_order_release;
}  // namespace

void startWorker() {
    hostState.closeAllowed.store(1, release);
    if (MainFunction == nullptr) return;
    // Counted as running before the thread exists, so that no path can miss it.
    hostState.workerRunning.store(1, release);
    if (platform().startWorker(workerEntry, workerPriority)) {
        // The backend owns the thread; the field only records that one exists.
        hostState.workerThread = &hostState.workerThreadId;
    } else {
        hostState.workerRunning.store(0, release);
    }
}

void workerEntry() {
    platform().sleep(10);  // let the window thread reach its message loop first
    hostState.mainFinished.store(0, release);
    hostState.closeAllowed.store(0, release);
    MainFunction();
    hostState.closeAllowed.store(1, release);
    hostState.mainFinished.store(1, release);
    platform().requestClose();
    // The last thing the worker does: from here on it touches nothing the process may release.
    hostState.workerRunning.store(0, release);
}

void stopWorker() {
    if (MainFunction == nullptr) return;
    hostState.workerStopped = 1;
    platform().stopWorker();
    hostState.closeAllowed.store(1, release);
}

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
